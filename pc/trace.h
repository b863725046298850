// A log of platform events, one line each, for --trace=FILE: mode
// switches, tones and file operations.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "pc/lost_output.h"

namespace pc {

class Trace {
public:
    explicit Trace(std::FILE* file) : file_(file) {}
    ~Trace()
    {
        if (file_) std::fclose(file_);
    }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Written through at once, so the log is whole however the program ends.
    // A line that cannot be written is reported, once.
    void line(std::string_view text)
    {
        errno = 0;
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
        if (std::fflush(file_) != 0 || std::ferror(file_)) {
            const int error = errno;
            report_lost_output(OutputStream::trace,
                               std::string("cannot write the trace: ") + (error ? std::strerror(error) : "write error"));
        }
    }

private:
    std::FILE* file_;
};

} // namespace pc
