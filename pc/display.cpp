#include "pc/display.h"

#include <chrono>
#include <thread>

namespace pc {

void Display::tone(int, double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::unique_ptr<Display> make_null_display() { return std::make_unique<Display>(); }

} // namespace pc
