/*
 * Every call here is handed to the machine that pc::machine() returns, so one must be set before
 * the first call. The drawing calls share that machine's canvas: a colour or position set by one
 * call stays in force for the later ones. The file calls use its file services without testing for
 * them, so the drives must be mounted first. Reads may still be outstanding when dos_read returns,
 * which dos_release has to allow for.
 */
#include "install/gfx_kit.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/dos/dos_files.h"
#include "pc/font/font.h"
#include "pc/machine.h"

namespace {

pc::Machine& pc_machine() { return pc::machine(); }

} // namespace

int gfx_test_mode(int mode, int pages)
{
    return mode == pc::graphics_mode && pages == 1 && pc_machine().can_show_graphics() ? 1 : 0;
}

int gfx_get_mode() { return pc_machine().video_mode(); }

void gfx_set_mode(int mode) { pc_machine().set_video_mode(mode); }

// The mode switch back to text has already cleared the screen.
void gfx_reset() {}

int gfx_mouse_init() { return pc_machine().has_mouse() ? 3 : -1; }

void gfx_mouse_visible(int state) { pc_machine().set_mouse_visible(state != 0); }

void gfx_mouse_pos(std::int16_t& x, std::int16_t& y, std::int16_t& buttons)
{
    const pc::MouseState mouse = pc_machine().read_mouse();
    x = static_cast<std::int16_t>(mouse.x);
    y = static_cast<std::int16_t>(mouse.y);
    // Keeps the three low button bits, in step with the three buttons that gfx_mouse_init reports.
    buttons = static_cast<std::int16_t>(mouse.buttons & 7);
}

void gfx_read_key(std::uint8_t& key, std::uint8_t& aux)
{
    const auto press = pc_machine().poll_key();
    key = press ? press->code : 0;
    aux = press ? press->scan : 0;
}

void gfx_set_dacs(int start, int count, const std::uint8_t* values)
{
    for (int i = 0; i < count; ++i) {
        // The triples count from the start of values, not from colour 0: with start 16, the pass
        // with i = 2 sets colour 18 from bytes 6 to 8.
        const std::uint8_t* entry = values + 3 * i;
        pc_machine().screen().set_palette_entry(start + i, {entry[0], entry[1], entry[2]});
    }
}

void gfx_set_color(int index) { pc_machine().canvas().set_color(static_cast<std::uint8_t>(index)); }

void gfx_rect(int min_x, int max_x, int min_y, int max_y) { pc_machine().canvas().fill_rect(min_x, max_x, min_y, max_y); }

void gfx_move(int x, int y) { pc_machine().canvas().move_to(x, y); }

int gfx_get_x() { return pc_machine().canvas().x(); }

int gfx_get_y() { return pc_machine().canvas().y(); }

void gfx_text(const char* text, int count)
{
    pc::Canvas& canvas = pc_machine().canvas();
    pc::draw_text(pc_machine().screen(), canvas.x(), canvas.y(), canvas.color(),
                  std::string_view(text, static_cast<std::size_t>(count)));
    // The pen is moved by the text's width and keeps its row, so a second text continues the line.
    // copy_file relies on the row: from 30 it writes at 44 and 54, and the next file begins at 68.
    canvas.move_to(canvas.x() + pc::text_width(std::string_view(text, static_cast<std::size_t>(count))), canvas.y());
}

void gfx_paint(int x, int y) { pc_machine().canvas().flood_fill(x, y); }

void gfx_copy_to_screen(const std::uint8_t* pixels)
{
    pc::Screen& screen = pc_machine().screen();
    std::memcpy(screen.memory(), pixels, pc::screen_bytes);
    // The memcpy bypasses the drawing calls, so the screen must be told that its pixels changed.
    screen.mark_changed();
}

void gfx_sound(int frequency, int duration) { pc_machine().tone(frequency, duration); }

int dos_open(const char* path, int access_mode)
{
    // The number is cast without translation, so dos_read_only and dos_read_write must equal the
    // AccessMode values.
    return pc_machine().files()->open_existing(path, static_cast<pc::dos::AccessMode>(access_mode));
}

int dos_create(const char* path) { return pc_machine().files()->create(path); }

long long dos_read(int handle, void* buffer, std::size_t count)
{
    return pc_machine().files()->read_to_pass_on(handle, buffer, count);
}

long long dos_write(int handle, const void* buffer, std::size_t count)
{
    return pc_machine().files()->write(handle, buffer, count);
}

void dos_close(int handle) { pc_machine().files()->close(handle); }

int dos_make_directory(const char* path) { return pc_machine().files()->make_directory(path); }

const char* dos_program_path() { return pc_machine().program_path().c_str(); }

void* dos_allocate(std::size_t bytes) { return std::malloc(bytes); }

// Settling has to come before the free, or a pending read could still write into released memory.
// A null block is harmless to free.
void dos_release(void* block)
{
    // Nothing may still be owed to memory that goes.
    if (pc::dos::FileServices* files = pc_machine().files()) files->settle();
    std::free(block);
}

void dos_print(const char* text) { pc_machine().console().write(text); }
