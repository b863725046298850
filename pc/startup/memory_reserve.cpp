#include "pc/startup/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace pc {
namespace {

// Enough for the exception, its unwinding and the one line that reports it.
constexpr std::size_t reserve_bytes = 64 * 1024;

void* reserve = nullptr;

// operator new calls this when malloc fails. Freed, the reserve takes the
// exception; nothrow new turns the throw into its null result.
void give_back_reserve()
{
    std::free(reserve);
    reserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

} // namespace

bool keep_memory_for_running_out()
{
    if (!reserve) reserve = std::malloc(reserve_bytes);
    if (!reserve) return false;
    // Touched, so that the pages are there when they are needed.
    for (std::size_t at = 0; at < reserve_bytes; at += 4096) static_cast<volatile char*>(reserve)[at] = 0;
    std::set_new_handler(give_back_reserve);
    return true;
}

} // namespace pc
