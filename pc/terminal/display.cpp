#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

#include "pc/display.h"
#include "pc/terminal/restore.h"

namespace pc {
namespace {

constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr std::string_view mouse_on_sequence = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
// Mouse reports off too, harmless where they were never on.
constexpr std::string_view leave_sequence = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

struct Rgb8 {
    int red, green, blue;
    bool operator==(const Rgb8&) const = default;
};

int nearest_cube_level(int value)
{
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(levels[i] - value) < std::abs(levels[best] - value)) best = i;
    return best;
}

int squared_distance(Rgb8 a, Rgb8 b)
{
    return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
           (a.blue - b.blue) * (a.blue - b.blue);
}

// The closest entry of the xterm 256-colour set: the 6 x 6 x 6 cube or the
// 24 greys.
int xterm_index(Rgb8 colour)
{
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    const int r = nearest_cube_level(colour.red), g = nearest_cube_level(colour.green),
              b = nearest_cube_level(colour.blue);
    const Rgb8 cube{levels[r], levels[g], levels[b]};
    const int average = (colour.red + colour.green + colour.blue) / 3;
    int grey_step = (average - 8 + 5) / 10;
    grey_step = grey_step < 0 ? 0 : grey_step > 23 ? 23 : grey_step;
    const int grey = 8 + 10 * grey_step;
    if (squared_distance(colour, {grey, grey, grey}) < squared_distance(colour, cube)) return 232 + grey_step;
    return 16 + 36 * r + 6 * g + b;
}

void append_colour(std::string& out, bool foreground, Rgb8 colour, ColourDepth depth)
{
    char code[32];
    if (depth == ColourDepth::truecolour)
        std::snprintf(code, sizeof code, "\x1b[%d;2;%d;%d;%dm", foreground ? 38 : 48, colour.red, colour.green,
                      colour.blue);
    else
        std::snprintf(code, sizeof code, "\x1b[%d;5;%dm", foreground ? 38 : 48, xterm_index(colour));
    out += code;
}

// The average colour of the screen pixels that output pixel (x, y) covers.
Rgb8 sample(const Screen& screen, const std::array<Rgb8, 256>& colours, HalfBlockSize size, int x, int y)
{
    const int x0 = x * screen_width / size.columns, x1 = (x + 1) * screen_width / size.columns;
    const int y0 = y * screen_height / size.half_rows, y1 = (y + 1) * screen_height / size.half_rows;
    int red = 0, green = 0, blue = 0, count = 0;
    for (int sy = y0; sy < (y1 > y0 ? y1 : y0 + 1); ++sy)
        for (int sx = x0; sx < (x1 > x0 ? x1 : x0 + 1); ++sx) {
            const Rgb8 c = colours[screen.pixel(sx, sy)];
            red += c.red;
            green += c.green;
            blue += c.blue;
            ++count;
        }
    return {red / count, green / count, blue / count};
}

class TerminalDisplay final : public Display {
public:
    TerminalDisplay(std::FILE* output, ColourDepth depth, bool mouse_reports)
        : output_(output), depth_(depth), mouse_reports_(mouse_reports)
    {
    }
    ~TerminalDisplay() override
    {
        if (showing_) leave_graphics();
    }

    void enter_graphics() override
    {
        if (showing_) return;
        showing_ = true;
        // The same sequence takes the terminal again after Ctrl+Z and fg.
        std::string enter(enter_sequence);
        if (mouse_reports_) enter += mouse_on_sequence;
        terminal::set_screen_sequences(enter, leave_sequence);
        std::fwrite(enter.data(), 1, enter.size(), output_);
        std::fflush(output_);
    }

    void leave_graphics() override
    {
        if (!showing_) return;
        showing_ = false;
        std::fwrite(leave_sequence.data(), 1, leave_sequence.size(), output_);
        std::fflush(output_);
        terminal::clear_screen_sequences();
    }

    void present(const Screen& screen, std::optional<MouseState> pointer) override
    {
        if (!showing_) return;
        int columns = 80, rows = 24;
        winsize size{};
        if (ioctl(fileno(output_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            columns = size.ws_col;
            rows = size.ws_row;
        }
        const std::string picture = render_half_blocks(screen, columns, rows, depth_, pointer);
        std::fputs("\x1b[2J", output_);
        std::fwrite(picture.data(), 1, picture.size(), output_);
        std::fflush(output_);
    }

private:
    std::FILE* output_;
    ColourDepth depth_;
    bool mouse_reports_;
    bool showing_ = false;
};

} // namespace

HalfBlockSize fit_half_blocks(int columns, int rows)
{
    // A half block is about square, so a 4:3 picture is 4 columns for every
    // 3 half rows.  The picture never grows beyond one cell per pixel.
    int width = columns < screen_width ? columns : screen_width;
    if (width * 3 > rows * 2 * 4) width = rows * 2 * 4 / 3;
    if (width < 1) width = 1;
    int height = (width * 3 + 2) / 4;
    if (height > rows * 2) height = rows * 2;
    if (height < 1) height = 1;
    return {width, height};
}

std::string render_half_blocks(const Screen& screen, int terminal_columns, int terminal_rows, ColourDepth depth,
                               std::optional<MouseState> pointer)
{
    std::array<Rgb8, 256> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6 c = screen.palette()[i];
        colours[i] = {scale_6_to_8(c.red), scale_6_to_8(c.green), scale_6_to_8(c.blue)};
    }
    const HalfBlockSize size = fit_half_blocks(terminal_columns, terminal_rows);
    const int text_rows = (size.half_rows + 1) / 2;
    const int left = (terminal_columns - size.columns) / 2 + 1;
    const int top = (terminal_rows - text_rows) / 2 + 1;

    std::string out;
    out.reserve(static_cast<std::size_t>(size.columns * text_rows * 24));
    int pointer_column = -1, pointer_row = -1;
    if (pointer) {
        pointer_column = pointer->x * size.columns / screen_width;
        pointer_row = pointer->y * size.half_rows / screen_height / 2;
    }
    char move[32];
    for (int row = 0; row < text_rows; ++row) {
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", top + row, left);
        out += move;
        Rgb8 foreground{-1, -1, -1}, background{-1, -1, -1};
        for (int x = 0; x < size.columns; ++x) {
            Rgb8 upper = sample(screen, colours, size, x, row * 2);
            Rgb8 lower = row * 2 + 1 < size.half_rows ? sample(screen, colours, size, x, row * 2 + 1) : Rgb8{0, 0, 0};
            if (x == pointer_column && row == pointer_row) {
                upper = {255 - upper.red, 255 - upper.green, 255 - upper.blue};
                lower = {255 - lower.red, 255 - lower.green, 255 - lower.blue};
            }
            if (!(upper == foreground)) append_colour(out, true, foreground = upper, depth);
            if (!(lower == background)) append_colour(out, false, background = lower, depth);
            out += "\u2580";
        }
        out += "\x1b[0m";
    }
    return out;
}

ColourDepth colour_depth_from_environment()
{
    const char* announced = std::getenv("COLORTERM");
    if (announced && (std::strcmp(announced, "truecolor") == 0 || std::strcmp(announced, "24bit") == 0))
        return ColourDepth::truecolour;
    return ColourDepth::palette256;
}

std::unique_ptr<Display> make_terminal_display(std::FILE* output, ColourDepth depth, bool mouse_reports)
{
    return std::make_unique<TerminalDisplay>(output, depth, mouse_reports);
}


} // namespace pc
