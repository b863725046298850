// What the plotter needs of its platform: the text console, the mode-19
// display, memory and the way out.  A thin layer over the emulated PC.
#pragma once

#include <cstddef>
#include <cstdint>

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
void set_color(int index);
void set_pixel(int x, int y);
void move_to(int x, int y);
void line_to(int x, int y);

// Memory: nullptr when the block cannot be had.
void* allocate_block(std::size_t bytes);
void release_block(void* block);
[[noreturn]] void end_program(int status);

// For tests: the nth allocation from now on fails (1 = the next one);
// 0 lets every allocation through.
void fail_allocation_number(int nth);
