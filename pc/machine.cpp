#include "pc/machine.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "pc/dos/dos_files.h"
#include "pc/input/recorder.h"
#include "pc/input/script_console.h"
#include "pc/lost_output.h"

namespace pc {
Machine* current_machine = nullptr;

namespace {

// The display's keys, for a console that reads them, or the script's when
// the machine plays one; before each wait the text screen is shown.
class DisplayKeys final : public KeySource {
public:
    DisplayKeys(Display& display, const std::unique_ptr<InputDevice>& script, std::function<void()> before_wait)
        : display_(display), script_(script), before_wait_(std::move(before_wait))
    {
    }
    std::optional<KeyPress> wait_key(int timeout_ms) override
    {
        before_wait_();
        return script_ ? script_->poll_key() : display_.wait_key(timeout_ms);
    }
    bool closed() const override { return display_.closed() || (script_ && script_->ended()); }

private:
    Display& display_;
    const std::unique_ptr<InputDevice>& script_; // the machine's, whenever it is set
    std::function<void()> before_wait_;
};

} // namespace

Machine::Machine(Console console, std::unique_ptr<Display> display, std::optional<FrameRecorder> frames)
    : console_(std::move(console)), display_(std::move(display)), frames_(std::move(frames))
{
    text_screen_.clear();
    console_.set_text_screen(&text_screen_, [this] {
        if (console_on_display()) show_text();
    });
}

void Machine::set_input(std::unique_ptr<InputDevice> input)
{
    input_ = std::move(input);
    attach_console_input();
}

void Machine::move_console_to_display()
{
    console_keys_ = std::make_unique<DisplayKeys>(*display_, input_, [this] { show_text(); });
    attach_console_input();
    show_text();
}

// The console reads the display's keyboard when it is on the display, and
// the script's lines when there is a script: a line the script gives is
// shown on the display's text screen as if typed there.
void Machine::attach_console_input()
{
    std::unique_ptr<ConsoleInput> typed;
    if (console_keys_) typed = std::make_unique<KeyboardConsole>(*console_keys_, text_screen_);
    if (!input_) {
        console_.set_keyboard(std::move(typed));
        return;
    }
    std::function<void(std::string_view)> echo;
    if (console_keys_) echo = [this](std::string_view line) { text_screen_.write(line); };
    console_.set_keyboard(std::make_unique<input::ScriptConsole>(*input_, std::move(typed), std::move(echo)));
}

void Machine::show_text()
{
    if (!graphics_) display_->present_text(text_screen_);
}

void Machine::end_of_run()
{
    if (ended_) return;
    ended_ = true;
    console_.flush();
    // A program that ends in mode 19 leaves no text to keep.
    if (!console_on_display() || display_->closed() || graphics_) return;
    if (input_) hold_for_input();
    else display_->hold(text_screen_);
}

// The last text screen stays until the script's next key or click, and the
// Esc of a script that has ended dismisses it.
void Machine::hold_for_input()
{
    show_text();
    while (!input_->poll_key() && input_->read_mouse().buttons == 0) {
    }
}

Machine::~Machine()
{
    if (graphics_) display_->leave_graphics();
}

void Machine::set_recorder(std::unique_ptr<input::SessionRecorder> recorder)
{
    recorder_ = std::move(recorder);
    if (!recorder_) {
        console_.set_line_recorder({});
        return;
    }
    console_.set_line_recorder([this](std::string_view line) { recorder_->line(line); });
}

void Machine::set_drives(std::unique_ptr<dos::Drives> drives, std::string program_path)
{
    files_.reset();
    drives_ = std::move(drives);
    program_path_ = std::move(program_path);
    if (!drives_) return;
    files_ = std::make_unique<dos::FileServices>(*drives_);
    // Every file operation is also a moment to keep a window alive, so a
    // long copy shows its progress lines as it goes.
    files_->set_trace([this](const std::string& line) {
        trace(line);
        keep_alive();
    });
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
    // The mode switch of a PC clears the text screen.
    text_screen_.clear();
    if (!graphics_) {
        show_text();
        return;
    }
    graphics_ = false;
    display_->leave_graphics();
    show_text();
    // So does the terminal's, when it is the text screen; a pipe or a file
    // carries the program's own text and nothing else.
    console_.clear_terminal();
}

void Machine::before_input()
{
    if (!graphics_) return;
    if (frames_) {
        std::string error;
        if (!frames_->save_if_changed(screen_, error))
            report_lost_output(OutputStream::frames, "frame not saved: " + error);
    }
    const auto pointer = this->pointer();
    // A resized terminal, or one handed back after Ctrl+Z, shows the
    // picture again.
    const bool redraw = display_->take_redraw();
    if (redraw || presented_generation_ != screen_.generation() || presented_pointer_ != pointer) {
        presented_generation_ = screen_.generation();
        presented_pointer_ = pointer;
        display_->present(screen_, pointer);
    }
}

int Machine::get_key(bool echo)
{
    before_input();
    // An extended key gives 0, then its scan code.
    if (pending_scan_) {
        const int scan = *pending_scan_;
        pending_scan_.reset();
        return echo_key(scan, echo);
    }
    std::optional<KeyPress> press;
    if (input_) {
        // The devices pace themselves: a terminal waits a little when quiet,
        // a script answers at once.  What was written is out first, as
        // before a console read, for a live script's driver to see.
        std::fflush(console_.output());
        while (!(press = input_->poll_key())) {
        }
    } else if (console_on_display()) {
        // The console's keys are the display's; the console echoes them and
        // splits extended keys itself.
    } else if (graphics_ && display_->takes_keys()) {
        // The key that ends a picture may come from the window or from the
        // console, whichever has one first.
        while (!console_.key_ready(0) && !(press = display_->wait_key(10))) {
        }
        console_.leave_raw_mode();
    }
    if (!press) {
        const bool scan_of_recorded_key = console_.pending_scan().has_value();
        const int key = console_.read_key(echo, [this] {
            if (graphics_ && display_->take_redraw()) display_->present(screen_, pointer());
        });
        // An extended key is recorded once, as the key it is, when its 0 is
        // read.
        if (recorder_ && key >= 0 && !scan_of_recorded_key) {
            const auto scan = key == 0 ? console_.pending_scan() : std::nullopt;
            recorder_->key(scan ? KeyPress{0, static_cast<std::uint8_t>(*scan)}
                                : KeyPress{static_cast<std::uint8_t>(key), 0});
        }
        return key;
    }
    if (recorder_) recorder_->key(*press);
    if (press->code == 0) pending_scan_ = press->scan;
    return echo_key(press->code, echo);
}

void Machine::discard_input()
{
    pending_scan_.reset();
    console_.discard_input();
}

int Machine::echo_key(int key, bool echo)
{
    if (echo && key >= 32 && key != 127) console_.write(std::string(1, static_cast<char>(key)));
    return key;
}

void Machine::keep_alive()
{
    if (graphics_) display_->keep_alive(screen_, pointer());
    else if (console_on_display()) display_->present_text(text_screen_);
}

InputDevice* Machine::input_device() const { return input_ ? input_.get() : display_->input(); }

std::optional<KeyPress> Machine::poll_key()
{
    before_input();
    InputDevice* device = input_device();
    if (!device) return std::nullopt;
    const auto press = device->poll_key();
    if (press && recorder_) recorder_->key(*press);
    return press;
}

MouseState Machine::read_mouse()
{
    before_input();
    InputDevice* device = input_device();
    if (!device) return {};
    mouse_ = device->read_mouse();
    if (recorder_) recorder_->mouse(mouse_);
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
