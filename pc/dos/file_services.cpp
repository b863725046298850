#include "pc/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pc::dos {

namespace {

constexpr int first_handle = 5; // 0..4 are stdin, stdout, stderr, aux and prn
constexpr std::size_t max_transfer = std::size_t{1} << 30;

template <typename Call>
auto retry(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

bool writable(const struct stat& st)
{
    return (st.st_mode & S_IWUSR) != 0;
}

// Why an open, create or mkdir of `where` failed with `error`, in the
// terms DOS uses (file not found, path not found, access denied).
std::string reason_for(int error, const Drives& drives, const Resolved& where)
{
    switch (error) {
    case ENOENT: {
        UniqueFd parent(drives.open(where.drive, where.parent(), O_PATH | O_DIRECTORY));
        return parent ? "no such file" : "path not found";
    }
    case ENOTDIR: return "path not found";
    case EISDIR: return "is a directory";
    case EEXIST: return "exists";
    case EROFS: return "read-only";
    case EXDEV:
    case ELOOP: return "outside drive";
    case ENOSPC:
    case EDQUOT: return "disk full";
    case EMFILE:
    case ENFILE: return "too many open files";
    case EACCES:
    case EPERM: {
        UniqueFd file(drives.open(where.drive, where.relative, O_PATH));
        struct stat st;
        if (file && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && !writable(st)) return "read-only";
        return "access denied";
    }
    default: return std::strerror(error);
    }
}

std::string result_text(long long result, std::string_view reason)
{
    std::string text = " = " + std::to_string(result);
    if (!reason.empty()) text.append(" (").append(reason).append(")");
    return text;
}

std::string path_line(std::string_view operation, std::string_view dos_path, const Resolved& where,
                      long long result, std::string_view reason)
{
    std::string line(operation);
    line.append(" ").append(dos_path);
    if (where.ok()) line.append(" -> ").append(where.host.string());
    return line + result_text(result, reason);
}

std::string handle_line(std::string_view operation, int handle, std::size_t count, long long result,
                        std::string_view reason)
{
    return std::string(operation) + " " + std::to_string(handle) + " " + std::to_string(count) +
           result_text(result, reason);
}

// Opened with O_NONBLOCK so a FIFO cannot hang the open; regular files
// are then switched back to ordinary blocking I/O.
void make_blocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A new empty file under `name` in `directory`, made under a temporary
// name and renamed over the old entry, which then names nothing of ours.
UniqueFd replace_entry(int directory, const std::string& name)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary =
            ".dos-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        UniqueFd fd(retry([&] {
            return ::openat(directory, temporary.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        }));
        if (!fd && errno == EEXIST) continue;
        if (!fd) return fd;
        if (::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
            int error = errno;
            ::unlinkat(directory, temporary.c_str(), 0);
            errno = error;
            return UniqueFd();
        }
        return fd;
    }
    errno = EEXIST;
    return UniqueFd();
}

bool disk_full(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace

FileServices::FileServices(const Drives& drives) : drives_(drives) {}

FileServices::~FileServices()
{
    finish(false); // the buffer may be gone; the target is still cut back
    for (const auto& [handle, file] : files_) ::close(file.fd);
}

int FileServices::open_existing(std::string_view dos_path, AccessMode mode)
{
    settle();
    Resolved where = drives_.resolve(dos_path);
    auto done = [&](int result, std::string_view reason = {}) {
        log(path_line("open", dos_path, where, result, reason));
        return result;
    };
    if (!where.ok()) return done(-1, describe(where.failure));
    if (mode != AccessMode::read_only && drives_.write_protected(where.drive)) return done(-1, "write-protected");

    int flags = mode == AccessMode::read_only ? O_RDONLY : mode == AccessMode::write_only ? O_WRONLY : O_RDWR;
    UniqueFd fd(drives_.open(where.drive, where.relative, flags | O_NONBLOCK));
    if (!fd) return done(-1, reason_for(errno, drives_, where));

    struct stat st;
    std::string refusal;
    if (::fstat(fd.get(), &st) != 0) refusal = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) refusal = "is a directory";
    else if (!S_ISREG(st.st_mode)) refusal = "not a file";
    // Checked on the mode bits: root may write anything, DOS may not.
    else if (mode != AccessMode::read_only && !writable(st)) refusal = "read-only";
    if (!refusal.empty()) return done(-1, refusal);
    make_blocking(fd.get());
    return done(add_handle(fd.release(), st.st_dev, st.st_ino));
}

int FileServices::create(std::string_view dos_path)
{
    settle();
    Resolved where = drives_.resolve(dos_path);
    auto done = [&](int result, std::string_view reason = {}) {
        log(path_line("create", dos_path, where, result, reason));
        return result;
    };
    if (!where.ok()) return done(-1, describe(where.failure));
    if (drives_.write_protected(where.drive)) return done(-1, "write-protected");
    if (where.relative.empty()) return done(-1, "is a directory");

    // The new name is made in the directory the parent's descriptor
    // holds, so it lands where the path led, whatever is renamed meanwhile.
    UniqueFd parent(drives_.open(where.drive, where.parent(), O_PATH | O_DIRECTORY));
    if (!parent) return done(-1, errno == ENOENT ? "path not found" : reason_for(errno, drives_, where));
    const std::string leaf = where.leaf();
    UniqueFd fd(retry([&] {
        return ::openat(parent.get(), leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                        0644);
    }));
    bool created = static_cast<bool>(fd);
    if (!created) {
        if (errno != EEXIST) return done(-1, reason_for(errno, drives_, where));
        // An existing file is opened without O_TRUNC, so it can be
        // refused before a single byte of it is lost.
        fd = UniqueFd(drives_.open(where.drive, where.relative, O_RDWR | O_NONBLOCK));
        if (!fd) return done(-1, reason_for(errno, drives_, where));
    }

    struct stat st;
    std::string refusal;
    if (::fstat(fd.get(), &st) != 0) refusal = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) refusal = "not a file";
    else if (!created && !writable(st)) refusal = "read-only";
    else if (auto other = handle_of_file(st.st_dev, st.st_ino))
        refusal = "same file as handle " + std::to_string(*other);
    if (!refusal.empty()) return done(-1, refusal);
    if (!created && st.st_nlink > 1) {
        // Its other names keep their bytes: a new file takes this name.
        fd = replace_entry(parent.get(), leaf);
        if (!fd || ::fstat(fd.get(), &st) != 0) return done(-1, reason_for(errno, drives_, where));
    } else if (!created && retry([&] { return ::ftruncate(fd.get(), 0); }) != 0) {
        return done(-1, reason_for(errno, drives_, where));
    }
    make_blocking(fd.get());
    return done(add_handle(fd.release(), st.st_dev, st.st_ino, true));
}

long long FileServices::read(int handle, void* buffer, std::size_t count)
{
    settle();
    return read_chunk(handle, buffer, count);
}

long long FileServices::read_to_pass_on(int handle, void* buffer, std::size_t count)
{
    if (kernel_copy_ && kernel_copy_->unwritten == 0 && kernel_copy_->chunk.from == handle &&
        kernel_copy_->chunk.buffer == buffer && kernel_copy_->chunk.count == count) {
        long long result = read_in_kernel(*kernel_copy_);
        if (result >= 0) {
            log(handle_line("read", handle, count, result, {}));
            return result;
        }
        // The kernel gave up: this chunk goes by read and write.
    }
    settle();
    long long result = read_chunk(handle, buffer, count);
    if (result == static_cast<long long>(count)) pass_on_ = PassOn{handle, buffer, count};
    return result;
}

long long FileServices::read_chunk(int handle, void* buffer, std::size_t count)
{
    auto done = [&](long long result, std::string_view reason = {}) {
        log(handle_line("read", handle, count, result, reason));
        return result;
    };
    const OpenFile* file = find(handle);
    if (!file) return done(-1, "bad handle");
    if (std::exchange(fail_next_read_, false)) return done(-1, "injected fault");

    auto* bytes = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        std::size_t chunk = std::min(count - total, max_transfer);
        ssize_t got = retry([&] { return ::read(file->fd, bytes + total, chunk); });
        if (got < 0) {
            if (total == 0) return done(-1, errno == EBADF ? "access denied" : std::strerror(errno));
            break; // deliver what arrived; the error shows again on the next read
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return done(static_cast<long long>(total));
}

long long FileServices::write(int handle, const void* buffer, std::size_t count)
{
    if (kernel_copy_ && kernel_copy_->unwritten > 0 && kernel_copy_->to == handle &&
        kernel_copy_->chunk.buffer == buffer && kernel_copy_->unwritten == count) {
        // The bytes are in the target already: only its offset moves on.
        kernel_copy_->written += static_cast<off_t>(count);
        kernel_copy_->unwritten = 0;
        log(handle_line("write", handle, count, static_cast<long long>(count), {}));
        return static_cast<long long>(count);
    }
    std::optional<PassOn> read = std::exchange(pass_on_, std::nullopt);
    settle();
    long long result = write_chunk(handle, buffer, count);
    if (read && read->buffer == buffer && read->count == count && result == static_cast<long long>(count) &&
        read->from != handle)
        start_kernel_copy(*read, handle);
    return result;
}

long long FileServices::write_chunk(int handle, const void* buffer, std::size_t count)
{
    auto done = [&](long long result, std::string_view reason = {}) {
        log(handle_line("write", handle, count, result, reason));
        return result;
    };
    const OpenFile* file = find(handle);
    if (!file) return done(-1, "bad handle");

    std::size_t allowed = count;
    if (write_limit_) {
        std::uint64_t left = *write_limit_ - std::min(*write_limit_, written_since_limit_);
        allowed = static_cast<std::size_t>(std::min<std::uint64_t>(allowed, left));
    }
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t total = 0;
    while (total < allowed) {
        std::size_t chunk = std::min(allowed - total, max_transfer);
        ssize_t put = retry([&] { return ::write(file->fd, bytes + total, chunk); });
        if (put < 0) {
            if (disk_full(errno)) break;
            if (total == 0) return done(-1, errno == EBADF ? "access denied" : std::strerror(errno));
            break;
        }
        if (put == 0) break;
        total += static_cast<std::size_t>(put);
    }
    written_since_limit_ += total;
    return done(static_cast<long long>(total), total < count ? "disk full" : "");
}

int FileServices::close(int handle)
{
    settle();
    auto done = [&](int result, std::string_view reason = {}) {
        log("close " + std::to_string(handle) + result_text(result, reason));
        return result;
    };
    auto it = files_.find(handle);
    if (it == files_.end()) return done(-1, "bad handle");
    int fd = it->second.fd;
    files_.erase(it);
    // Never retried: on Linux the descriptor is gone even after EINTR.
    if (::close(fd) != 0 && errno != EINTR) return done(-1, std::strerror(errno));
    return done(0);
}

int FileServices::make_directory(std::string_view dos_path)
{
    settle();
    Resolved where = drives_.resolve(dos_path);
    auto done = [&](int result, std::string_view reason = {}) {
        log(path_line("mkdir", dos_path, where, result, reason));
        return result;
    };
    if (!where.ok()) return done(-1, describe(where.failure));
    if (drives_.write_protected(where.drive)) return done(-1, "write-protected");
    if (where.relative.empty()) return done(-1, "exists");
    UniqueFd parent(drives_.open(where.drive, where.parent(), O_PATH | O_DIRECTORY));
    if (!parent) return done(-1, errno == ENOENT ? "path not found" : reason_for(errno, drives_, where));
    if (::mkdirat(parent.get(), where.leaf().c_str(), 0755) != 0) return done(-1, reason_for(errno, drives_, where));
    return done(0);
}

void FileServices::set_write_limit(std::optional<std::uint64_t> bytes)
{
    settle();
    write_limit_ = bytes;
    written_since_limit_ = 0;
}

void FileServices::fail_next_read()
{
    settle();
    fail_next_read_ = true;
}

void FileServices::settle()
{
    finish(true);
    pass_on_.reset();
}

void FileServices::set_trace(std::function<void(const std::string&)> trace)
{
    trace_ = std::move(trace);
}

int FileServices::add_handle(int fd, dev_t device, ino_t inode, bool created)
{
    int handle = first_handle;
    for (const auto& entry : files_) { // keys ascending: take the first gap
        if (entry.first != handle) break;
        ++handle;
    }
    files_.emplace(handle, OpenFile{fd, device, inode, created});
    return handle;
}

const FileServices::OpenFile* FileServices::find(int handle) const
{
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : &it->second;
}

std::optional<int> FileServices::handle_of_file(dev_t device, ino_t inode) const
{
    for (const auto& [handle, file] : files_)
        if (file.device == device && file.inode == inode) return handle;
    return std::nullopt;
}

void FileServices::log(const std::string& line) const
{
    if (trace_) trace_(line);
}

} // namespace pc::dos
