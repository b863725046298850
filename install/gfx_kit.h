// The graphics kit the installer draws, listens and sounds through, and the
// DOS services it reads and writes files with: a thin layer over the
// emulated PC.
#pragma once

#include <cstddef>
#include <cstdint>

// Display modes.
int gfx_test_mode(int mode, int pages);
int gfx_get_mode();
void gfx_set_mode(int mode);
void gfx_reset();

// Mouse: negative when there is none, else the number of buttons.
int gfx_mouse_init();
void gfx_mouse_visible(int state);
void gfx_mouse_pos(std::int16_t& x, std::int16_t& y, std::int16_t& buttons);

// Keyboard, without waiting: no key gives 0 and 0; a character its code and
// 0; an extended key 0 and its scan code.
void gfx_read_key(std::uint8_t& key, std::uint8_t& aux);

// Drawing.
void gfx_set_dacs(int start, int count, const std::uint8_t* values);
void gfx_set_color(int index);
void gfx_rect(int min_x, int max_x, int min_y, int max_y);
void gfx_move(int x, int y);
int gfx_get_x();
int gfx_get_y();
void gfx_text(const char* text, int count);
void gfx_paint(int x, int y);
// 64,000 bytes straight into the screen memory.
void gfx_copy_to_screen(const std::uint8_t* pixels);

// The speaker, for duration ticks of 1/18.2 s.
void gfx_sound(int frequency, int duration);

// DOS.  Handles below 1 and negative counts are failures.
inline constexpr int dos_read_only = 0;
inline constexpr int dos_read_write = 2;
int dos_open(const char* path, int access_mode);
int dos_create(const char* path);
// The bytes read are in the buffer by the next DOS call: the installer
// either writes them on with dos_write (a file copy, which then runs in
// the kernel) or closes the file before it looks at them.
long long dos_read(int handle, void* buffer, std::size_t count);
long long dos_write(int handle, const void* buffer, std::size_t count);
void dos_close(int handle);
int dos_make_directory(const char* path);
// The path the program was started under, such as A:\INSTALL.EXE.
const char* dos_program_path();
void* dos_allocate(std::size_t bytes);
void dos_release(void* block);
// Text on standard output.
void dos_print(const char* text);
