// The installer from start to end: checks, mode 19, the three screens in
// their fixed order, and the report of an error.
#include <cstdio>

#include "install/gfx_kit.h"
#include "install/install_state.h"

namespace {

// Back to the mode found at start, with the text screen cleared.
void restore_text_screen()
{
    gfx_set_mode(saved_mode);
    gfx_reset();
}

bool is_reported(std::int16_t code)
{
    return code != result_done && code != result_options_quit && code != result_path_quit;
}

} // namespace

int run_installer()
{
    reset_install_state();
    if (!gfx_test_mode(19, 1)) {
        dos_print("This program requires a 320 ");
        dos_print("x 200 MCGA graphics mode.\n");
        return 1;
    }
    source_drive[0] = dos_program_path()[0];
    source_drive[1] = ':';
    source_drive[2] = '\0';
    saved_mode = gfx_get_mode();
    gfx_set_mode(19);
    if (gfx_mouse_init() < 0) {
        restore_text_screen();
        dos_print("Mouse is required for install.\n");
        return 1;
    }
    copy_buffer = static_cast<std::uint8_t*>(dos_allocate(copy_buffer_size));
    if (!copy_buffer) {
        restore_text_screen();
        dos_print("Not enough memory for install.\n");
        return 1;
    }
    std::snprintf(text_buffer, sizeof text_buffer, "%sINST.PAL", source_drive);
    load_palette(text_buffer);
    gfx_mouse_visible(1);

    std::int16_t code = options_screen();
    if (code == result_done || code == result_options_continue) code = path_screen();
    if (code == result_done || code == result_path_continue) code = install_files();
    restore_text_screen();
    // The process ends here; the buffer has served to the last screen.
    dos_release(copy_buffer);
    copy_buffer = nullptr;
    if (!is_reported(code)) return 0;
    char line[128];
    std::snprintf(line, sizeof line, "Error %d during install.\n", code);
    dos_print(line);
    std::snprintf(line, sizeof line, "Install Drive: %s\n", source_drive);
    dos_print(line);
    std::snprintf(line, sizeof line, "Install Path : %s\n", install_path);
    dos_print(line);
    return 1;
}
