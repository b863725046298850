// What the plotter needs of its platform: the text console, the mode-19
// display, memory and the way out.  A thin layer over the emulated PC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

// Console.
void write_text(const char* text);
void flush_output();
void read_real(double& field);
void read_int(std::int16_t& field);
void discard_input();
int get_key();
int get_key_echo();

// Display.  Mode 19 is the graphics mode; -1 is the mode found at start.
void set_video_mode(int mode);
void remap_palette(int index, std::uint32_t colour);

// Drawing, in the current colour.  Defined here, since a view calls them
// for every facet: each is one step into the machine's canvas.
inline void set_color(int index) { pc::machine().canvas().set_color(static_cast<std::uint8_t>(index)); }
inline void set_pixel(int x, int y) { pc::machine().canvas().set_pixel(x, y); }
// Columns from_x to to_x of row y, both included; nothing when from_x > to_x.
inline void fill_span(int from_x, int to_x, int y) { pc::machine().canvas().fill_span(from_x, to_x, y); }
inline void move_to(int x, int y) { pc::machine().canvas().move_to(x, y); }
inline void line_to(int x, int y) { pc::machine().canvas().line_to(x, y); }

// The screen's bytes, 320 a row, for drawing many pixels at once; after
// writing, mark_screen_changed() lets the display know.
inline std::uint8_t* screen_memory() { return pc::machine().screen().memory(); }
inline void mark_screen_changed() { pc::machine().screen().mark_changed(); }

// Memory: nullptr when the block cannot be had.
void* allocate_block(std::size_t bytes);
void release_block(void* block);
[[noreturn]] void end_program(int status);

// For tests: the nth allocation from now on fails (1 = the next one);
// 0 lets every allocation through.
void fail_allocation_number(int nth);
