#include "pc/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace pc::dos {

void UniqueFd::reset(int fd)
{
    // Never retried: on Linux the descriptor is gone even after EINTR.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

constexpr int max_links = 40; // as the kernel's own limit

// Cleared at the first ENOSYS, so an old kernel costs one failed call.
std::atomic<bool> kernel_has_openat2{true};

std::deque<std::string> split(std::string_view path)
{
    std::deque<std::string> names;
    while (!path.empty()) {
        std::size_t end = path.find('/');
        std::string_view name = path.substr(0, end);
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
        if (!name.empty() && name != ".") names.emplace_back(name);
    }
    return names;
}

int with_openat2(int root, std::string_view relative, int flags, mode_t mode)
{
    std::string path = relative.empty() ? std::string(".") : std::string(relative);
    open_how how{};
    // openat2 refuses O_NOCTTY beside O_PATH, where it means nothing anyway.
    how.flags = static_cast<unsigned>(flags | O_CLOEXEC | ((flags & O_PATH) != 0 ? 0 : O_NOCTTY));
    // A mode without O_CREAT is refused; O_TMPFILE includes O_DIRECTORY's bit.
    how.mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: a rename elsewhere raced a ".." step; the kernel asks for a retry.
    for (int attempt = 0;; ++attempt) {
        long fd = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == EINTR || (errno == EAGAIN && attempt < 100)) continue;
        return -1;
    }
}

int retry_openat(int dir, const char* name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(dir, name, flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The walk for kernels without openat2. Every step opens one name with
// O_NOFOLLOW relative to the directory reached so far, so a name swapped
// for a symlink between two steps is seen as the symlink it now is.
// Symlinks are resolved here, by reading the very link that was opened
// (readlinkat on its O_PATH descriptor) and walking its target from the
// directory that holds it; ".." pops a directory this walk itself went
// through, never a host parent, which is why a swapped directory cannot
// lead out either.
class ComponentWalk {
public:
    ComponentWalk(int root, std::string_view relative) : root_(root), pending_(split(relative)) {}

    int open(int flags, mode_t mode)
    {
        while (!pending_.empty()) {
            std::string name = std::move(pending_.front());
            pending_.pop_front();
            if (name == "..") {
                if (path_.empty()) return fail(EXDEV);
                path_.pop_back();
                continue;
            }
            if (!pending_.empty()) {
                if (!step_into(name)) return -1;
                continue;
            }
            int fd = retry_openat(current(), name.c_str(), flags | O_NOFOLLOW, mode);
            bool maybe_link = fd < 0 && (errno == ELOOP || errno == ENOTDIR);
            if (fd >= 0 && (flags & O_PATH) != 0) {
                struct stat st;
                maybe_link = ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
                if (!maybe_link) return fd;
                ::close(fd);
            }
            if (!maybe_link) return fd;
            int error = errno;
            UniqueFd entry(retry_openat(current(), name.c_str(), O_PATH | O_NOFOLLOW));
            if (!entry) return -1;
            struct stat st;
            if (::fstat(entry.get(), &st) != 0) return -1;
            if (!S_ISLNK(st.st_mode)) {
                // No link now: either the error was real, or the entry
                // changed in between and is opened once more.
                if (error == ENOTDIR || ++links_ > max_links) return fail(error);
                pending_.push_front(name);
                continue;
            }
            if (!follow(entry.get())) return -1;
        }
        // The path ends at a directory the walk holds (or at root).
        return retry_openat(current(), ".", flags, mode);
    }

private:
    int current() const { return path_.empty() ? root_ : path_.back().get(); }

    static int fail(int error)
    {
        errno = error;
        return -1;
    }
    static bool refuse(int error)
    {
        errno = error;
        return false;
    }

    bool step_into(const std::string& name)
    {
        UniqueFd entry(retry_openat(current(), name.c_str(), O_PATH | O_NOFOLLOW));
        if (!entry) return false;
        struct stat st;
        if (::fstat(entry.get(), &st) != 0) return false;
        if (S_ISLNK(st.st_mode)) return follow(entry.get());
        if (!S_ISDIR(st.st_mode)) return refuse(ENOTDIR);
        path_.push_back(std::move(entry));
        return true;
    }

    // Puts the target of the opened link before the names still to walk.
    bool follow(int link)
    {
        if (++links_ > max_links) return refuse(ELOOP);
        std::vector<char> target(256);
        for (;;) {
            ssize_t length = ::readlinkat(link, "", target.data(), target.size());
            if (length < 0) return false;
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.empty()) return refuse(ENOENT);
        if (target.front() == '/') return refuse(EXDEV);
        std::deque<std::string> names = split(std::string_view(target.data(), target.size()));
        // A link to "." simply leaves the walk where it is.
        pending_.insert(pending_.begin(), names.begin(), names.end());
        return true;
    }

    int root_;
    std::deque<std::string> pending_;
    std::vector<UniqueFd> path_; // the directories walked into, innermost last
    int links_ = 0;
};

} // namespace

int open_beneath(int root, std::string_view relative, int flags, mode_t mode, Walk walk)
{
    if (walk == Walk::automatic && kernel_has_openat2.load(std::memory_order_relaxed)) {
        int fd = with_openat2(root, relative, flags, mode);
        if (fd >= 0 || errno != ENOSYS) return fd;
        kernel_has_openat2.store(false, std::memory_order_relaxed);
    }
    return ComponentWalk(root, relative).open(flags, mode);
}

} // namespace pc::dos
