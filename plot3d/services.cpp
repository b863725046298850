/*
 * Forwards console, keyboard and display requests to pc::machine(), while memory and program exit
 * go to the C library, with a countdown that can make one chosen allocation fail.
 */
#include "plot3d/services.h"

#include <cstdlib>

#include "pc/machine.h"
#include "pc/screen.h"

namespace {

int allocations_until_failure = 0;

} // namespace

void write_text(const char* text) { pc::machine().console().write(text); }
void flush_output() { pc::machine().console().flush(); }
void read_real(double& field) { pc::machine().console().read_real(field); }
void read_int(std::int16_t& field) { pc::machine().console().read_int(field); }
void discard_input() { pc::machine().discard_input(); }
int get_key() { return pc::machine().get_key(false); }
int get_key_echo() { return pc::machine().get_key(true); }

void set_video_mode(int mode) { pc::machine().set_video_mode(mode); }

void remap_palette(int index, std::uint32_t colour)
{
    // The lowest byte becomes the entry's first component: 0x030201 gives {1, 2, 3}.
    pc::machine().screen().set_palette_entry(index, {static_cast<std::uint8_t>(colour & 0xFF),
                                                     static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                                                     static_cast<std::uint8_t>((colour >> 16) & 0xFF)});
}

void* allocate_block(std::size_t bytes)
{
    // Set to 2, the first call leaves 1 and allocates; the second reaches 0 and returns nullptr.
    // Staying at 0 then lets later calls through.
    if (allocations_until_failure > 0 && --allocations_until_failure == 0) return nullptr;
    return std::malloc(bytes);
}

void release_block(void* block) { std::free(block); }

void end_program(int status)
{
    // Must come first, since std::exit does not return.
    flush_output();
    std::exit(status);
}

void fail_allocation_number(int nth) { allocations_until_failure = nth; }
