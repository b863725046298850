/*
 * A failed flush goes through report_lost_output, which sets the stream's flag before it prints;
 * the same flags keep later failures quiet and answer output_was_lost.
 */
#include "pc/lost_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace pc {
namespace {

const char* program_name = "program";
// Indexed by the value of OutputStream, so a fifth stream needs a longer array and another term in
// output_was_lost.
bool reported[4] = {false, false, false, false};

} // namespace

void set_lost_output_program(const char* name) { program_name = name; }

void report_lost_output(OutputStream stream, std::string_view what)
{
    bool& done = reported[static_cast<int>(stream)];
    if (done) return;
    done = true;
    std::fprintf(stderr, "%s: %.*s\n", program_name, static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
}

bool output_was_lost() { return reported[0] || reported[1] || reported[2] || reported[3]; }

bool flush_or_report(std::FILE* file, OutputStream stream, std::string_view what)
{
    // ferror may tell of an earlier write while this flush succeeds; errno can then stay 0, and
    // the reason reads "write error".
    errno = 0;
    if (std::fflush(file) == 0 && !std::ferror(file)) return true;
    const int error = errno;
    report_lost_output(stream, std::string(what) + ": " + (error != 0 ? std::strerror(error) : "write error"));
    return false;
}

void check_standard_output()
{
    flush_or_report(stdout, OutputStream::standard_output, "cannot write standard output");
}

} // namespace pc
