// The picture a window shows, saved when its user presses Print Screen: the
// box the screen fills, at the scale it is shown, as an RGB PNG in the
// current directory under the program's name and the local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "pc/present/sharp_scale.h"

namespace pc::window {

// A screen's pixels (0xAARRGGBB) as placement draws them into its box: by
// nearest, each box pixel the source pixel under its centre, or by the
// sharp scaling.  The plain version of what the window's renderer draws.
std::vector<std::uint32_t> shown_pixels(const std::uint32_t* source, int source_width, int source_height,
                                        const present::Placement& placement);

// "plot3d-2026-12-21-184501.png" for program "plot3d" at that local time;
// attempt 2 on gives "plot3d-2026-12-21-184501-2.png" and so on.
std::string picture_name(const std::string& program, const std::tm& local_time, int attempt);

// Writes width x height pixels as an RGB PNG under the first name of
// picture_name (at local_time) that is not taken, never replacing a file; the name, or
// nothing with the reason in error.
std::optional<std::string> save_picture(const std::string& program, const std::tm& local_time,
                                        const std::vector<std::uint32_t>& pixels, int width, int height,
                                        std::string& error);

} // namespace pc::window
