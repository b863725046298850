/* The window module's entry point (pc_window.so), plain C: see
 * pc/module_abi.h.  The program's side (pc/startup/window_adaptor.cpp)
 * makes a pc::Display of it. */
#pragma once

#include "pc/module_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PC_WINDOW_ABI_VERSION 2

/* The window a program asks for. */
struct pc_window_request {
    const char* title;
    int whole_console;
    /* The client size in pixels; 0 by 0: the module's own choice. */
    int width;
    int height;
    /* Full screen from the start; the window's own toggle still works. */
    int fullscreen;
};

/* Every call but open takes the handle open returned; pointers passed in
 * are read during the call only, except that the window may keep showing
 * the last screens it was given (it copies them).  Answers of yes or no
 * are 1 or 0. */
struct pc_window_api {
    int abi_version;
    /* A window, or null with *why_not set to the reason: the module's own
     * text, kept until the next open. */
    void* (*open)(const struct pc_window_request* request, const char** why_not);
    void (*close)(void* window);
    void (*enter_graphics)(void* window);
    void (*leave_graphics)(void* window);
    /* pointer: null when the mouse pointer is hidden. */
    void (*present)(void* window, const struct pc_screen_view* screen, const struct pc_mouse* pointer);
    void (*keep_alive)(void* window, const struct pc_screen_view* screen, const struct pc_mouse* pointer);
    void (*tone)(void* window, int frequency, double seconds);
    int (*takes_keys)(void* window);
    int (*wait_key)(void* window, int timeout_ms, struct pc_key* key);
    void (*present_text)(void* window, const struct pc_text_view* text);
    int (*closed)(void* window);
    void (*hold)(void* window, const struct pc_text_view* text);
    /* The window's keyboard and mouse, as a program polls them. */
    int (*has_input)(void* window);
    int (*poll_key)(void* window, struct pc_key* key);
    void (*read_mouse)(void* window, struct pc_mouse* mouse);
    int (*has_mouse)(void* window);
};

/* The module's one exported symbol. */
const struct pc_window_api* pc_window_module(void);

#ifdef __cplusplus
}
#endif
