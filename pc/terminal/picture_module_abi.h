/* The terminal picture module's entry point (pc_terminal_picture.so),
 * plain C: see pc/module_abi.h.  The program's side
 * (pc/startup/terminal_adaptor.cpp) makes a terminal::TerminalPicture of
 * it. */
#pragma once

#include "pc/module_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PC_TERMINAL_PICTURE_ABI_VERSION 1

/* The terminal's size in cells, and in pixels where known (else 0). */
struct pc_terminal_size {
    int columns, rows, width, height;
};

/* Where the last picture went: terminal::Layout field for field, the
 * protocol as terminal::Protocol's value. */
struct pc_terminal_layout {
    int protocol;
    int columns, rows;
    int cell_width, cell_height;
    int left, top;
    int cells_across, cells_down;
    int picture_x, picture_y, picture_width, picture_height;
};

/* terminal::Capabilities: protocol and depth as their enums' values. */
struct pc_terminal_capabilities {
    int protocol;
    int depth;
    int sextants;
    int quadrants;
};

struct pc_terminal_picture_api {
    int abi_version;
    /* choice: pc::TerminalGraphics's value.  Null only when out of memory. */
    void* (*open)(int choice, char** environment, int terminal_draws_sixels);
    void (*close)(void* picture);
    /* The bytes that bring the terminal to this screen, in the picture's
     * own buffer, valid until its next call; *length 0 when nothing
     * changed.  pointer: null when hidden. */
    const char* (*update)(void* picture, const struct pc_screen_view* screen, const struct pc_mouse* pointer,
                          const struct pc_terminal_size* size, size_t* length);
    void (*forget)(void* picture);
    void (*layout)(void* picture, struct pc_terminal_layout* layout);
    void (*capabilities)(void* picture, struct pc_terminal_capabilities* capabilities);
};

/* The module's one exported symbol. */
const struct pc_terminal_picture_api* pc_terminal_picture_module(void);

#ifdef __cplusplus
}
#endif
