#include "pc/terminal/picture.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/present/palette.h"
#include "pc/terminal/images.h"
#include "pc/terminal/sixel.h"

extern char** environ;

namespace pc::terminal {
namespace {

constexpr int sixel_band = 6; // pixel rows that one line of sixels draws

int round_down(int value, int step) { return value / step * step; }
int round_up(int value, int step) { return (value + step - 1) / step * step; }

ChafaPixelMode pixel_mode(Protocol protocol)
{
    switch (protocol) {
    case Protocol::kitty: return CHAFA_PIXEL_MODE_KITTY;
    case Protocol::sixel: return CHAFA_PIXEL_MODE_SIXELS;
    case Protocol::iterm: return CHAFA_PIXEL_MODE_ITERM2;
    case Protocol::symbols: break;
    }
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

// Kitty keeps every image it was sent; a picture drawn afresh removes the
// old ones (quietly: q=2 asks for no answer).
constexpr const char* kitty_delete_all = "\x1b_Ga=d,q=2\x1b\\";

} // namespace

struct Picture::Chafa {
    ChafaTermInfo* info = nullptr;
    ChafaSymbolMap* symbols = nullptr;

    ~Chafa()
    {
        if (symbols) chafa_symbol_map_unref(symbols);
        if (info) chafa_term_info_unref(info);
    }

    void append(std::string& out, GString* text)
    {
        out.append(text->str, text->len);
        g_string_free(text, TRUE);
    }
};

Picture::Picture(const Capabilities& capabilities) : capabilities_(capabilities), chafa_(std::make_unique<Chafa>())
{
    // The terminal's own sequences where chafa knows them, and the common
    // ones for the rest, so that a protocol named on the command line is
    // spoken even where the environment does not announce it.
    ChafaTermDb* database = chafa_term_db_get_default();
    chafa_->info = chafa_term_db_detect(database, environ);
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(database);
    chafa_term_info_supplement(chafa_->info, fallback);
    chafa_term_info_unref(fallback);

    chafa_->symbols = chafa_symbol_map_new();
    int tags = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF;
    if (capabilities_.quadrants) tags |= CHAFA_SYMBOL_TAG_QUAD;
    if (capabilities_.sextants) tags |= CHAFA_SYMBOL_TAG_SEXTANT;
    chafa_symbol_map_add_by_tags(chafa_->symbols, static_cast<ChafaSymbolTags>(tags));
}

Picture::~Picture() = default;

void Picture::forget() { drawn_ = false; }

std::string Picture::update(const Screen& screen, std::optional<MouseState> pointer, const TerminalSize& size)
{
    std::string out;
    const Layout layout = lay_out(capabilities_.protocol, size);
    const bool everything = !drawn_ || !(layout == layout_);
    layout_ = layout;
    compose(screen, pointer);
    if (everything) {
        out += "\x1b[0m\x1b[2J";
        if (capabilities_.protocol == Protocol::kitty) out += kitty_delete_all;
        sent_cells_.clear();
    }
    if (draws_pixels(capabilities_.protocol)) send_changed_bands(out, everything);
    else send_changed_symbols(out);
    drawn_ = true;
    return out;
}

// The image: the screen scaled by nearest neighbour into the picture's
// place, black around it, the pointer's cell inverted.
void Picture::compose(const Screen& screen, std::optional<MouseState> pointer)
{
    const int width = layout_.image_width(), height = layout_.image_height();
    image_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    std::array<std::array<std::uint8_t, 4>, 256> colours;
    const auto rgb = present::palette_rgb(screen.palette());
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = {rgb[i].red, rgb[i].green, rgb[i].blue, 255};
    std::vector<int> source_x(static_cast<std::size_t>(layout_.picture_width));
    for (int x = 0; x < layout_.picture_width; ++x)
        source_x[static_cast<std::size_t>(x)] = screen_x_at(layout_, layout_.picture_x + x);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &image_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4];
        for (int x = 0; x < width; ++x) row[4 * x + 3] = 255;
        if (y < layout_.picture_y || y >= layout_.picture_y + layout_.picture_height) continue;
        const std::uint8_t* source = &screen.pixels()[static_cast<std::size_t>(screen_y_at(layout_, y) * screen_width)];
        std::uint8_t* out = row + 4 * layout_.picture_x;
        for (int x : source_x) {
            std::memcpy(out, colours[source[x]].data(), 4);
            out += 4;
        }
    }
    if (!pointer) return;
    const Cell cell = image_cell_of(layout_, pointer->x, pointer->y);
    for (int y = cell.row * layout_.cell_height; y < (cell.row + 1) * layout_.cell_height; ++y) {
        std::uint8_t* pixel = &image_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(cell.column * layout_.cell_width)) *
                                      4];
        for (int x = 0; x < layout_.cell_width; ++x, pixel += 4)
            for (int channel = 0; channel < 3; ++channel) pixel[channel] = static_cast<std::uint8_t>(255 - pixel[channel]);
    }
}

void Picture::move_to(std::string& out, int column, int row)
{
    char sequence[CHAFA_TERM_SEQ_LENGTH_MAX + 1];
    char* end = chafa_term_info_emit_cursor_to_pos(chafa_->info, sequence, static_cast<guint>(column),
                                                         static_cast<guint>(row));
    out.append(sequence, static_cast<std::size_t>(end - sequence));
}

// For each cell row, the first and last column whose cell changed since
// the image last sent (-1 for none); every cell when everything goes.
std::vector<std::pair<int, int>> Picture::changed_cells(bool everything) const
{
    const int across = layout_.cells_across, down = layout_.cells_down;
    std::vector<std::pair<int, int>> spans(static_cast<std::size_t>(down), {across, -1});
    const std::size_t line = static_cast<std::size_t>(layout_.image_width()) * 4;
    const std::size_t span = static_cast<std::size_t>(layout_.cell_width) * 4;
    for (int row = 0; row < down; ++row) {
        auto& [first, last] = spans[static_cast<std::size_t>(row)];
        if (everything || sent_image_.size() != image_.size()) {
            first = 0;
            last = across - 1;
            continue;
        }
        for (int y = row * layout_.cell_height; y < (row + 1) * layout_.cell_height; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * line;
            if (std::memcmp(&image_[at], &sent_image_[at], line) == 0) continue;
            for (int column = 0; column < across; ++column) {
                const std::size_t cell = at + static_cast<std::size_t>(column) * span;
                if (std::memcmp(&image_[cell], &sent_image_[cell], span) == 0) continue;
                first = std::min(first, column);
                last = std::max(last, column);
            }
        }
    }
    return spans;
}

// Each run of cell rows with a changed cell is one band, as wide as the
// changes in it; the bands go out as images over the old picture.
void Picture::send_changed_bands(std::string& out, bool everything)
{
    const std::vector<std::pair<int, int>> spans = changed_cells(everything);
    const int down = layout_.cells_down;
    for (int row = 0; row < down;) {
        if (spans[static_cast<std::size_t>(row)].second < 0) {
            ++row;
            continue;
        }
        int end = row, left = layout_.cells_across, right = -1;
        for (; end < down && spans[static_cast<std::size_t>(end)].second >= 0; ++end) {
            left = std::min(left, spans[static_cast<std::size_t>(end)].first);
            right = std::max(right, spans[static_cast<std::size_t>(end)].second);
        }
        send_band(out, row, end - 1, left, right);
        row = end;
    }
    sent_image_ = image_;
}

void Picture::send_band(std::string& out, int first_row, int last_row, int first_column, int last_column)
{
    const int columns = last_column - first_column + 1;
    const int width = columns * layout_.cell_width;
    int top = first_row * layout_.cell_height;
    int height = (last_row - first_row + 1) * layout_.cell_height;
    int cell_height = layout_.cell_height, rows = last_row - first_row + 1;
    if (capabilities_.protocol == Protocol::sixel) {
        // Sixels come in bands of six pixel rows.  Round the band up, which
        // repeats rows below it as they are; where that would run past the
        // image, round down, and where that would leave out rows of the
        // picture, send the image from its top (whose height the layout
        // keeps a whole number of sixel bands).
        const int wanted = std::min(top + height, layout_.picture_y + layout_.picture_height) - top;
        height = round_up(height, sixel_band);
        if (top + height > layout_.image_height()) height = round_down(layout_.image_height() - top, sixel_band);
        if (height < wanted) {
            top = 0;
            first_row = 0;
            height = round_down(layout_.image_height(), sixel_band);
        }
        cell_height = sixel_band;
        rows = height / sixel_band;
    }
    if (height <= 0) return;
    std::vector<std::uint8_t> part(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const std::size_t line = static_cast<std::size_t>(layout_.image_width()) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&part[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4],
                    &image_[static_cast<std::size_t>(top + y) * line +
                            static_cast<std::size_t>(first_column * layout_.cell_width) * 4],
                    static_cast<std::size_t>(width) * 4);

    move_to(out, layout_.left + first_column, layout_.top + first_row);
    if (capabilities_.protocol == Protocol::sixel && append_own_sixels(out, part, width, height)) return;
    if (capabilities_.protocol == Protocol::kitty) {
        append_kitty_image(part.data(), width, height, columns, rows, out);
        return;
    }
    if (capabilities_.protocol == Protocol::iterm && append_iterm_image(part.data(), width, height, columns, rows, out))
        return;

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(config, pixel_mode(capabilities_.protocol));
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, layout_.cell_width, cell_height);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, part.data(), width, height, width * 4);
    chafa_->append(out, chafa_canvas_print(canvas, chafa_->info));
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
}

// The sixels of a band with its exact colours, between chafa's
// introducer and terminator for this terminal.
bool Picture::append_own_sixels(std::string& out, const std::vector<std::uint8_t>& part, int width, int height)
{
    std::string body;
    if (!append_sixel_body(part.data(), width, height, body)) return false;
    char sequence[CHAFA_TERM_SEQ_LENGTH_MAX + 1];
    // Pixels of colour 0 are drawn too (p2 = 1 keeps what is beneath
    // where a band paints nothing, which here is never).
    char* end = chafa_term_info_emit_begin_sixels(chafa_->info, sequence, 0, 1, 0);
    out.append(sequence, static_cast<std::size_t>(end - sequence));
    out += body;
    end = chafa_term_info_emit_end_sixels(chafa_->info, sequence);
    out.append(sequence, static_cast<std::size_t>(end - sequence));
    return true;
}

// chafa picks each cell's symbol and colours from its 8 x 8 work pixels,
// for the runs of cell rows whose pixels changed (a cell's choice depends
// on its own pixels alone); the cells that differ from what the terminal
// shows go out, each run of them after one cursor move.
void Picture::send_changed_symbols(std::string& out)
{
    const std::size_t count = static_cast<std::size_t>(layout_.cells_across) * static_cast<std::size_t>(layout_.cells_down);
    const bool everything = sent_cells_.size() != count;
    if (everything) sent_cells_.assign(count, SymbolCell{});
    const std::vector<std::pair<int, int>> spans = changed_cells(everything);
    Colours current;
    for (int row = 0; row < layout_.cells_down;) {
        if (spans[static_cast<std::size_t>(row)].second < 0) {
            ++row;
            continue;
        }
        int end = row;
        while (end < layout_.cells_down && spans[static_cast<std::size_t>(end)].second >= 0) ++end;
        send_symbol_rows(out, row, end, everything, current);
        row = end;
    }
    if (current.foreground != -2) {
        char sequence[CHAFA_TERM_SEQ_LENGTH_MAX + 1];
        char* end = chafa_term_info_emit_reset_attributes(chafa_->info, sequence);
        out.append(sequence, static_cast<std::size_t>(end - sequence));
    }
    sent_image_ = image_;
}

void Picture::send_symbol_rows(std::string& out, int first_row, int end_row, bool everything, Colours& current)
{
    const bool truecolour = capabilities_.depth == ColourDepth::truecolour;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    // Without the 16 colours that a terminal's theme redefines.
    chafa_canvas_config_set_canvas_mode(config,
                                        truecolour ? CHAFA_CANVAS_MODE_TRUECOLOR : CHAFA_CANVAS_MODE_INDEXED_240);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_symbol_map(config, chafa_->symbols);
    chafa_canvas_config_set_geometry(config, layout_.cells_across, end_row - first_row);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    const std::size_t line = static_cast<std::size_t>(layout_.image_width()) * 4;
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                 &image_[static_cast<std::size_t>(first_row * layout_.cell_height) * line],
                                 layout_.image_width(), (end_row - first_row) * layout_.cell_height,
                                 layout_.image_width() * 4);

    char sequence[CHAFA_TERM_SEQ_LENGTH_MAX + 1];
    for (int row = first_row; row < end_row; ++row) {
        int next_column = -1; // where the cursor is after the last cell sent, on this row
        for (int column = 0; column < layout_.cells_across; ++column) {
            SymbolCell cell;
            cell.symbol = chafa_canvas_get_char_at(canvas, column, row - first_row);
            gint fg = 0, bg = 0;
            chafa_canvas_get_raw_colors_at(canvas, column, row - first_row, &fg, &bg);
            cell.foreground = fg < 0 ? 0 : fg;
            cell.background = bg < 0 ? 0 : bg;
            SymbolCell& sent = sent_cells_[static_cast<std::size_t>(row * layout_.cells_across + column)];
            if (!everything && cell == sent) continue;
            sent = cell;
            if (column != next_column) move_to(out, layout_.left + column, layout_.top + row);
            if (cell.foreground != current.foreground || cell.background != current.background) {
                current.foreground = cell.foreground;
                current.background = cell.background;
                char* end =
                    truecolour
                        ? chafa_term_info_emit_set_color_fgbg_direct(
                              chafa_->info, sequence, static_cast<guint8>(cell.foreground >> 16),
                              static_cast<guint8>(cell.foreground >> 8), static_cast<guint8>(cell.foreground),
                              static_cast<guint8>(cell.background >> 16), static_cast<guint8>(cell.background >> 8),
                              static_cast<guint8>(cell.background))
                        : chafa_term_info_emit_set_color_fgbg_256(chafa_->info, sequence,
                                                                  static_cast<guint8>(cell.foreground),
                                                                  static_cast<guint8>(cell.background));
                out.append(sequence, static_cast<std::size_t>(end - sequence));
            }
            char utf8[8];
            out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(cell.symbol, utf8)));
            next_column = column + 1;
        }
    }
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
}

} // namespace pc::terminal
