// A log of platform events, one line each, for --trace=FILE: mode
// switches, tones and file operations.
#pragma once

#include <cstdio>
#include <string_view>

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
    void line(std::string_view text)
    {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

} // namespace pc
