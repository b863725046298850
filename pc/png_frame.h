// Screens saved as 8-bit indexed PNG files: the pixels are the palette
// indices, PLTE holds all 256 entries scaled to 8 bits, and pHYs records the
// shape of a mode-19 pixel on a 4:3 monitor (6 : 5).  Or at a size of the
// user's choosing, at the monitor's 4:3 shape with square pixels: still
// indexed where the size is a whole multiple of 320 x 240, else RGB by the
// shared scaler (pc/scaled_png.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "pc/options.h"
#include "pc/screen.h"

namespace pc {

// False with a reason in error when the file cannot be written.
bool write_png_frame(const std::filesystem::path& file, const Screen& screen, std::string& error);

// Whether size is k times 320 x 240 for a whole k >= 1 (640 x 480, 960 x
// 720, ...): each screen pixel is then a block of output pixels (k wide,
// 1.2 k tall on average), so the frame stays indexed, each output pixel the
// screen pixel under its centre, as the window shows such a multiple.
bool is_whole_multiple(FrameSize size);

// The screen at size: indexed at a whole multiple; otherwise 8-bit RGB,
// the 4:3 box the size holds (pc::present::fit_four_by_three) scaled by
// the shared scaler and centred between black bars where the size is not
// at 4:3.  Written whole, as write_png_frame writes.
bool write_png_frame(const std::filesystem::path& file, const Screen& screen, FrameSize size, std::string& error);

// Numbered frames in one directory: frame-0001.png, frame-0002.png, ...
class FrameRecorder {
public:
    // Frames at size when there is one, else the screen itself.
    explicit FrameRecorder(std::filesystem::path directory, std::optional<FrameSize> size = std::nullopt)
        : directory_(std::move(directory)), size_(size)
    {
    }

    // Creates the directory if it is missing.
    bool prepare(std::string& error);
    // Saves the screen if it changed since the last frame.
    bool save_if_changed(const Screen& screen, std::string& error);
    int frames_saved() const { return count_; }

private:
    std::filesystem::path directory_;
    std::optional<FrameSize> size_;
    int count_ = 0;
    std::optional<std::uint64_t> saved_generation_;
};

} // namespace pc
