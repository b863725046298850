#include "pc/input/recorder.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace pc::input {

SessionRecorder::SessionRecorder(std::FILE* file, std::function<void(const std::string&)> on_failure)
    : file_(file), on_failure_(std::move(on_failure))
{
}

SessionRecorder::~SessionRecorder()
{
    if (file_) std::fclose(file_);
}

void SessionRecorder::key(KeyPress press)
{
    line(press.code == 0 ? "ext " + std::to_string(press.scan) : "key " + std::to_string(press.code));
}

void SessionRecorder::mouse(const MouseState& state)
{
    if (state.x != last_.x || state.y != last_.y) line("move " + std::to_string(state.x) + " " + std::to_string(state.y));
    static constexpr struct {
        int bit;
        const char* name;
    } buttons[] = {{left_button, "left"}, {right_button, "right"}, {middle_button, "middle"}};
    for (const auto& button : buttons) {
        const bool was = (last_.buttons & button.bit) != 0;
        const bool is = (state.buttons & button.bit) != 0;
        if (was != is) line(std::string(is ? "press " : "release ") + button.name);
    }
    last_ = state;
}

// Written through at once, so the recording is whole however the run ends.
void SessionRecorder::line(const std::string& text)
{
    errno = 0;
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    if ((std::fflush(file_) != 0 || std::ferror(file_)) && !failed_) {
        failed_ = true;
        if (on_failure_) on_failure_(errno ? std::strerror(errno) : "write error");
    }
}

} // namespace pc::input
