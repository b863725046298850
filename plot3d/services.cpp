#include "plot3d/services.h"

#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/canvas.h"
#include "pc/machine.h"
#include "pc/screen.h"

namespace {

int allocations_until_failure = 0;

// Where line_pixels and line_rows draw, with the canvas's own line routine:
// a line with both ends on the screen has the same pixels wherever it
// starts.  It starts blank, and each of them blanks what it drew.
pc::Screen& line_scratch()
{
    static pc::Screen scratch;
    return scratch;
}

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
    pc::machine().screen().set_palette_entry(index, {static_cast<std::uint8_t>(colour & 0xFF),
                                                     static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                                                     static_cast<std::uint8_t>((colour >> 16) & 0xFF)});
}

namespace {

// The line from (start, start) run_x columns and run_y rows on, drawn in
// colour 1 on the scratch screen; the column of its left end.
int draw_scratch_line(int start, int run_x, int run_y)
{
    pc::Canvas canvas(line_scratch());
    canvas.set_color(1);
    canvas.move_to(start, start);
    canvas.line_to(start + run_x, start + run_y);
    return start + (run_x < 0 ? run_x : 0);
}

} // namespace

std::uint64_t line_pixels(int run_x, int run_y)
{
    pc::Screen& scratch = line_scratch();
    constexpr int start = 8;
    const int left = draw_scratch_line(start, run_x, run_y);
    const int top = start + (run_y < 0 ? run_y : 0);
    std::uint64_t bits = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (scratch.pixel(left + c, top + r) != 0) bits |= std::uint64_t{1} << (8 * r + c);
    pc::Canvas canvas(scratch);
    canvas.set_color(0);
    canvas.fill_rect(left, left + 7, top, top + 7);
    return bits;
}

void line_rows(int run_x, int run_y, std::uint32_t* rows)
{
    // With room for 31 each way.
    constexpr int start = 40;
    const int left = draw_scratch_line(start, run_x, run_y);
    const int width = run_x < 0 ? -run_x + 1 : run_x + 1;
    std::uint8_t* const pixels = line_scratch().memory();
    for (int k = 0; k <= run_y; ++k) {
        std::uint8_t* const row = pixels + (start + k) * pc::screen_width + left;
        // The line's pixels hold 1 and the rest 0: each byte's lowest bit,
        // moved to the top for the mask of tops.
        std::uint32_t bits = 0;
#if defined(__SSE2__)
        const __m128i low = _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), 7);
        const __m128i high = _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)), 7);
        bits = static_cast<std::uint32_t>(_mm_movemask_epi8(low)) | static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
        bits &= width < 32 ? (1u << width) - 1 : ~0u;
#else
        for (int c = 0; c < width; ++c) bits |= static_cast<std::uint32_t>(row[c]) << c;
#endif
        rows[k] = bits;
        std::memset(row, 0, static_cast<std::size_t>(width));
    }
}

void* allocate_block(std::size_t bytes)
{
    if (allocations_until_failure > 0 && --allocations_until_failure == 0) return nullptr;
    return std::malloc(bytes);
}

void release_block(void* block) { std::free(block); }

void end_program(int status)
{
    flush_output();
    std::exit(status);
}

void fail_allocation_number(int nth) { allocations_until_failure = nth; }
