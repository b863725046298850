#include "pc/window/window_display.h"

#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <ctime>
#include <vector>

#include "pc/font/text_image.h"
#include "pc/present/box.h"
#include "pc/present/palette.h"
#include "pc/present/pointer.h"
#include "pc/present/sharp_scale.h"
#include "pc/window/shown_picture.h"
#include "pc/window/speaker.h"
#include "pc/window/window_events.h"
#include "pc/window/window_mapping.h"

namespace pc {
namespace {

using namespace pc::window;
using namespace pc::present;
using Clock = std::chrono::steady_clock;

// Between presents while the program works, so that its progress shows
// without drawing every change.
constexpr auto keep_alive_interval = std::chrono::milliseconds(1000 / 30);
// How long a polling program's read waits for an event when there is none:
// an event ends the wait at once, so it can be long enough that an idle
// screen costs next to nothing.
constexpr int idle_wait_ms = 50;
// The BIOS's beep for the bell character.
constexpr int bell_frequency = 896;
constexpr double bell_seconds = 0.12;
// How often a window showing text looks at the clock for the cursor's
// blink while it waits.
constexpr int blink_check_ms = 20;

bool has_value(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

struct SdlDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
template <typename T>
using SdlPointer = std::unique_ptr<T, SdlDeleter>;

// SDL itself, from a successful SDL_Init to SDL_Quit.
struct SdlSession {
    SdlSession() = default;
    ~SdlSession() { SDL_Quit(); }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

class WindowDisplay;

// The window's keyboard and mouse for a program that polls them.
class WindowInput final : public InputDevice {
public:
    explicit WindowInput(WindowDisplay& display) : display_(display) {}
    std::optional<KeyPress> poll_key() override;
    MouseState read_mouse() override;
    bool has_mouse() const override { return true; }

private:
    WindowDisplay& display_;
};

struct Textures {
    SdlPointer<SDL_Texture> picture; // mode 19
    SdlPointer<SDL_Texture> text;    // the text screen, for a window that is the whole console
    SdlPointer<SDL_Texture> arrow;
};

class WindowDisplay final : public Display {
public:
    WindowDisplay(std::unique_ptr<SdlSession> session, SdlPointer<SDL_Window> window,
                  SdlPointer<SDL_Renderer> renderer, Textures textures)
        : session_(std::move(session)), window_(std::move(window)), renderer_(std::move(renderer)),
          picture_(std::move(textures.picture)), text_(std::move(textures.text)), arrow_(std::move(textures.arrow))
    {
        if (text_) {
            SDL_ShowWindow(window_.get());
            SDL_RaiseWindow(window_.get());
            shown_ = true;
        }
    }

    void enter_graphics() override;
    void leave_graphics() override;
    void present(const Screen& screen, std::optional<MouseState> pointer) override;
    void tone(int frequency, double seconds) override { speaker_.play(frequency, seconds); }
    void keep_alive(const Screen& screen, std::optional<MouseState> pointer) override;
    bool takes_keys() const override { return true; }
    std::optional<KeyPress> wait_key(int timeout_ms) override;
    void present_text(const TextScreen& screen) override;
    bool closed() const override { return whole_console() && events_.close_requested(); }
    void hold(const TextScreen& screen) override;
    InputDevice* input() override { return &input_; }

    std::optional<KeyPress> poll_key();
    MouseState read_mouse();
    // The size the window takes the first time it leaves full screen.
    void leave_fullscreen_at(int width, int height) { windowed_size_ = {width, height}; }

private:
    // The window is the whole console: shown from the start, with the text
    // screen whenever mode 19 is off.
    bool whole_console() const { return text_ != nullptr; }
    bool showing_text() const { return whole_console() && !graphics_; }
    void refresh_text();
    void upload_text(const TextScreen& screen, BlinkPhase phase);
    void pump();
    void take_queued();
    void wait_events(int timeout_ms);
    void after_events();
    void take_events();
    void upload(const Screen& screen);
    void render();
    void save_shown_picture();
    void copy_screen(SDL_Texture* source, const Placement& place);
    SDL_Texture* upscale_for(const SharpScale& plan);
    void draw_pointer(const PictureBox& box, MouseState at);
    void show_pointer(std::optional<MouseState> pointer);

    // Declared first so that it ends last, after every SDL object.
    std::unique_ptr<SdlSession> session_;
    SdlPointer<SDL_Window> window_;
    SdlPointer<SDL_Renderer> renderer_;
    SdlPointer<SDL_Texture> picture_;
    SdlPointer<SDL_Texture> text_;
    SdlPointer<SDL_Texture> arrow_;
    // The whole-number upscale of a picture scaled sharply, and its size.
    // What the textures hold, for a picture of the window: mode 19's
    // colours and the text screen's image.
    std::vector<std::uint32_t> picture_pixels_, text_pixels_;
    SdlPointer<SDL_Texture> upscale_;
    int upscale_width_ = 0, upscale_height_ = 0;
    Speaker speaker_;
    WindowEvents events_;
    WindowInput input_{*this};

    bool shown_ = false;
    std::optional<std::pair<int, int>> windowed_size_;
    bool graphics_ = false;
    // The text screen last shown, and how: it is drawn again when it
    // changes or the cursor blinks.
    const TextScreen* text_screen_ = nullptr;
    std::optional<std::uint64_t> text_generation_;
    BlinkPhase text_phase_;
    std::uint64_t bells_heard_ = 0;
    Clock::time_point started_ = Clock::now();
    std::optional<std::uint64_t> uploaded_generation_;
    std::optional<MouseState> pointer_;
    bool host_cursor_hidden_ = false;
    Clock::time_point last_present_{};
    std::optional<std::uint64_t> presented_generation_;
    std::optional<MouseState> presented_pointer_;
    // For take_events: the events seen by the last read, and whether the
    // last read found something.
    std::uint64_t events_seen_ = 0;
    bool just_answered_ = false;
};

std::optional<KeyPress> WindowInput::poll_key() { return display_.poll_key(); }
MouseState WindowInput::read_mouse() { return display_.read_mouse(); }

void WindowDisplay::enter_graphics()
{
    graphics_ = true;
    uploaded_generation_.reset();
    presented_generation_.reset();
    if (!whole_console()) {
        // Keys that reached the hidden window since the last picture were
        // meant for nothing; take them from the desktop and drop them.
        pump();
        events_.start_picture();
        SDL_ShowWindow(window_.get());
        SDL_RaiseWindow(window_.get());
        shown_ = true;
    }
    render();
}

void WindowDisplay::leave_graphics()
{
    graphics_ = false;
    show_pointer(std::nullopt);
    if (whole_console()) {
        text_generation_.reset();
        return;
    }
    SDL_HideWindow(window_.get());
    shown_ = false;
}

void WindowDisplay::present_text(const TextScreen& screen)
{
    if (!showing_text()) return;
    text_screen_ = &screen;
    pump();
    refresh_text();
}

void WindowDisplay::refresh_text()
{
    if (!showing_text() || !text_screen_) return;
    if (text_screen_->bells() != bells_heard_) {
        bells_heard_ = text_screen_->bells();
        speaker_.play(bell_frequency, bell_seconds);
    }
    const BlinkPhase phase =
        blink_phase_at(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_));
    const bool same_phase =
        phase.cursor_on == text_phase_.cursor_on && phase.characters_on == text_phase_.characters_on;
    if (text_generation_ == text_screen_->generation() && same_phase) return;
    upload_text(*text_screen_, phase);
    render();
}

void WindowDisplay::upload_text(const TextScreen& screen, BlinkPhase phase)
{
    void* memory = nullptr;
    int pitch = 0;
    text_pixels_.resize(static_cast<std::size_t>(text_image_width) * text_image_height);
    draw_text_image(screen, phase, text_pixels_.data(), text_image_width);
    if (SDL_LockTexture(text_.get(), nullptr, &memory, &pitch) != 0) return;
    for (int y = 0; y < text_image_height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(memory) + y * pitch, &text_pixels_[static_cast<std::size_t>(y) * text_image_width],
                    static_cast<std::size_t>(text_image_width) * 4);
    SDL_UnlockTexture(text_.get());
    text_generation_ = screen.generation();
    text_phase_ = phase;
}

void WindowDisplay::hold(const TextScreen& screen)
{
    // The program has ended; the title says what the window waits for.
    const std::string title = SDL_GetWindowTitle(window_.get());
    SDL_SetWindowTitle(window_.get(), (title + " (ended; press a key to close)").c_str());
    graphics_ = false;
    present_text(screen);
    // Only a key or a click made from now on dismisses the screen.
    events_.start_picture();
    events_.take_buttons();
    for (;;) {
        wait_events(blink_check_ms);
        refresh_text();
        if (events_.next_key() || events_.take_buttons() != 0 || events_.close_requested()) return;
    }
}

void WindowDisplay::present(const Screen& screen, std::optional<MouseState> pointer)
{
    if (uploaded_generation_ != screen.generation()) upload(screen);
    show_pointer(pointer);
    render();
    last_present_ = Clock::now();
    presented_generation_ = screen.generation();
    presented_pointer_ = pointer;
}

void WindowDisplay::keep_alive(const Screen& screen, std::optional<MouseState> pointer)
{
    pump();
    if (!shown_ || Clock::now() - last_present_ < keep_alive_interval) return;
    if (presented_generation_ == screen.generation() && presented_pointer_ == pointer) return;
    present(screen, pointer);
}

std::optional<KeyPress> WindowDisplay::wait_key(int timeout_ms)
{
    pump();
    if (auto key = events_.next_key()) return key;
    if (!showing_text()) {
        wait_events(timeout_ms);
        return events_.next_key();
    }
    // The cursor blinks while the console waits.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        refresh_text();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        wait_events(static_cast<int>(std::min<long long>(left, blink_check_ms)));
        if (auto key = events_.next_key()) return key;
    }
}

std::optional<KeyPress> WindowDisplay::poll_key()
{
    auto key = events_.next_key();
    if (!key) {
        take_events();
        key = events_.next_key();
    }
    // Once the window has been asked to close, every screen of the
    // program is to end, however many keys it reads on the way out.
    if (!key && events_.close_requested()) key = escape_key;
    if (key) just_answered_ = true;
    return key;
}

MouseState WindowDisplay::read_mouse()
{
    take_events();
    MouseState state{screen_width / 2, screen_height / 2, 0};
    if (const auto point = events_.pointer()) {
        // Events come in window coordinates, the picture is laid out in the
        // renderer's pixels; they differ on a high-density desktop.
        int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
        SDL_GetWindowSize(window_.get(), &window_width, &window_height);
        SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
        const int x = window_width > 0 ? point->x * output_width / window_width : point->x;
        const int y = window_height > 0 ? point->y * output_height / window_height : point->y;
        state = screen_pixel_at(fit_picture(output_width, output_height), x, y);
    }
    state.buttons = events_.take_buttons();
    return state;
}

// A polling program reads the keys and the mouse in a tight loop.  When
// nothing has happened since its last read, a read waits a little for an
// event instead of returning at once; when something has, it only takes
// what has come.
void WindowDisplay::take_events()
{
    if (just_answered_ || events_.taken() != events_seen_) {
        just_answered_ = false;
        events_seen_ = events_.taken();
        pump();
        return;
    }
    // What comes during the wait counts as new for the next read.
    wait_events(idle_wait_ms);
}

// Takes every event that has arrived, asking the desktop only once.
void WindowDisplay::pump()
{
    SDL_PumpEvents();
    take_queued();
}

void WindowDisplay::take_queued()
{
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) events_.take(event);
    after_events();
}

void WindowDisplay::wait_events(int timeout_ms)
{
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) events_.take(event);
    take_queued();
}

void WindowDisplay::after_events()
{
    bool redraw = events_.take_redraw();
    if (events_.take_fullscreen_toggle()) {
        const Uint32 desktop = SDL_WINDOW_FULLSCREEN_DESKTOP;
        const bool full = (SDL_GetWindowFlags(window_.get()) & desktop) == desktop;
        SDL_SetWindowFullscreen(window_.get(), full ? 0 : desktop);
        if (full && windowed_size_) {
            SDL_SetWindowSize(window_.get(), windowed_size_->first, windowed_size_->second);
            SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            windowed_size_.reset();
        }
        redraw = true;
    }
    if (redraw && shown_) render();
    if (events_.take_print_screen() && shown_) save_shown_picture();
}

// The box as render draws it, computed the plain way from what the
// textures hold (the pointer's arrow is no part of the screen), saved in
// the current directory and named on standard error.
void WindowDisplay::save_shown_picture()
{
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    const bool text = showing_text();
    const std::vector<std::uint32_t>& source = text ? text_pixels_ : picture_pixels_;
    if (source.empty()) return;
    const Placement place = place_screen(width, height, text);
    if (place.box.width <= 0 || place.box.height <= 0) return;
    const std::vector<std::uint32_t> pixels = shown_pixels(source.data(), text ? text_image_width : screen_width,
                                                           text ? text_image_height : screen_height, place);
    const std::string program = program_invocation_short_name;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string error;
    if (const auto name = save_picture(program, local, pixels, place.box.width, place.box.height, error))
        std::fprintf(stderr, "%s: saved the picture as %s\n", program.c_str(), name->c_str());
    else
        std::fprintf(stderr, "%s: picture not saved: %s\n", program.c_str(), error.c_str());
}

void WindowDisplay::upload(const Screen& screen)
{
    std::array<Uint32, 256> colours;
    const auto rgb = palette_rgb(screen.palette());
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = argb_of(rgb[i]);
    picture_pixels_.resize(screen_bytes);
    for (std::size_t i = 0; i < picture_pixels_.size(); ++i) picture_pixels_[i] = colours[screen.pixels()[i]];
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_.get(), nullptr, &memory, &pitch) != 0) return;
    for (int y = 0; y < screen_height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(memory) + y * pitch,
                    &picture_pixels_[static_cast<std::size_t>(y) * screen_width], screen_width * 4u);
    SDL_UnlockTexture(picture_.get());
    uploaded_generation_ = screen.generation();
}

void WindowDisplay::render()
{
    SDL_Renderer* renderer = renderer_.get();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (showing_text()) {
        if (text_generation_) {
            int width = 0, height = 0;
            SDL_GetRendererOutputSize(renderer, &width, &height);
            copy_screen(text_.get(), place_screen(width, height, true));
        }
    } else if (uploaded_generation_) {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer, &width, &height);
        const Placement place = place_screen(width, height, false);
        copy_screen(picture_.get(), place);
        if (pointer_) draw_pointer(place.box, *pointer_);
    }
    SDL_RenderPresent(renderer);
}

// A screen into its box, by nearest alone or by the sharp scaling: nearest
// into a texture at the whole-number upscale, then that texture linear into
// the box.  A renderer that cannot draw into a texture copies by nearest.
void WindowDisplay::copy_screen(SDL_Texture* source, const Placement& place)
{
    SDL_Renderer* renderer = renderer_.get();
    const SDL_Rect where{place.box.x, place.box.y, place.box.width, place.box.height};
    SDL_Texture* upscale = place.nearest ? nullptr : upscale_for(place.scale);
    if (!upscale || SDL_SetRenderTarget(renderer, upscale) != 0) {
        SDL_RenderCopy(renderer, source, nullptr, &where);
        return;
    }
    SDL_RenderCopy(renderer, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, upscale, nullptr, &where);
}

// The texture to draw the upscale in, made again when its size changes;
// null where the renderer cannot draw into one.
SDL_Texture* WindowDisplay::upscale_for(const SharpScale& plan)
{
    SDL_Renderer* renderer = renderer_.get();
    if (!SDL_RenderTargetSupported(renderer)) return nullptr;
    if (upscale_width_ != plan.width || upscale_height_ != plan.height) {
        upscale_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, plan.width,
                                         plan.height));
        if (upscale_) SDL_SetTextureScaleMode(upscale_.get(), SDL_ScaleModeLinear);
        upscale_width_ = plan.width;
        upscale_height_ = plan.height;
    }
    return upscale_.get();
}

// The arrow is drawn in screen pixels, as the mouse driver drew it, and is
// cut off at the picture's edges.
void WindowDisplay::draw_pointer(const PictureBox& box, MouseState at)
{
    const SDL_Rect clip{box.x, box.y, box.width, box.height};
    const float pixel_width = static_cast<float>(box.width) / screen_width;
    const float pixel_height = static_cast<float>(box.height) / screen_height;
    const SDL_FRect where{box.x + at.x * pixel_width, box.y + at.y * pixel_height, arrow_width * pixel_width,
                          arrow_height * pixel_height};
    SDL_RenderSetClipRect(renderer_.get(), &clip);
    SDL_RenderCopyF(renderer_.get(), arrow_.get(), nullptr, &where);
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
}

void WindowDisplay::show_pointer(std::optional<MouseState> pointer)
{
    pointer_ = pointer;
    const bool hide = pointer.has_value();
    if (hide == host_cursor_hidden_) return;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    host_cursor_hidden_ = hide;
}

SdlPointer<SDL_Texture> make_arrow(SDL_Renderer* renderer)
{
    SdlPointer<SDL_Texture> arrow(
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, arrow_width, arrow_height));
    if (!arrow) return arrow;
    // Clear where the arrow is not, so that the picture shows through.
    std::array<Uint32, arrow_width * arrow_height> pixels{};
    draw_arrow(pixels.data(), arrow_width, arrow_height, {0, 0, 0}, 0xff000000u, 0xffffffffu);
    SDL_UpdateTexture(arrow.get(), nullptr, pixels.data(), arrow_width * 4);
    SDL_SetTextureBlendMode(arrow.get(), SDL_BLENDMODE_BLEND);
    return arrow;
}

// The desktop id of the program whose window has this title: the window's
// WM_CLASS (and app id on Wayland), which its menu entry names in
// StartupWMClass, so that the desktop ties the two together.
const char* desktop_id(const char* title)
{
    return std::strcmp(title, "install") == 0 ? INSTALLER_APP_ID : PLOT3D_APP_ID;
}

// The program's own icon on the window, as its menu entry shows it: from
// share/plot3d/window-icons/, two levels up from the module's own
// directory (lib/plot3d/), where the build and an installation keep it.
// A window without it keeps the desktop's own.
void set_icon(SDL_Window* window, const char* id)
{
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&set_icon), &self) || !self.dli_fname) return;
    std::string path = self.dli_fname;
    path.erase(path.find_last_of('/') + 1);
    path += std::string("../../share/plot3d/window-icons/") + id + ".bmp";
    SDL_Surface* icon = SDL_LoadBMP(path.c_str());
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

std::unique_ptr<Display> open(const char* title, bool whole_console, std::string& why_not, const WindowShape& shape)
{
    // Read by SDL when it connects to the desktop; one the user set stays.
    const char* id = desktop_id(title);
    setenv("SDL_VIDEO_X11_WMCLASS", id, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", id, 0);
    // SDL would take SIGINT and SIGTERM for itself; the program's own
    // handlers restore the terminal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // One close request is one event, the window's, not a quit as well.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why_not = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    auto session = std::make_unique<SdlSession>();
    auto fail = [&why_not](const char* what) {
        why_not = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };

    // A window that shows the text screen is sized for it, and mode 19
    // fits in it as well.
    const int unit_width = whole_console ? text_logical_width : logical_width;
    const int unit_height = whole_console ? text_logical_height : logical_height;
    int scale = 1;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        scale = first_window_scale(desktop.w, desktop.h, unit_width, unit_height);
    const bool sized = shape.width > 0 && shape.height > 0;
    const int width = sized ? shape.width : unit_width * scale;
    const int height = sized ? shape.height : unit_height * scale;
    // Full screen, it opens as large as the desktop too, which it then
    // covers even where no window manager takes the request; Alt+Enter
    // returns it to the size it would have had.
    const bool full = shape.fullscreen && desktop.w > 0 && desktop.h > 0;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (shape.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SdlPointer<SDL_Window> window(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                                   full ? desktop.w : width, full ? desktop.h : height, flags));
    if (!window) return fail("cannot open a window");
    set_icon(window.get(), id);
    SdlPointer<SDL_Renderer> renderer(SDL_CreateRenderer(window.get(), -1, 0));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) return fail("cannot draw in a window");
    Textures textures;
    textures.picture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             screen_width, screen_height));
    if (whole_console)
        textures.text.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                              text_image_width, text_image_height));
    textures.arrow = make_arrow(renderer.get());
    if (!textures.picture || !textures.arrow || (whole_console && !textures.text))
        return fail("cannot draw in a window");
    SDL_StartTextInput();
    auto display = std::make_unique<WindowDisplay>(std::move(session), std::move(window), std::move(renderer),
                                                   std::move(textures));
    if (full) display->leave_fullscreen_at(width, height);
    return display;
}

} // namespace

std::unique_ptr<Display> open_window_display(const char* title, bool whole_console, std::string& why_not,
                                             const WindowShape& shape)
{
    // Without a desktop named in the environment there is nothing to open a
    // window on; asking SDL anyway could take over the console's screen.
    if (!has_value("SDL_VIDEODRIVER") && !has_value("DISPLAY") && !has_value("WAYLAND_DISPLAY")) {
        why_not = "no desktop to open a window on (DISPLAY is not set)";
        return nullptr;
    }
    // The desktop the environment names, and no other: probing for one
    // that is not there prints complaints to standard error.
    if (!has_value("SDL_VIDEODRIVER") && has_value("DISPLAY") != has_value("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, has_value("DISPLAY") ? "x11" : "wayland");
    return open(title, whole_console, why_not, shape);
}

} // namespace pc
