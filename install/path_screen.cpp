// The second screen: the target directory, edited in a one-line field.
#include <cstdio>
#include <cstring>

#include "install/gfx_kit.h"
#include "install/install_state.h"

namespace {

constexpr std::size_t longest_typed_path = 21;

void draw_text_field(int x1, int y1, int x2, int y2, const char* text)
{
    gfx_set_color(0);
    gfx_rect(x1, x2, y1, y2);
    gfx_set_color(15);
    gfx_move(x1 + 2, y2 - 4);
    gfx_text(text, static_cast<int>(std::strlen(text)));
}

// A block on the bottom three rows right after the text, in its colour.
void draw_text_cursor()
{
    const int x = gfx_get_x();
    const int y = gfx_get_y();
    gfx_rect(x, x + 7, y - 2, y);
}

// What a key does to the path; true when the field needs drawing again.
bool edit_path(std::uint8_t key)
{
    const std::size_t length = std::strlen(install_path);
    if (key == 8) {
        if (length == 0) return false;
        install_path[length - 1] = '\0';
        return true;
    }
    if (key >= 32 && key <= 127 && length < longest_typed_path) {
        install_path[length] = static_cast<char>(key);
        install_path[length + 1] = '\0';
        return true;
    }
    return false;
}

} // namespace

void draw_path_field()
{
    gfx_mouse_visible(0);
    draw_text_field(106, 51, 287, 67, install_path);
    draw_text_cursor();
    gfx_mouse_visible(1);
}

std::int16_t path_screen()
{
    std::snprintf(text_buffer, sizeof text_buffer, "%sINST2.IMG", source_drive);
    gfx_mouse_visible(0);
    const std::int16_t loaded = load_screen_image(text_buffer);
    gfx_mouse_visible(1);
    if (loaded == result_no_image || loaded == result_short_image) return loaded;
    draw_path_field();
    for (;;) {
        std::int16_t result = 0;
        std::uint8_t key, aux;
        gfx_read_key(key, aux);
        if (aux == 75) key = 8; // cursor left erases too
        if (key == 13)
            result = result_path_continue;
        else if (key == 27)
            result = result_path_quit;
        else if (key != 0 && edit_path(key))
            draw_path_field();
        std::int16_t x, y, buttons;
        gfx_mouse_pos(x, y, buttons);
        if (buttons & 1) result = hit_test(x, y, path_hotspots);
        if (result == result_path_continue && std::strlen(install_path) < 2) {
            gfx_sound(400, 2);
            result = 0;
        }
        if (result != 0) return result;
    }
}
