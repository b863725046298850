/* What the programs and their display modules hand each other: plain C,
 * so that no C++ object, exception or allocation passes between the
 * program's C++ runtime (linked in) and the one a module brings (shared).
 * A module copies what it is shown into objects of its own. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Mode 19 as the program has it: 320 x 200 palette indices, and 256
 * entries of 6-bit red, green and blue.  generation grows with every
 * change, so that a module copies the screen only when it changed. */
struct pc_screen_view {
    const uint8_t* pixels;
    const uint8_t* palette;
    uint64_t generation;
};

/* The text screen: 80 x 25 cells of character and attribute, row by row,
 * the cursor and the current attribute. */
struct pc_text_view {
    const uint8_t* cells;
    int cursor_column, cursor_row;
    uint8_t attribute;
    uint64_t generation;
};

/* The mouse in screen pixels, buttons in bits 0 (left), 1 (right) and 2
 * (middle); also where the pointer is drawn. */
struct pc_mouse {
    int x, y, buttons;
};

/* A key as the BIOS gives it: a character code, or 0 and a scan code. */
struct pc_key {
    uint8_t code, scan;
};

#ifdef __cplusplus
}
#endif
