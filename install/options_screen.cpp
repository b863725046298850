// The first screen: four archives to tick, then continue or quit.
#include <cstdio>

#include "install/gfx_kit.h"
#include "install/install_state.h"

// Takes the first matching record of a known kind. With x1 10 and x2 20, both 10 and 20 hit and 21
// misses. A toggle returns 0 just as a miss does, so the caller's loop goes on.
std::int16_t hit_test(std::int16_t x, std::int16_t y, const HotSpot* table)
{
    for (const HotSpot* record = table; record->x1 != -1; ++record) {
        if (x < record->x1 || x > record->x2 || y < record->y1 || y > record->y2) continue;
        if (record->kind == toggle_kind) {
            toggle_option(*record);
            wait_buttons_released();
            return 0;
        }
        if (record->kind == button_kind) {
            wait_buttons_released();
            return static_cast<std::int16_t>(record->value);
        }
    }
    return 0;
}

// Flips the record's bits by exclusive or, so a second call undoes the first. The pointer is
// hidden while the screen is painted.
void toggle_option(const HotSpot& record)
{
    option_flags ^= record.value;
    const int colour = (option_flags & record.value) != 0 ? 11 : 0;
    gfx_mouse_visible(0);
    gfx_set_color(colour);
    gfx_paint(record.x1 + 4, record.y1 + 4);
    gfx_mouse_visible(1);
}

// Every button, so that a toggle or a button acts once per press.
void wait_buttons_released()
{
    std::int16_t x, y, buttons;
    // The call fills buttons before the condition reads it, so the body must run first.
    do gfx_mouse_pos(x, y, buttons);
    while (buttons != 0);
}

std::int16_t options_screen()
{
    std::snprintf(text_buffer, sizeof text_buffer, "%sINST1.IMG", source_drive);
    gfx_mouse_visible(0);
    const std::int16_t loaded = load_screen_image(text_buffer);
    if (loaded == result_no_image || loaded == result_short_image) {
        gfx_mouse_visible(1);
        return loaded;
    }
    // The first archive starts out chosen.
    toggle_option(options_hotspots[0]);
    gfx_mouse_visible(1);
    for (;;) {
        std::int16_t result = 0;
        std::uint8_t key, aux;
        gfx_read_key(key, aux);
        if (key == 27) result = result_options_quit;
        if (key == 13) result = result_options_continue;
        std::int16_t x, y, buttons;
        gfx_mouse_pos(x, y, buttons);
        // The mouse is read after the key and overrides it: with the left button held over no hot
        // spot, the 0 from hit_test discards an Enter.
        if (buttons & 1) result = hit_test(x, y, options_hotspots);
        if (result == result_options_continue && option_flags == 0) {
            // Nothing to install yet.
            gfx_sound(400, 2);
            result = 0;
        }
        if (result != 0) return result;
    }
}
