#include "pc/web/web_display.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/font/text_image.h"
#include "pc/keyboard/event_queue.h"
#include "pc/present/box.h"
#include "pc/present/palette.h"
#include "pc/present/pointer.h"
#include "pc/present/sharp_scale.h"
#include "pc/web/web_keys.h"

namespace {

// The page's side: web/page.js sets Module.web before the program starts.
EM_JS(void, page_show_graphics, (int on), { Module.web.showGraphics(on != 0); });
EM_JS(void, page_put_screen, (const void* rgba), { Module.web.putScreen(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4)); });
// strips: count of (row, x, width) in text pixels, each strip 16 lines
// tall, their pixels one after another in rgba.
EM_JS(void, page_put_text, (const void* rgba, const int* strips, int count, const char* rows), {
    const spans = HEAP32.subarray(strips >> 2, (strips >> 2) + count * 3);
    let bytes = 0;
    for (let i = 0; i < count; i++) bytes += spans[3 * i + 2] * 16 * 4;
    Module.web.putText(HEAPU8.subarray(rgba, rgba + bytes), Array.from(spans), UTF8ToString(rows));
});
EM_JS(void, page_put_text_cell, (const void* rgba, int x, int y, int width, int height), {
    Module.web.putTextCell(HEAPU8.subarray(rgba, rgba + width * height * 4), x, y, width, height);
});
EM_JS(void, page_tone, (int frequency, double seconds), { Module.web.tone(frequency, seconds); });
EM_JS(void, page_place, (int text, int width, int height, int upscale_width, int upscale_height, int nearest), {
    Module.web.place(text != 0, width, height, upscale_width, upscale_height, nearest != 0);
});
EM_JS(void, page_hide_cursor, (int hide), { Module.web.hideCursor(hide != 0); });

// Sleeps until an event wakes it or timeout_ms pass, whichever is first;
// the browser runs meanwhile.
EM_ASYNC_JS(void, page_wait, (int timeout_ms), {
    await new Promise(resolve => {
        const done = () => {
            clearTimeout(timer);
            if (Module.webWaker === done) Module.webWaker = null;
            resolve();
        };
        const timer = setTimeout(done, timeout_ms);
        Module.webWaker = done;
    });
});
EM_JS(void, page_wake, (), {
    if (Module.webWaker) Module.webWaker();
});

} // namespace

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;
using namespace pc::web;

constexpr const char* canvas_selector = "#screen";
// The BIOS's beep for the bell character, as the window plays it.
constexpr int bell_frequency = 896;
constexpr double bell_seconds = 0.12;
// How long a wait sleeps when no event comes; any event ends it at once.
constexpr int idle_wait_ms = 250;
// Between yields while the program works, so that the page shows its
// progress and stays responsive.
constexpr auto keep_alive_interval = std::chrono::milliseconds(1000 / 30);

// 0xRRGGBB as the canvas's bytes: red, green, blue, alpha.
std::uint8_t* put_rgba(std::uint8_t* out, std::uint32_t rgb)
{
    *out++ = static_cast<std::uint8_t>(rgb >> 16);
    *out++ = static_cast<std::uint8_t>(rgb >> 8);
    *out++ = static_cast<std::uint8_t>(rgb);
    *out++ = 0xff;
    return out;
}

// The text screen's rows, one a line, blanks on the right dropped.
std::string screen_rows(const TextScreen& text)
{
    std::string rows;
    std::array<char, text_columns> buffer;
    for (int row = 0; row < text_rows; ++row) {
        rows += text.row_text(row, buffer);
        rows += '\n';
    }
    return rows;
}

class PageDisplay;

// The page's keyboard and mouse for a program that polls them.
class PageInput final : public InputDevice {
public:
    explicit PageInput(PageDisplay& display) : display_(display) {}
    std::optional<KeyPress> poll_key() override;
    MouseState read_mouse() override;
    bool has_mouse() const override { return true; }

private:
    PageDisplay& display_;
};

class PageDisplay final : public Display {
public:
    PageDisplay();
    ~PageDisplay() override;

    void enter_graphics() override;
    void leave_graphics() override;
    void present(const Screen& screen, std::optional<MouseState> pointer) override;
    void tone(int frequency, double seconds) override;
    void keep_alive(const Screen& screen, std::optional<MouseState> pointer) override;
    InputDevice* input() override { return &input_; }
    // The console's keys: it reads its lines and keys through these.
    bool takes_keys() const override { return true; }
    std::optional<KeyPress> wait_key(int timeout_ms) override;
    void present_text(const TextScreen& text) override;

    void hold(const TextScreen& text) override;

    std::optional<KeyPress> poll_key();
    MouseState read_mouse();

private:
    void repaint_text();
    void hand_over_cursor_cell(const TextScreen& text, BlinkPhase phase);
    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void* self);
    void take_mouse(int type, const EmscriptenMouseEvent& event);
    void watch_canvas(bool on);
    void show_mode(bool graphics);
    void wait_unless_new();
    BlinkPhase blink_phase() const;
    int until_blink_changes() const;

    keyboard::EventQueue events_;
    // Where the mouse was last seen over the screen; the middle of the
    // screen before then.
    MouseState position_{160, 100, 0};
    PageInput input_{*this};
    std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(screen_bytes * 4);
    // The text screen waiting to be drawn at the next yield: the console
    // writes a line at a time, and the page sees only the last of a burst.
    const TextScreen* pending_text_ = nullptr;
    // What the page's text screen shows now, so that a repaint hands over
    // only the cells that differ; nothing before the first repaint and
    // after a change of mode, when the page's screen is blank.
    std::optional<TextScreen> drawn_text_;
    BlinkPhase drawn_phase_;
    std::vector<std::uint32_t> text_pixels_ = std::vector<std::uint32_t>(text_image_width * text_image_height);
    std::vector<std::uint8_t> text_rgba_ = std::vector<std::uint8_t>(text_image_width * text_image_height * 4);
    std::vector<int> text_strips_;
    Clock::time_point started_ = Clock::now();
    std::uint64_t bells_heard_ = 0;
    bool graphics_ = false;
    bool cursor_hidden_ = false;
    std::uint64_t events_seen_ = 0;
    Clock::time_point last_yield_ = Clock::now();
};

std::optional<KeyPress> PageInput::poll_key() { return display_.poll_key(); }
MouseState PageInput::read_mouse() { return display_.read_mouse(); }

PageDisplay::PageDisplay()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, on_key);
    watch_canvas(true);
    // A release anywhere ends a press begun on the canvas.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, on_mouse);
}

PageDisplay::~PageDisplay()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
    watch_canvas(false);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
}

// Presses and moves on the canvas that is #screen now (the selector is
// looked up when a callback is set or taken away).
void PageDisplay::watch_canvas(bool on)
{
    emscripten_set_mousedown_callback(canvas_selector, on ? this : nullptr, true, on ? on_mouse : nullptr);
    emscripten_set_mousemove_callback(canvas_selector, on ? this : nullptr, true, on ? on_mouse : nullptr);
}

// The page shows each mode on a canvas of its own, the shown one as
// #screen, so the canvas's callbacks move with a change of mode.
void PageDisplay::show_mode(bool graphics)
{
    watch_canvas(false);
    page_show_graphics(graphics ? 1 : 0);
    watch_canvas(true);
}

EM_BOOL PageDisplay::on_key(int, const EmscriptenKeyboardEvent* event, void* self)
{
    const auto press = pc_key_for(PageKey{event->key, event->code, event->shiftKey != 0, event->ctrlKey != 0,
                                          event->altKey != 0, event->metaKey != 0});
    if (!press) return false;
    static_cast<PageDisplay*>(self)->events_.key(*press);
    page_wake();
    return true; // the page does nothing else with a key the PC takes
}

EM_BOOL PageDisplay::on_mouse(int type, const EmscriptenMouseEvent* event, void* self)
{
    static_cast<PageDisplay*>(self)->take_mouse(type, *event);
    page_wake();
    return type != EMSCRIPTEN_EVENT_MOUSEUP;
}

void PageDisplay::take_mouse(int type, const EmscriptenMouseEvent& event)
{
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
        events_.button(pc_button_for(event.button), false);
        return;
    }
    // The canvas is the picture's box; events come in CSS pixels, the box
    // is laid out in the canvas's own, which differ on a high-density screen.
    double css_width = 0, css_height = 0;
    int width = 0, height = 0;
    emscripten_get_element_css_size(canvas_selector, &css_width, &css_height);
    emscripten_get_canvas_element_size(canvas_selector, &width, &height);
    const present::OutputPoint at =
        present::output_pixel_at(event.targetX, event.targetY, css_width, css_height, width, height);
    position_ = present::screen_pixel_at({0, 0, width, height}, at.x, at.y);
    events_.note();
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) events_.button(pc_button_for(event.button), true);
}

void PageDisplay::enter_graphics()
{
    // A reader of the page sees the rows of the last text, whose pixels
    // mode 19 is about to cover.
    if (pending_text_ && !graphics_) {
        const std::string rows = screen_rows(*pending_text_);
        page_put_text(text_rgba_.data(), text_strips_.data(), 0, rows.c_str());
    }
    graphics_ = true;
    drawn_text_.reset();
    events_.drop_keys();
    show_mode(true);
}

void PageDisplay::leave_graphics()
{
    graphics_ = false;
    drawn_text_.reset();
    if (cursor_hidden_) page_hide_cursor(0);
    cursor_hidden_ = false;
    show_mode(false);
}

void PageDisplay::present(const Screen& screen, std::optional<MouseState> pointer)
{
    std::array<std::uint32_t, 256> colours;
    const auto rgb = present::palette_rgb(screen.palette());
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = present::rgba_bytes_of(rgb[i]);
    auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
    const std::uint8_t* pixel = screen.pixels().data();
    for (int i = 0; i < screen_bytes; ++i) out[i] = colours[pixel[i]];
    // The arrow goes over the picture, never into the screen's memory, and
    // is cut off at its edges.
    if (pointer) present::draw_arrow(out, screen_width, screen_height, *pointer, 0xff000000u, 0xffffffffu);
    if (cursor_hidden_ != pointer.has_value()) {
        cursor_hidden_ = pointer.has_value();
        page_hide_cursor(cursor_hidden_);
    }
    page_put_screen(rgba_.data());
}

void PageDisplay::tone(int frequency, double seconds)
{
    repaint_text();
    page_tone(frequency, seconds);
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Events during the tone stay queued for the program's next read.
    for (auto now = Clock::now(); now < end; now = Clock::now())
        emscripten_sleep(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1));
    last_yield_ = Clock::now();
}

void PageDisplay::keep_alive(const Screen& screen, std::optional<MouseState> pointer)
{
    if (Clock::now() - last_yield_ < keep_alive_interval) return;
    if (graphics_) present(screen, pointer);
    repaint_text();
    emscripten_sleep(0);
    last_yield_ = Clock::now();
}

// A polling program reads the keys and the mouse in a tight loop.  When
// nothing has happened since its last read, a read sleeps until something
// does (or a while has passed) instead of returning at once.
void PageDisplay::wait_unless_new()
{
    repaint_text();
    if (events_.taken() == events_seen_) page_wait(idle_wait_ms);
    events_seen_ = events_.taken();
    last_yield_ = Clock::now();
}

std::optional<KeyPress> PageDisplay::poll_key()
{
    if (!events_.has_key()) wait_unless_new();
    return events_.next_key();
}

MouseState PageDisplay::read_mouse()
{
    wait_unless_new();
    MouseState state = position_;
    state.buttons = events_.take_buttons();
    return state;
}

// The cursor blinks as the VGA's does, so a wait for a key in the text
// mode wakes when it is to change.
BlinkPhase PageDisplay::blink_phase() const
{
    return blink_phase_at(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_));
}

int PageDisplay::until_blink_changes() const
{
    const BlinkPhase now = blink_phase();
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    for (int ahead = 1; ahead < 1000; ++ahead)
        if (blink_phase_at(since + std::chrono::milliseconds(ahead)).cursor_on != now.cursor_on) return ahead;
    return 1000;
}

std::optional<KeyPress> PageDisplay::wait_key(int timeout_ms)
{
    if (auto press = events_.next_key()) return press;
    repaint_text();
    page_wait(graphics_ ? timeout_ms : std::min(timeout_ms, until_blink_changes()));
    last_yield_ = Clock::now();
    return events_.next_key();
}

void PageDisplay::present_text(const TextScreen& text)
{
    // The bell does not hold the program up, as it did not on a PC.
    if (text.bells() != bells_heard_) {
        bells_heard_ = text.bells();
        page_tone(bell_frequency, bell_seconds);
    }
    pending_text_ = &text;
}

// The program has ended: its last text stays on the page.
void PageDisplay::hold(const TextScreen& text)
{
    present_text(text);
    repaint_text();
}

bool is_cursor_at(const TextScreen& text, int column, int row)
{
    return column == text.cursor_column() && row == text.cursor_row();
}

// Draws on the page what changed on the text screen since the last repaint:
// for each row the span from its first changed cell to its last.  A cell
// has changed when its character or attribute has, when it blinks and the
// characters' phase has turned, or when the cursor has come, gone or
// blinked there.  What the page shows is then the whole screen drawn anew,
// as it was before, cell for cell.
void PageDisplay::repaint_text()
{
    if (!pending_text_ || graphics_) return;
    const TextScreen& text = *pending_text_;
    const BlinkPhase phase = blink_phase();
    const bool all = !drawn_text_;
    const bool characters_turned = !all && drawn_phase_.characters_on != phase.characters_on;
    const bool cursor_changed = all || drawn_phase_.cursor_on != phase.cursor_on ||
                                !is_cursor_at(*drawn_text_, text.cursor_column(), text.cursor_row());
    bool cells_changed = all, blinking_turned = false;
    text_strips_.clear();
    for (int row = 0; row < text_rows; ++row) {
        int first = text_columns, last = -1;
        for (int column = 0; column < text_columns; ++column) {
            const TextCell& cell = text.cell(column, row);
            const bool cell_changed = all || cell != drawn_text_->cell(column, row);
            const bool turned = characters_turned && (cell.attribute & 0x80);
            const bool changed = cell_changed || turned ||
                                 (cursor_changed && (is_cursor_at(text, column, row) ||
                                                     is_cursor_at(*drawn_text_, column, row)));
            cells_changed = cells_changed || cell_changed;
            blinking_turned = blinking_turned || turned;
            if (!changed) continue;
            first = std::min(first, column);
            last = column;
        }
        if (last >= 0) text_strips_.insert(text_strips_.end(), {row, first, last - first + 1});
    }
    const bool cursor_moved = !all && !is_cursor_at(*drawn_text_, text.cursor_column(), text.cursor_row());
    drawn_phase_ = phase;
    drawn_text_ = text;
    if (text_strips_.empty()) return;
    // Only the cursor blinks on most screens: a blink hands the page the
    // cursor's cell alone.
    if (!cells_changed && !cursor_moved && !blinking_turned) {
        hand_over_cursor_cell(text, phase);
        return;
    }
    std::uint8_t* out = text_rgba_.data();
    for (std::size_t i = 0; i < text_strips_.size(); i += 3) {
        const int row = text_strips_[i], first = text_strips_[i + 1], columns = text_strips_[i + 2];
        const int width = columns * text_cell_width;
        for (int column = first; column < first + columns; ++column)
            draw_text_cell(text, column, row, phase, text_pixels_.data() + (column - first) * text_cell_width, width);
        for (int p = 0; p < width * text_cell_height; ++p) out = put_rgba(out, text_pixels_[static_cast<std::size_t>(p)]);
        text_strips_[i + 1] = first * text_cell_width;
        text_strips_[i + 2] = width;
    }
    // The rows as text too, for a reader of the page.
    const std::string rows = screen_rows(text);
    page_put_text(text_rgba_.data(), text_strips_.data(), static_cast<int>(text_strips_.size() / 3), rows.c_str());
}

void PageDisplay::hand_over_cursor_cell(const TextScreen& text, BlinkPhase phase)
{
    const int column = text.cursor_column(), row = text.cursor_row();
    draw_text_cell(text, column, row, phase, text_pixels_.data(), text_cell_width);
    std::uint8_t* out = text_rgba_.data();
    for (int p = 0; p < text_cell_width * text_cell_height; ++p)
        out = put_rgba(out, text_pixels_[static_cast<std::size_t>(p)]);
    page_put_text_cell(text_rgba_.data(), column * text_cell_width, row * text_cell_height, text_cell_width,
                       text_cell_height);
}

} // namespace

std::unique_ptr<Display> make_web_display() { return std::make_unique<PageDisplay>(); }

} // namespace pc

// The page asks where its canvas goes whenever the stage or the mode
// changes, so that it lays the screen out as the window does: the box in
// the stage's device pixels, and the whole-number upscale to draw it from
// (nearest alone when that is the box, or mode 19 in a whole multiple).
extern "C" EMSCRIPTEN_KEEPALIVE void web_fit(int stage_width, int stage_height, int text)
{
    const pc::present::Placement place = pc::present::place_screen(stage_width, stage_height, text != 0);
    page_place(text, place.box.width, place.box.height, place.scale.width, place.scale.height, place.nearest);
}
