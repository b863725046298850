// DOS drives and file handles over host directories.
//
// Drives maps the letters A..Z to host directories, held open by
// descriptor, and resolves DOS paths to names that never leave the
// mounted directory. FileServices
// offers the INT 21h style handle calls (open, create, read, write,
// close, mkdir) on top of it.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/dos/beneath.h"

namespace pc::dos {

enum class ResolveFailure { none, not_mounted, invalid_name, outside_drive, path_not_found, link_loop };

// "not mounted", "invalid name", "outside drive", "path not found",
// "symlink loop" (empty for none).
std::string_view describe(ResolveFailure failure);

// A DOS path located on its drive, as it looked while it was resolved.
// Operations open `relative` again beneath the drive's root descriptor,
// so whatever changed since can never lead them outside the drive.
struct Resolved {
    std::filesystem::path host; // the root joined with `relative`; empty on failure
    ResolveFailure failure = ResolveFailure::none;
    char drive = 0;           // 'A'..'Z'
    std::string relative;     // host names joined by "/", empty for the root

    bool ok() const { return failure == ResolveFailure::none; }
    std::string parent() const; // `relative` without its last name
    std::string leaf() const;   // its last name, empty for the root
};

// Files this process writes by ways other than its drives (its trace, its
// recording): no drive of this process ever opens them.
void refuse_in_every_drive(dev_t device, ino_t inode);

// A write-protected drive opens its files for reading only and refuses
// to create files or directories, as a write-protected floppy does.
enum class Protection { writable, write_protected };

class Drives {
public:
    Drives() = default;
    Drives(const Drives&) = delete;
    Drives& operator=(const Drives&) = delete;

    // Letters are case-insensitive; anything but A..Z throws
    // std::invalid_argument. The directory is opened here and used by
    // its descriptor from then on; one that cannot be opened, or whose
    // place the host cannot name, throws std::system_error. Mounting a
    // letter again replaces it.
    void mount(char letter, const std::filesystem::path& host_dir, Protection protection = Protection::writable);

    // The mounted directory, or nullptr when the letter is not mounted.
    const std::filesystem::path* root(char letter) const;
    // Its open descriptor, or -1.
    int root_descriptor(char letter) const;
    bool write_protected(char letter) const;

    // "\" and "/" separate; no drive letter means A:; the current
    // directory of every drive is its root. Trailing dots and blanks of a
    // name are dropped, as DOS stores it. Existing components are matched
    // case-insensitively by listing their directory, new ones keep the
    // spelling given. ".." above the root fails with path_not_found, as
    // DOS's "path not found". A symlink is followed only
    // when it is relative and leads to a place inside the drive; one
    // leading outside fails with outside_drive, one of a loop of links with
    // link_loop; one leading nowhere names a missing file. A successful
    // result is always the mounted directory or a path inside it.
    Resolved resolve(std::string_view dos_path) const;

    // Files that this run writes by other ways (its trace, its recording):
    // no drive ever opens them, so the program cannot read or replace them.
    void refuse(dev_t device, ino_t inode) { refused_.insert({device, inode}); }
    // This one's and every drive's.
    bool refused(dev_t device, ino_t inode) const;

    // Opens `relative` beneath the drive's root (see open_beneath), never
    // outside it; -1 with errno EBADF for a drive not mounted.
    int open(char letter, std::string_view relative, int flags, mode_t mode = 0) const;

    // For tests: the walk every open on these drives uses.
    void use_walk(Walk walk) { walk_ = walk; }

private:
    struct Drive {
        std::filesystem::path root;
        UniqueFd descriptor;
        Protection protection = Protection::writable;
    };

    const Drive* drive(char letter) const;

    std::array<std::optional<Drive>, 26> drives_;
    std::set<std::pair<dev_t, ino_t>> refused_;
    Walk walk_ = Walk::automatic;
};

enum class AccessMode { read_only = 0, write_only = 1, read_write = 2 };

class FileServices {
public:
    // The drives must outlive this object.
    explicit FileServices(const Drives& drives);
    ~FileServices(); // closes every handle still open
    FileServices(const FileServices&) = delete;
    FileServices& operator=(const FileServices&) = delete;

    // Handles are 5 and up (0..4 are DOS's standard handles); -1 on failure.
    int open_existing(std::string_view dos_path, AccessMode mode);
    // The new file is written under a temporary name beside its own and
    // takes its name when closed: whole, since neither a write to it came
    // up short nor any read failed meanwhile; otherwise close removes it,
    // and an earlier file of that name stays as it was.
    int create(std::string_view dos_path);
    long long read(int handle, void* buffer, std::size_t count);
    long long write(int handle, const void* buffer, std::size_t count);
    int close(int handle);
    int make_directory(std::string_view dos_path);

    // As read, with the same result and trace line, for a caller that
    // passes the bytes on to write before it looks at them. Once such a
    // read and a write of all its bytes to a file made by create() have
    // paired up, the following chunks move inside the kernel
    // (copy_file_range), running ahead of the caller; their bytes reach
    // the buffer only when a call other than that write comes, or settle().
    long long read_to_pass_on(int handle, void* buffer, std::size_t count);
    // Delivers into the buffer whatever read_to_pass_on still owes it and
    // takes back from the target what ran ahead of the caller's writes.
    void settle();

    // Fault injection: writes stop short once this many bytes have been
    // written in total (counted from this call on), as on a full disk.
    void set_write_limit(std::optional<std::uint64_t> bytes);
    // Makes the next read fail.
    void fail_next_read();

    // One line per operation, e.g. "open A:INST1.IMG -> /disk/inst1.img = 5".
    void set_trace(std::function<void(const std::string&)> trace);

private:
    struct OpenFile {
        int fd;
        dev_t device;
        ino_t inode;
        bool created = false; // by create(): every byte in it was written here
        // A file made by create() is written under a temporary name in
        // `directory` and renamed to `name` when it is closed whole.
        int directory = -1;
        std::string temporary;
        std::string name;
        bool incomplete = false; // a write came up short, or a read failed
    };

    // A read of read_to_pass_on, kept until the next call to see whether
    // a write of the same bytes follows.
    struct PassOn {
        int from;
        void* buffer;
        std::size_t count;
    };
    // A chunk of the source the buffer still lacks.
    struct Owed {
        off_t offset;
        std::size_t size;
    };
    // A copy from one handle to another that runs in the kernel: the
    // target holds the source's bytes up to `ahead` (at `ahead + shift`),
    // of which the caller has read those before `read_at` and written
    // those before `written`. The descriptors' own offsets are set from
    // these when the copy finishes.
    struct KernelCopy {
        PassOn chunk;
        int to;
        off_t ahead;
        off_t shift;
        off_t read_at;
        off_t written;
        std::size_t unwritten = 0; // read, but not yet written by the caller
        std::vector<Owed> owed;    // oldest first, each larger than the next
    };

    long long read_chunk(int handle, void* buffer, std::size_t count);
    long long write_chunk(int handle, const void* buffer, std::size_t count);
    long long read_in_kernel(KernelCopy& copy);
    void start_kernel_copy(const PassOn& read, int to);
    void finish(bool deliver);
    // The copy feeding every file being made has failed: none of them is
    // whole.
    void abandon_files_being_made();
    int add_handle(int fd, dev_t device, ino_t inode, bool created = false);
    const OpenFile* find(int handle) const;
    std::optional<int> handle_of_file(dev_t device, ino_t inode) const;
    void log(const std::string& line) const;

    const Drives& drives_;
    std::map<int, OpenFile> files_;
    std::optional<std::uint64_t> write_limit_;
    std::uint64_t written_since_limit_ = 0;
    bool fail_next_read_ = false;
    std::function<void(const std::string&)> trace_;
    std::optional<PassOn> pass_on_;
    std::optional<KernelCopy> kernel_copy_;
    std::set<std::pair<dev_t, dev_t>> no_kernel_copy_; // device pairs where copy_file_range failed
};

} // namespace pc::dos
