// The installer's program-wide state, its tables and its screens.
#pragma once

#include <cstddef>
#include <cstdint>

// One clickable rectangle of a screen, edges included.  A table of them
// ends with a record whose x1 is -1.
struct HotSpot {
    std::int16_t x1;
    std::int16_t y1;
    std::int16_t x2;
    std::int16_t y2;
    std::int8_t kind;    // 1 toggle, 2 button; other kinds are passed over
    std::uint16_t value; // toggle: bits of option_flags; button: result code
};

inline constexpr std::int8_t toggle_kind = 1;
inline constexpr std::int8_t button_kind = 2;

struct ArchiveEntry {
    std::uint16_t option_bit;
    const char* directory;
    const char* archive;
};

extern const HotSpot options_hotspots[];
extern const HotSpot path_hotspots[];
extern const ArchiveEntry archive_table[4];

inline constexpr std::size_t install_path_size = 64;
inline constexpr std::size_t copy_buffer_size = 64010;
inline constexpr std::size_t text_buffer_size = 1024;
inline constexpr std::size_t image_file_bytes = 64004;
inline constexpr std::size_t copy_chunk_bytes = 64000;

extern std::uint16_t option_flags;
extern char install_path[install_path_size];
extern char source_drive[3];
extern std::uint8_t* copy_buffer;
extern char text_buffer[text_buffer_size];
extern int saved_mode;

// Everything as at program start; copy_buffer is forgotten, not released.
void reset_install_state();

// Result codes.
inline constexpr std::int16_t result_done = 0;
inline constexpr std::int16_t result_no_image = 1;
inline constexpr std::int16_t result_short_image = 2;
inline constexpr std::int16_t result_options_continue = 100;
inline constexpr std::int16_t result_options_quit = 200;
inline constexpr std::int16_t result_path_continue = 300;
inline constexpr std::int16_t result_no_source = 301;
inline constexpr std::int16_t result_no_target = 302;
inline constexpr std::int16_t result_copy_incomplete = 303;
inline constexpr std::int16_t result_path_quit = 400;

// Pictures and palette.
std::int16_t load_screen_image(const char* path);
std::int16_t load_palette(const char* path);

// Hot spots and the options screen.
std::int16_t hit_test(std::int16_t x, std::int16_t y, const HotSpot* table);
void toggle_option(const HotSpot& record);
void wait_buttons_released();
std::int16_t options_screen();

// The install-path screen.
void draw_path_field();
std::int16_t path_screen();

// The copy phase.
std::int16_t copy_file(const char* name);
void wait_any_input();
std::int16_t install_files();

// The whole program; returns the exit status.
int run_installer();
