#include "tools/disk_pictures.h"

#include <cstdio>
#include <string_view>
#include <system_error>

#include "pc/canvas.h"
#include "pc/font/font.h"
#include "tools/screen_files.h"

namespace tools {
namespace {

// The scheme's own entries; 0, 11 and 15 come from the header.
constexpr std::uint8_t shadow = 1;      // dark bevel edges
constexpr std::uint8_t deep = 2;        // behind the progress lines
constexpr std::uint8_t well = 3;        // inside the path field
constexpr std::uint8_t background = 4;  // the screen
constexpr std::uint8_t face = 5;        // panels and buttons
constexpr std::uint8_t light = 6;       // light bevel edges
constexpr std::uint8_t outline = 7;     // toggle outlines
constexpr std::uint8_t dim_text = 10;   // descriptions
constexpr std::uint8_t hint = 12;       // key hints
constexpr std::uint8_t rule = 13;       // separating lines
constexpr std::uint8_t title_ramp = 16;  // 16..47, dark to light blue
constexpr int title_ramp_size = 32;

pc::Rgb6 mix(pc::Rgb6 from, pc::Rgb6 to, int step, int steps)
{
    auto channel = [&](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * step / (steps - 1)); };
    return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

void fill_rect(pc::Screen& screen, Rect r, std::uint8_t colour)
{
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x) screen.set_pixel(x, y, colour);
}

void frame(pc::Canvas& canvas, Rect r, std::uint8_t colour)
{
    canvas.set_color(colour);
    canvas.move_to(r.x1, r.y1);
    canvas.line_to(r.x2, r.y1);
    canvas.line_to(r.x2, r.y2);
    canvas.line_to(r.x1, r.y2);
    canvas.line_to(r.x1, r.y1);
}

// Top and left edges in one colour, bottom and right in the other: raised
// with the light colour first, sunken with the dark one first.
void bevel(pc::Canvas& canvas, Rect r, std::uint8_t top_left, std::uint8_t bottom_right)
{
    canvas.set_color(top_left);
    canvas.move_to(r.x1, r.y2);
    canvas.line_to(r.x1, r.y1);
    canvas.line_to(r.x2, r.y1);
    canvas.set_color(bottom_right);
    canvas.move_to(r.x2, r.y1 + 1);
    canvas.line_to(r.x2, r.y2);
    canvas.line_to(r.x1 + 1, r.y2);
}

Rect inset(Rect r, int by) { return {r.x1 + by, r.y1 + by, r.x2 - by, r.y2 - by}; }

void centred_text(pc::Screen& screen, Rect r, std::uint8_t colour, std::string_view text)
{
    const int x = r.x1 + (r.x2 - r.x1 + 1 - pc::text_width(text)) / 2;
    const int top = r.y1 + (r.y2 - r.y1 + 1 - pc::glyph_size) / 2;
    pc::draw_text(screen, x, top + pc::glyph_size - 1, colour, text);
}

void centred_line(pc::Screen& screen, int baseline, std::uint8_t colour, std::string_view text)
{
    pc::draw_text(screen, (pc::screen_width - pc::text_width(text)) / 2, baseline, colour, text);
}

void title_bar(pc::Screen& screen, Rect r, std::string_view title)
{
    for (int x = r.x1; x <= r.x2; ++x) {
        const int step = (x - r.x1) * title_ramp_size / (r.x2 - r.x1 + 1);
        fill_rect(screen, {x, r.y1, x, r.y2}, static_cast<std::uint8_t>(title_ramp + step));
    }
    pc::Canvas canvas(screen);
    bevel(canvas, r, rule, shadow);
    // A drop shadow keeps the title clear over the light end of the ramp.
    centred_text(screen, {r.x1 + 1, r.y1 + 1, r.x2 + 1, r.y2 + 1}, colour_black, title);
    centred_text(screen, r, colour_white, title);
}

void button(pc::Screen& screen, Rect r, std::string_view label)
{
    fill_rect(screen, r, face);
    pc::Canvas canvas(screen);
    bevel(canvas, r, colour_white, colour_black);
    bevel(canvas, inset(r, 1), light, shadow);
    centred_text(screen, r, colour_white, label);
}

// The screen's edge as a groove, the background and the title bar shared
// by the options and path screens.
void window(pc::Screen& screen, std::string_view title)
{
    screen.reset_graphics();
    const pc::Palette palette = installer_palette();
    for (int i = 0; i < 256; ++i) screen.set_palette_entry(i, palette[static_cast<std::size_t>(i)]);
    fill_rect(screen, {0, 0, pc::screen_width - 1, pc::screen_height - 1}, background);
    pc::Canvas canvas(screen);
    const Rect edge{0, 0, pc::screen_width - 1, pc::screen_height - 1};
    bevel(canvas, edge, light, shadow);
    bevel(canvas, inset(edge, 2), shadow, light);
    title_bar(screen, {4, 4, pc::screen_width - 5, 20}, title);
}

void toggle(pc::Screen& screen, Rect r)
{
    pc::Canvas canvas(screen);
    // Sunk into the panel: the groove lies just outside the rectangle so the
    // outline itself stays one colour.
    bevel(canvas, {r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1}, shadow, light);
    frame(canvas, r, outline);
    // The installer paints an archive that is not chosen with colour 0, so
    // the box starts in it: unticking a box brings back the same picture.
    fill_rect(screen, inset(r, 1), colour_black);
}

} // namespace

pc::Palette installer_palette()
{
    pc::Palette p{};
    p[0] = {0, 0, 0};
    p[shadow] = {4, 5, 9};
    p[deep] = {6, 9, 17};
    p[well] = {10, 13, 22};
    p[background] = {17, 21, 30};
    p[face] = {25, 29, 38};
    p[light] = {40, 44, 52};
    p[outline] = {46, 50, 57};
    // 8, 9 and 14 are spare shades of the scheme for new screens.
    p[8] = {12, 20, 40};
    p[9] = {24, 36, 56};
    p[dim_text] = {38, 43, 50};
    p[colour_chosen] = {0, 63, 63};
    p[hint] = {60, 52, 24};
    p[rule] = {30, 42, 58};
    p[14] = {52, 55, 60};
    p[colour_white] = {63, 63, 63};
    for (int i = 0; i < title_ramp_size; ++i)
        p[static_cast<std::size_t>(title_ramp + i)] = mix({6, 12, 32}, {22, 34, 54}, i, title_ramp_size);
    // A grey-blue ramp for anyone painting new screens.
    constexpr int ramp_start = title_ramp + title_ramp_size;
    constexpr int ramp_size = 256 - ramp_start;
    for (int i = 0; i < ramp_size; ++i)
        p[static_cast<std::size_t>(ramp_start + i)] = mix({0, 1, 4}, {63, 63, 63}, i, ramp_size);
    return p;
}

void draw_options_screen(pc::Screen& screen)
{
    window(screen, "ZED3D Installation");
    pc::draw_text(screen, 20, 37, colour_white, "Choose the parts to install:");

    const Rect panel{44, 42, pc::screen_width - 7, 150};
    fill_rect(screen, panel, face);
    pc::Canvas canvas(screen);
    bevel(canvas, panel, shadow, light);
    constexpr std::array<const char*, 4> descriptions = {
        "Ready-to-run demonstrations",
        "Small programs to learn from",
        "The source code of the demos",
        "The source code of the engine",
    };
    for (std::size_t i = 0; i < toggle_boxes.size(); ++i) {
        const Rect box = toggle_boxes[i];
        toggle(screen, box);
        pc::draw_text(screen, box.x2 + 8, box.y1 + 9, colour_white, toggle_labels[i]);
        pc::draw_text(screen, box.x2 + 8, box.y1 + 19, dim_text, descriptions[i]);
    }

    centred_line(screen, 161, hint, "Enter continues, Esc quits");
    button(screen, options_continue_button, "OK");
    button(screen, options_quit_button, "Quit");
}

void draw_path_screen(pc::Screen& screen)
{
    window(screen, "ZED3D Installation");
    pc::draw_text(screen, path_field.x1, path_field.y1 - 5, colour_white, "Install into directory:");

    pc::Canvas canvas(screen);
    fill_rect(screen, path_field, well);
    bevel(canvas, {path_field.x1 - 1, path_field.y1 - 1, path_field.x2 + 1, path_field.y2 + 1}, shadow, light);

    // The archives are copied as they are; the copy screen's last lines
    // say how to unpack them.
    centred_line(screen, 92, dim_text, "The archives you chose are copied");
    centred_line(screen, 104, dim_text, "into this directory; the last");
    centred_line(screen, 116, dim_text, "screen says how to unpack them.");

    centred_line(screen, 138, hint, "Type the path, Backspace erases,");
    centred_line(screen, 149, hint, "Enter continues, Esc quits");
    button(screen, path_continue_button, "OK");
    button(screen, path_quit_button, "Quit");
}

void draw_copy_screen(pc::Screen& screen)
{
    screen.reset_graphics();
    const pc::Palette palette = installer_palette();
    for (int i = 0; i < 256; ++i) screen.set_palette_entry(i, palette[static_cast<std::size_t>(i)]);
    // The progress lines run to the right edge of the screen, so this
    // screen has no frame: only a title bar and two rules.
    fill_rect(screen, {0, 0, pc::screen_width - 1, pc::screen_height - 1}, deep);
    title_bar(screen, {0, 0, pc::screen_width - 1, 24}, "Installing...");
    pc::Canvas canvas(screen);
    canvas.set_color(rule);
    canvas.move_to(0, 28);
    canvas.line_to(pc::screen_width - 1, 28);
    canvas.move_to(0, 196);
    canvas.line_to(pc::screen_width - 1, 196);
}

std::string read_me_text()
{
    constexpr std::string_view lines[] = {
        "ZED3D - a small 3D engine for the PC",
        "====================================",
        "",
        "This disk holds four parts, each in its own ZIP archive:",
        "",
        "  ZEDDEMO.ZIP   demo programs, ready to run",
        "  ZEDEXPL1.ZIP  short example programs",
        "  ZEDDEMSR.ZIP  the source code of the demos",
        "  ZEDENGSR.ZIP  the source code of the engine",
        "",
        "To install, run INSTALL from this disk, pick the parts you want",
        "and type the directory to put them in.  The demos need a VGA",
        "card; the sources build with any C compiler for the PC.",
        "",
        "Have fun, and tell us what you make with it.",
    };
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool write_disk_files(const std::filesystem::path& directory, std::string& error)
{
    std::error_code failure;
    std::filesystem::create_directories(directory, failure);
    if (failure) {
        error = directory.string() + ": " + failure.message();
        return false;
    }
    pc::Screen screen;
    if (!write_palette(directory / "INST.PAL", installer_palette(), error)) return false;
    struct Picture {
        const char* name;
        void (*draw)(pc::Screen&);
    };
    for (const Picture& picture : {Picture{"INST1.IMG", draw_options_screen}, Picture{"INST2.IMG", draw_path_screen},
                                   Picture{"INST2A.IMG", draw_copy_screen}}) {
        picture.draw(screen);
        if (!write_screen_image(directory / picture.name, screen, error)) return false;
    }
    const std::string text = read_me_text();
    std::FILE* out = std::fopen((directory / "READ.ME").c_str(), "wb");
    bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) error = (directory / "READ.ME").string() + ": cannot be written";
    return ok;
}

} // namespace tools
