// The browser build's stand-in for the Linux header: the structure and the
// flags, so that the drive layer compiles.  A browser tab has no openat2;
// the call fails with ENOSYS and the drive layer walks one name at a time,
// as on a kernel older than 5.6.
#pragma once

#include <stdint.h>

struct open_how {
    uint64_t flags;
    uint64_t mode;
    uint64_t resolve;
};

#define RESOLVE_NO_XDEV 0x01
#define RESOLVE_NO_MAGICLINKS 0x02
#define RESOLVE_NO_SYMLINKS 0x04
#define RESOLVE_BENEATH 0x08
#define RESOLVE_IN_ROOT 0x10
#define RESOLVE_CACHED 0x20

#ifndef SYS_openat2
#define SYS_openat2 437
#endif

// Emscripten's C library declares no syscall(); web_stubs.cpp has one that
// knows no call at all.
#ifdef __cplusplus
extern "C"
#endif
    long
    syscall(long number, ...);
