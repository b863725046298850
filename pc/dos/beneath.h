// Opening a path beneath a directory descriptor, never outside it.
//
// Every file operation on a drive goes through open_beneath with the
// drive's root descriptor, so no path string is ever looked up twice:
// what was resolved is what is opened, even while another process
// renames directories and plants symlinks under the drive.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <utility>

namespace pc::dos {

// A descriptor closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// openat2 with RESOLVE_BENEATH where the kernel has it, else a walk of
// one component at a time. Both give the same results.
enum class Walk { automatic, by_component };

// Opens `relative` ("/"-separated names; empty or "." for root itself)
// beneath the directory `root`, as openat(root, relative, flags, mode)
// would, with O_CLOEXEC and O_NOCTTY added. Symlinks are followed only
// while they stay beneath root: an absolute one, or ".." above root,
// fails with EXDEV; more than 40 links fail with ELOOP. The last
// component is followed too, except that O_CREAT | O_EXCL fails with
// EEXIST on any existing entry. Returns the descriptor, or -1 and errno.
int open_beneath(int root, std::string_view relative, int flags, mode_t mode = 0, Walk walk = Walk::automatic);

} // namespace pc::dos
