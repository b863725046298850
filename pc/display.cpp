/*
 * Makes the base Display itself serve as the backend without output.
 */
#include "pc/display.h"

namespace pc {

// Its tone still blocks for the full duration.
std::unique_ptr<Display> make_null_display() { return std::make_unique<Display>(); }

} // namespace pc
