// Screens saved as 8-bit indexed PNG files: the pixels are the palette
// indices, PLTE holds all 256 entries scaled to 8 bits, and pHYs records the
// shape of a mode-19 pixel on a 4:3 monitor (6 : 5).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "pc/screen.h"

namespace pc {

// False with a reason in error when the file cannot be written.
bool write_png_frame(const std::filesystem::path& file, const Screen& screen, std::string& error);

// Numbered frames in one directory: frame-0001.png, frame-0002.png, ...
class FrameRecorder {
public:
    explicit FrameRecorder(std::filesystem::path directory) : directory_(std::move(directory)) {}

    // Creates the directory if it is missing.
    bool prepare(std::string& error);
    // Saves the screen if it changed since the last frame.
    bool save_if_changed(const Screen& screen, std::string& error);
    int frames_saved() const { return count_; }

private:
    std::filesystem::path directory_;
    int count_ = 0;
    std::optional<std::uint64_t> saved_generation_;
};

} // namespace pc
