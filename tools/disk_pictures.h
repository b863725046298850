// The pictures, palette and read-me on the installer's sample disk.  The
// installer draws over some of their parts, so those parts sit at fixed
// places: the toggle boxes, the buttons, the path field and the progress area.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "pc/screen.h"

namespace tools {

// Corners inclusive.
struct Rect {
    int x1, y1, x2, y2;
};

// The options screen's toggles, one for each archive, top to bottom.  The
// installer shows a toggle's state by flood-filling its inside from
// (x1 + 4, y1 + 4), so each inside is one region of one colour closed in by
// an outline of another.
inline constexpr std::array<Rect, 4> toggle_boxes = {{
    {58, 48, 70, 58},
    {58, 73, 70, 83},
    {58, 98, 70, 108},
    {58, 126, 70, 136},
}};
inline constexpr std::array<const char*, 4> toggle_labels = {
    "Demo programs (ZEDDEMO.ZIP)",
    "Examples (ZEDEXPL1.ZIP)",
    "Demo sources (ZEDDEMSR.ZIP)",
    "Engine sources (ZEDENGSR.ZIP)",
};
inline constexpr Rect options_continue_button{66, 167, 112, 190};
inline constexpr Rect options_quit_button{194, 167, 240, 190};

inline constexpr Rect path_field{106, 51, 287, 67};
inline constexpr Rect path_continue_button{74, 159, 114, 182};
inline constexpr Rect path_quit_button{200, 159, 240, 182};

// Where the copy screen's progress lines go, in colour 15.
inline constexpr Rect progress_area{6, 36, 319, 192};

// Colours the installer itself relies on; the palette gives the rest a
// blue-grey scheme, and 255 is left out of every picture.
inline constexpr std::uint8_t colour_black = 0;
inline constexpr std::uint8_t colour_chosen = 11;  // bright cyan: a chosen archive
inline constexpr std::uint8_t colour_white = 15;
inline constexpr std::uint8_t colour_unused = 255;

pc::Palette installer_palette();

// Each draws the whole screen and loads the installer's palette.
void draw_options_screen(pc::Screen& screen);  // INST1.IMG
void draw_path_screen(pc::Screen& screen);     // INST2.IMG
void draw_copy_screen(pc::Screen& screen);     // INST2A.IMG

// READ.ME, with DOS line ends.
std::string read_me_text();

// Writes INST.PAL, INST1.IMG, INST2.IMG, INST2A.IMG and READ.ME into
// directory, creating it if needed.
bool write_disk_files(const std::filesystem::path& directory, std::string& error);

} // namespace tools
