// The files a run writes besides its drives (--trace, --record, --frames),
// checked before any of them is opened, so that an output can never be
// written over something the run reads.
#pragma once

#include <string>

#include "pc/options.h"

namespace pc {

// Empty when the outputs may be opened; otherwise one line saying why
// not: an output that is the input script or another output, or, for a
// program with drives, one that lies on drive A:, the write-protected
// installation disk. Once they pass, the trace and the recording are made
// if missing and no drive of this run will ever open them, so the program
// can neither read them nor replace them.
std::string check_outputs(const PlatformOptions& options, bool with_drives);

} // namespace pc
