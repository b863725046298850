#include "pc/machine.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "pc/dos/dos_files.h"
#include "pc/terminal.h"

namespace pc {
Machine* current_machine = nullptr;

Machine::Machine(Console console, std::unique_ptr<Display> display, std::optional<FrameRecorder> frames)
    : console_(std::move(console)), display_(std::move(display)), frames_(std::move(frames))
{
}

Machine::~Machine()
{
    if (graphics_) display_->leave_graphics();
}

void Machine::set_drives(std::unique_ptr<dos::Drives> drives, std::string program_path)
{
    files_.reset();
    drives_ = std::move(drives);
    program_path_ = std::move(program_path);
    if (!drives_) return;
    files_ = std::make_unique<dos::FileServices>(*drives_);
    files_->set_trace([this](const std::string& line) { trace(line); });
}

void Machine::set_video_mode(int mode)
{
    if (mode == graphics_mode) {
        trace("mode 19");
        if (!graphics_) {
            console_.flush();
            display_->enter_graphics();
            graphics_ = true;
        }
        screen_.reset_graphics();
        canvas_.reset();
        presented_generation_.reset();
        return;
    }
    trace("mode " + std::to_string(text_mode));
    if (!graphics_) return;
    graphics_ = false;
    display_->leave_graphics();
    // The mode switch of a PC clears the text screen; a pipe or a file
    // carries the program's own text and nothing else.
    if (console_.output_is_terminal()) console_.write("\x1b[2J\x1b[H");
}

void Machine::before_input()
{
    if (!graphics_) return;
    if (frames_) {
        std::string error;
        if (!frames_->save_if_changed(screen_, error)) std::fprintf(stderr, "frame not saved: %s\n", error.c_str());
    }
    const auto pointer = this->pointer();
    if (presented_generation_ != screen_.generation() || presented_pointer_ != pointer) {
        presented_generation_ = screen_.generation();
        presented_pointer_ = pointer;
        display_->present(screen_, pointer);
    }
}

int Machine::get_key(bool echo)
{
    before_input();
    if (!input_) {
        return console_.read_key(echo, [this] {
            if (graphics_ && terminal::take_resize()) display_->present(screen_, pointer());
        });
    }
    // From an input device an extended key gives 0, then its scan code.
    int key;
    if (pending_scan_) {
        key = *pending_scan_;
        pending_scan_.reset();
    } else {
        std::optional<KeyPress> press;
        // The devices pace themselves: a terminal waits a little when quiet,
        // a script answers at once.
        while (!(press = input_->poll_key())) {
        }
        key = press->code;
        if (key == 0) pending_scan_ = press->scan;
    }
    if (echo && key >= 32 && key != 127) console_.write(std::string(1, static_cast<char>(key)));
    return key;
}

std::optional<KeyPress> Machine::poll_key()
{
    before_input();
    if (!input_) return std::nullopt;
    return input_->poll_key();
}

MouseState Machine::read_mouse()
{
    before_input();
    if (!input_) return {};
    mouse_ = input_->read_mouse();
    return mouse_;
}

std::optional<MouseState> Machine::pointer() const
{
    if (!mouse_visible_ || !has_mouse()) return std::nullopt;
    MouseState at = mouse_;
    at.buttons = 0;
    return at;
}

void Machine::set_mouse_visible(bool visible)
{
    mouse_visible_ = visible;
}

void Machine::tone(int frequency, int ticks)
{
    trace("tone " + std::to_string(frequency) + " " + std::to_string(ticks));
    const auto duration = std::chrono::duration<double>(ticks / 18.2);
    display_->tone(frequency, duration.count());
}

} // namespace pc
