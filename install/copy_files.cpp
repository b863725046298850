// The last screen: the target tree made, READ.ME and the chosen archives
// copied into it with two lines of progress each.
#include <cstdio>
#include <cstring>

#include "install/gfx_kit.h"
#include "install/install_state.h"

namespace {

char saved_path[128];

void append_to_path(const char* text)
{
    const std::size_t length = std::strlen(install_path);
    std::snprintf(install_path + length, sizeof install_path - length, "%s", text);
}

// saved_path only ever holds what install_path held.
void restore_path()
{
    std::memcpy(install_path, saved_path, sizeof install_path);
    install_path[sizeof install_path - 1] = '\0';
}

void draw_line(const char* text)
{
    gfx_text(text, static_cast<int>(std::strlen(text)));
}

// Chunk by chunk through copy_buffer; false when a read fails or a write
// stores less than was read (a full disk).
bool copy_contents(int source, int target)
{
    for (;;) {
        const long long got = dos_read(source, copy_buffer, copy_chunk_bytes);
        if (got < 0) return false;
        if (got > 0 && dos_write(target, copy_buffer, static_cast<std::size_t>(got)) != got) return false;
        if (got < static_cast<long long>(copy_chunk_bytes)) return true;
    }
}

} // namespace

std::int16_t copy_file(const char* name)
{
    const int y = gfx_get_y() + 14;
    gfx_move(6, y);
    gfx_set_color(15);
    gfx_mouse_visible(0);
    std::snprintf(text_buffer, sizeof text_buffer, "Copying %s%s", source_drive, name);
    draw_line(text_buffer);
    std::snprintf(text_buffer, sizeof text_buffer, "to %s", install_path);
    gfx_move(70, y + 10);
    draw_line(text_buffer);
    gfx_mouse_visible(1);

    std::snprintf(text_buffer, sizeof text_buffer, "%s%s", source_drive, name);
    const int source = dos_open(text_buffer, dos_read_only);
    if (source < 1) return result_no_source;
    std::snprintf(text_buffer, sizeof text_buffer, "%s%s", install_path, name);
    const int target = dos_create(text_buffer);
    if (target < 1) {
        dos_close(source);
        return result_no_target;
    }
    const bool complete = copy_contents(source, target);
    dos_close(source);
    dos_close(target);
    return complete ? result_done : result_copy_incomplete;
}

void wait_any_input()
{
    for (;;) {
        std::uint8_t key, aux;
        gfx_read_key(key, aux);
        if (key != 0 || aux != 0) return;
        std::int16_t x, y, buttons;
        gfx_mouse_pos(x, y, buttons);
        if (buttons != 0) return;
    }
}

std::int16_t install_files()
{
    const std::size_t length = std::strlen(install_path);
    if (length > 0 && install_path[length - 1] == '\\') install_path[length - 1] = '\0';
    // An existing directory is simply used; one that cannot be made shows
    // up as the failure to create READ.ME in it.
    dos_make_directory(install_path);
    append_to_path("\\");
    std::snprintf(saved_path, sizeof saved_path, "%s", install_path);

    std::snprintf(text_buffer, sizeof text_buffer, "%sINST2A.IMG", source_drive);
    gfx_mouse_visible(0);
    const std::int16_t loaded = load_screen_image(text_buffer);
    gfx_mouse_visible(1);
    if (loaded == result_no_image || loaded == result_short_image) return loaded;

    gfx_move(6, 30);
    std::int16_t result = copy_file("READ.ME");
    if (result != 0) return result;
    for (const ArchiveEntry& entry : archive_table) {
        if ((option_flags & entry.option_bit) == 0) continue;
        append_to_path(entry.directory);
        dos_make_directory(install_path);
        append_to_path("\\");
        result = copy_file(entry.archive);
        restore_path();
        if (result != 0) return result;
    }

    gfx_mouse_visible(0);
    std::snprintf(text_buffer, sizeof text_buffer, "Use PKUNZIP.EXE to uncompress files.");
    gfx_move(10, 180);
    draw_line(text_buffer);
    std::snprintf(text_buffer, sizeof text_buffer, "Installation complete. Press any key");
    gfx_move(10, 190);
    draw_line(text_buffer);
    gfx_mouse_visible(1);
    wait_any_input();
    return result_done;
}
