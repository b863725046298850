/*
 * Holds the tables and the global state that the installer's screens share. reset_install_state
 * puts the variables back to their starting values, and must run before a caller sets the source
 * drive or copy buffer.
 */
#include "install/install_state.h"

#include <cstring>

// The toggle bits must match those in archive_table, by which install_files picks what to copy.
const HotSpot options_hotspots[] = {
    {58, 48, 70, 58, toggle_kind, 0x8000},     {58, 73, 70, 83, toggle_kind, 0x4000},
    {58, 98, 70, 108, toggle_kind, 0x2000},    {58, 126, 70, 136, toggle_kind, 0x1000},
    {66, 167, 112, 190, button_kind, 100},     {194, 167, 240, 190, button_kind, 200},
    {-1, -1, -1, -1, 0, 0},
};

const HotSpot path_hotspots[] = {
    {74, 159, 114, 182, button_kind, 300},
    {200, 159, 240, 182, button_kind, 400},
    {-1, -1, -1, -1, 0, 0},
};

const ArchiveEntry archive_table[4] = {
    {0x8000, "DEMO", "ZEDDEMO.ZIP"},
    {0x4000, "EXAMPLE", "ZEDEXPL1.ZIP"},
    {0x2000, "DEMOSRC", "ZEDDEMSR.ZIP"},
    {0x1000, "ENGSRC", "ZEDENGSR.ZIP"},
};

std::uint16_t option_flags;
char install_path[install_path_size];
char source_drive[3];
std::uint8_t* copy_buffer;
char text_buffer[text_buffer_size];
int saved_mode;

void reset_install_state()
{
    option_flags = 0;
    std::memset(install_path, 0, sizeof install_path);
    std::strcpy(install_path, "C:\\ZED3D\\");
    std::memset(source_drive, 0, sizeof source_drive);
    // Only the pointer is dropped; the block stays with whoever allocated it.
    copy_buffer = nullptr;
    std::memset(text_buffer, 0, sizeof text_buffer);
    saved_mode = 0;
}
