// Output that could not be written (standard output on a full disk, the
// trace, a frame) is never lost in silence: the first failure of each stream
// is said in one line on standard error, and the run then ends with a
// non-zero status, as coreutils programs do.
#pragma once

#include <cstdio>
#include <string_view>

namespace pc {

enum class OutputStream { standard_output, trace, frames, record };

// The program name for the messages.
void set_lost_output_program(const char* name);

// Says "NAME: what" on standard error the first time a stream fails.
void report_lost_output(OutputStream stream, std::string_view what);

// Whether any output has been lost in this run.
bool output_was_lost();

// Flushes file; when what it holds could not be written, reports
// "what: reason" for stream and returns false.
bool flush_or_report(std::FILE* file, OutputStream stream, std::string_view what);

// Flushes standard output and reports it when it could not be written.
void check_standard_output();

} // namespace pc
