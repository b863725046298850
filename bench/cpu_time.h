// How much processor time a process has used, for the idle benchmarks.
#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>

// The time a process has run on a processor so far, in seconds, to the
// nanosecond as the scheduler counts it (the clock ticks of /proc/PID/stat
// are too coarse for a process that hardly runs).
inline double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long nanoseconds = 0;
    in >> nanoseconds;
    return static_cast<double>(nanoseconds) * 1e-9;
}
