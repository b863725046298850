// Full-screen pictures (a 4-byte header and 320 x 200 pixels) and the
// palette (256 entries of red, green, blue, of which 255 are loaded).
#include "install/gfx_kit.h"
#include "install/install_state.h"

std::int16_t load_screen_image(const char* path)
{
    // Read only: an installation disk on read-only media must still work.
    const int handle = dos_open(path, dos_read_only);
    if (handle < 1) return result_no_image;
    const long long got = dos_read(handle, copy_buffer, image_file_bytes);
    dos_close(handle);
    if (got < static_cast<long long>(image_file_bytes)) return result_short_image;
    // The whole screen is replaced at once, past the header.
    gfx_mouse_visible(0);
    gfx_copy_to_screen(copy_buffer + 4);
    gfx_mouse_visible(1);
    return result_done;
}

std::int16_t load_palette(const char* path)
{
    const int handle = dos_open(path, dos_read_only);
    if (handle < 1) return 1;
    dos_read(handle, copy_buffer, 768);
    dos_close(handle);
    // Colour 255 keeps what the mode switch gave it.
    gfx_set_dacs(0, 255, copy_buffer);
    return 0;
}
