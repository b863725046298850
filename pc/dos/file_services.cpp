/*
 * Carries out the handle calls on files opened beneath the drives and writes a trace line for each
 * operation. Opening or making a file goes from Drives::resolve through a descriptor to a set of
 * checks, and only then into files_, the table in which the other calls look handles up. A file
 * being made lives under a temporary name until close renames or removes it. A read and a write
 * that pass the same buffer on can hand over to a copy in the kernel; other calls on files settle
 * that copy first.
 */
#include "pc/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace pc::dos {

namespace {

constexpr int first_handle = 5; // 0..4 are stdin, stdout, stderr, aux and prn
// Linux moves at most 2,147,479,552 bytes in one read or write; this stays below that, and the
// loops make up the rest. 2.5 GiB takes three rounds: 1, 1 and 0.5 GiB.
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
    // Only the owner's bit counts, whoever runs the process: mode 0464 is read-only here although
    // the group may write.
    return (st.st_mode & S_IWUSR) != 0;
}

// Why an open, create or mkdir of `where` failed with `error`, in the
// terms DOS uses (file not found, path not found, access denied).
std::string reason_for(int error, const Drives& drives, const Resolved& where, bool writing = true)
{
    switch (error) {
    case ENOENT: {
        // ENOENT fits both a missing file and a missing directory on the way, so the parent is
        // opened to tell them apart.
        UniqueFd parent(drives.open(where.drive, where.parent(), O_PATH | O_DIRECTORY));
        return parent ? "no such file" : "path not found";
    }
    case ENOTDIR: return "path not found";
    case EISDIR: return "is a directory";
    case EEXIST: return "exists";
    case EROFS: return "read-only";
    case EXDEV: return "outside drive";
    case ELOOP: return "symlink loop";
    case ENOSPC:
    case EDQUOT: return "disk full";
    case EMFILE:
    case ENFILE: return "too many open files";
    case EACCES:
    case EPERM: {
        UniqueFd file(drives.open(where.drive, where.relative, O_PATH));
        struct stat st;
        if (writing && file && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && !writable(st))
            return "read-only";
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

// Control bytes (a newline above all) as \xHH, so that one event stays one
// line; in a host path a backslash too, which DOS paths use as separator.
std::string printable(std::string_view text, bool escape_backslash)
{
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127 && !(escape_backslash && c == '\\')) {
            shown += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        shown += escaped;
    }
    return shown;
}

std::string path_line(std::string_view operation, std::string_view dos_path, const Resolved& where,
                      long long result, std::string_view reason)
{
    std::string line(operation);
    line.append(" ").append(printable(dos_path, false));
    if (where.ok()) line.append(" -> ").append(printable(where.host.string(), true));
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

// A new empty file in `directory` under a name of its own, which no one
// else can have made (O_EXCL): the file being written until it is whole.
UniqueFd new_temporary(int directory, std::string& temporary)
{
    // Shared by the objects of the process, while the pid keeps processes apart. It grows with
    // each attempt, so a leftover from an earlier process of the same pid only costs one more
    // round.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = ".dos-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        UniqueFd fd(retry([&] {
            return ::openat(directory, temporary.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        }));
        if (fd || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return UniqueFd();
}

bool disk_full(int error)
{
    // EFBIG, a file grown past the permitted size, is treated as a full disk too, so write_chunk
    // answers it with a short count instead of -1.
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace

FileServices::FileServices(const Drives& drives) : drives_(drives) {}

FileServices::~FileServices()
{
    finish(false); // the buffer may be gone; the target is still cut back
    for (const auto& [handle, file] : files_) {
        ::close(file.fd);
        if (file.directory < 0) continue;
        // Never closed, so never known to be whole.
        ::unlinkat(file.directory, file.temporary.c_str(), 0);
        ::close(file.directory);
    }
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
    // The checks below use fstat on this descriptor, not on the path, so they hold for the very
    // file that the handle will use.
    UniqueFd fd(drives_.open(where.drive, where.relative, flags | O_NONBLOCK));
    if (!fd) return done(-1, reason_for(errno, drives_, where, mode != AccessMode::read_only));

    struct stat st;
    std::string refusal;
    if (::fstat(fd.get(), &st) != 0) refusal = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) refusal = "is a directory";
    else if (!S_ISREG(st.st_mode)) refusal = "not a file";
    // Checked on the mode bits: root may write anything, DOS may not.
    else if (mode != AccessMode::read_only && !writable(st)) refusal = "read-only";
    else if (drives_.refused(st.st_dev, st.st_ino)) refusal = "an output of this run";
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

    // An existing file is only looked at here, so it can be refused
    // before a single byte of it is lost; it is replaced when the new one
    // is whole.
    struct stat st;
    // AT_SYMLINK_NOFOLLOW lets a dangling link count as an existing entry; the open below then
    // fails on it and the create is refused.
    if (::fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        UniqueFd existing(drives_.open(where.drive, where.relative, O_RDWR | O_NONBLOCK));
        if (!existing) return done(-1, reason_for(errno, drives_, where));
        std::string refusal;
        if (::fstat(existing.get(), &st) != 0) refusal = std::strerror(errno);
        else if (!S_ISREG(st.st_mode)) refusal = "not a file";
        else if (!writable(st)) refusal = "read-only";
        else if (auto other = handle_of_file(st.st_dev, st.st_ino))
            refusal = "same file as handle " + std::to_string(*other);
        else if (drives_.refused(st.st_dev, st.st_ino)) refusal = "an output of this run";
        if (!refusal.empty()) return done(-1, refusal);
    } else if (errno != ENOENT) {
        return done(-1, reason_for(errno, drives_, where));
    }

    // Made beside its final name, so close can rename it within one directory, which swaps the
    // files in a single step.
    std::string temporary;
    UniqueFd fd = new_temporary(parent.get(), temporary);
    if (!fd || ::fstat(fd.get(), &st) != 0) return done(-1, reason_for(errno, drives_, where));
    const int handle = add_handle(fd.release(), st.st_dev, st.st_ino, true);
    OpenFile& file = files_.at(handle);
    // From here on the entry owns the parent's descriptor. A `directory` of 0 or more is what
    // marks a file as still being made, for close, the destructor and abandon_files_being_made.
    file.directory = parent.release();
    file.temporary = std::move(temporary);
    file.name = leaf;
    return done(handle);
}

long long FileServices::read(int handle, void* buffer, std::size_t count)
{
    settle();
    return read_chunk(handle, buffer, count);
}

long long FileServices::read_to_pass_on(int handle, void* buffer, std::size_t count)
{
    // The running copy goes on only for the same handle, buffer and count, and only when the
    // caller has written the previous chunk. Anything else settles it first and reads in the
    // ordinary way.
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
    // Only a full read is remembered as the possible start of a copy; settle() above has dropped
    // any earlier one.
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
    // Tested after the handle, so a bad handle does not use up the fault; exchange clears it, so
    // it strikes once.
    if (std::exchange(fail_next_read_, false)) {
        abandon_files_being_made();
        return done(-1, "injected fault");
    }

    auto* bytes = static_cast<char*>(buffer);
    std::size_t total = 0;
    // Goes on until `count` is reached, the file ends or an error comes. Asking for 1000 bytes of
    // a 700-byte file gives 700, the next call 0; a count of 0 gives 0 without a system call.
    while (total < count) {
        std::size_t chunk = std::min(count - total, max_transfer);
        ssize_t got = retry([&] { return ::read(file->fd, bytes + total, chunk); });
        if (got < 0) {
            if (total == 0) {
                const int error = errno;
                abandon_files_being_made();
                return done(-1, error == EBADF ? "access denied" : std::strerror(error));
            }
            break; // deliver what arrived; the error shows again on the next read
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return done(static_cast<long long>(total));
}

long long FileServices::write(int handle, const void* buffer, std::size_t count)
{
    // Compared with `unwritten`, not with the chunk's count, so a shorter last chunk matches as
    // well. A write of 0 bytes does not match, because `unwritten` must be above 0.
    if (kernel_copy_ && kernel_copy_->unwritten > 0 && kernel_copy_->to == handle &&
        kernel_copy_->chunk.buffer == buffer && kernel_copy_->unwritten == count) {
        // The bytes are in the target already: only its offset moves on.
        kernel_copy_->written += static_cast<off_t>(count);
        kernel_copy_->unwritten = 0;
        log(handle_line("write", handle, count, static_cast<long long>(count), {}));
        return static_cast<long long>(count);
    }
    // Taken out before settle(), which would clear it.
    std::optional<PassOn> read = std::exchange(pass_on_, std::nullopt);
    settle();
    long long result = write_chunk(handle, buffer, count);
    // A copy starts only when this write passed on exactly what the read brought: the same buffer
    // and count, all of it written, and a different handle. A write of 300 bytes after a read of
    // 512 starts none.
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
        // min keeps the subtraction from wrapping below zero once the limit is reached. With a
        // limit of 1000 and 900 written, a write of 512 gets 100 through, returns 100 and marks
        // the file incomplete.
        std::uint64_t left = *write_limit_ - std::min(*write_limit_, written_since_limit_);
        allowed = static_cast<std::size_t>(std::min<std::uint64_t>(allowed, left));
    }
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t total = 0;
    while (total < allowed) {
        std::size_t chunk = std::min(allowed - total, max_transfer);
        ssize_t put = retry([&] { return ::write(file->fd, bytes + total, chunk); });
        if (put < 0) {
            // A full disk does not give -1: the loop ends and the count, perhaps 0, tells the
            // caller.
            if (disk_full(errno)) break;
            if (total == 0) {
                files_.at(handle).incomplete = true;
                return done(-1, errno == EBADF ? "access denied" : std::strerror(errno));
            }
            break;
        }
        if (put == 0) break;
        total += static_cast<std::size_t>(put);
    }
    written_since_limit_ += total;
    // A lasting mark: nothing clears it, so even if a later write succeeds, close removes a file
    // made by create().
    if (total < count) files_.at(handle).incomplete = true;
    return done(static_cast<long long>(total), total < count ? "disk full" : "");
}

int FileServices::close(int handle)
{
    // Must come before the rename, so that the target holds no bytes the caller has not written.
    settle();
    auto done = [&](int result, std::string_view reason = {}) {
        log("close " + std::to_string(handle) + result_text(result, reason));
        return result;
    };
    auto it = files_.find(handle);
    if (it == files_.end()) return done(-1, "bad handle");
    // The entry leaves the table first, so the handle is gone whatever happens below, even when
    // the close fails.
    const OpenFile file = std::move(it->second);
    files_.erase(it);
    // Never retried: on Linux the descriptor is gone even after EINTR.
    const bool closed = ::close(file.fd) == 0 || errno == EINTR;
    const int close_error = errno;
    if (file.directory < 0) return closed ? done(0) : done(-1, std::strerror(close_error));

    // A file made by create() takes its name only now, whole, so that an
    // earlier file of that name is never seen half replaced.
    std::string refusal;
    if (file.incomplete) refusal = "incomplete, removed";
    else if (!closed) refusal = std::strerror(close_error);
    else if (::renameat(file.directory, file.temporary.c_str(), file.directory, file.name.c_str()) != 0)
        refusal = std::strerror(errno);
    if (!refusal.empty()) ::unlinkat(file.directory, file.temporary.c_str(), 0);
    ::close(file.directory);
    // An incomplete file still closes with 0, as in "close 6 = 0 (incomplete, removed)", since the
    // failed read or short write was reported when it happened. A failed close or rename gives -1.
    return refusal.empty() ? done(0) : done(file.incomplete ? 0 : -1, refusal);
}

// The failed read may have been feeding any of the files being made, and nothing here tells which,
// so all of them are marked. Files from open_existing are left alone, as they have no temporary to
// remove.
void FileServices::abandon_files_being_made()
{
    for (auto& [handle, file] : files_)
        if (file.directory >= 0) file.incomplete = true;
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
    // Settled first, so what ran ahead is dealt with before counting starts anew. nullopt lifts
    // the limit; 0 makes an ordinary write of one byte or more come up short.
    settle();
    write_limit_ = bytes;
    written_since_limit_ = 0;
}

void FileServices::fail_next_read()
{
    // Ends a running copy, so that the next read goes through read_chunk, where the flag is
    // tested.
    settle();
    fail_next_read_ = true;
}

void FileServices::settle()
{
    finish(true);
    // Dropping the remembered read too means that another call between a read and its write keeps
    // the two from pairing up.
    pass_on_.reset();
}

void FileServices::set_trace(std::function<void(const std::string&)> trace)
{
    trace_ = std::move(trace);
}

// Takes over `fd`, which close or the destructor later closes. With handles 5, 6 and 8 open the
// loop stops at 7, so freed numbers are used again.
int FileServices::add_handle(int fd, dev_t device, ino_t inode, bool created)
{
    int handle = first_handle;
    for (const auto& entry : files_) { // keys ascending: take the first gap
        if (entry.first != handle) break;
        ++handle;
    }
    OpenFile file;
    file.fd = fd;
    file.device = device;
    file.inode = inode;
    file.created = created;
    files_.emplace(handle, std::move(file));
    return handle;
}

const FileServices::OpenFile* FileServices::find(int handle) const
{
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : &it->second;
}

// Goes by device and inode, so the same file is found under another name or through a link. Of
// several handles on it the lowest is returned.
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
