// A log written a line at a time: the platform events of --trace=FILE (mode
// switches, tones and file operations), or the session of --record=FILE.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "pc/lost_output.h"

namespace pc {

class Trace {
public:
    // Owns the file.  A line that cannot be written is reported as
    // "failure: reason" for stream, once.
    explicit Trace(std::FILE* file, OutputStream stream = OutputStream::trace,
                   std::string failure = "cannot write the trace")
        : file_(file), stream_(stream), failure_(std::move(failure))
    {
    }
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
        flush_or_report(file_, stream_, failure_);
    }

private:
    std::FILE* file_;
    OutputStream stream_;
    std::string failure_;
};

} // namespace pc
