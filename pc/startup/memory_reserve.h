// Room kept for running out of memory.
//
// Throwing std::bad_alloc needs memory of its own for the exception; when
// even the C++ library's emergency pool could not be had at start (a tight
// address-space limit), a failed new would end in std::terminate and
// SIGABRT. A block set aside at start is given back the first time new
// fails, just before bad_alloc is thrown, so that the failure can always
// be reported.
#pragma once

namespace pc {

// False when not even the reserve can be had: the program cannot start.
bool keep_memory_for_running_out();

} // namespace pc
