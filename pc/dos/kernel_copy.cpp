// The installer's copy loop inside the kernel: FileServices' pairing of
// read_to_pass_on with a write of the same bytes.
//
// Why the results are those of read and write: a chunk's read gives
// min(count, bytes left in the source), and that is what it reports here,
// since the kernel has copied the source into the target up to the chunk's
// end, or up to the source's end when copy_file_range reports 0 there and
// the size confirms it. The write of those bytes then reports all of them,
// as a write that fits does. Whatever goes wrong (a full disk, a device
// pair the kernel cannot copy between, anything else) cuts the target back
// to what the caller has written and sends that chunk and every later one
// through read and write, so a short write comes out exactly as before.
#include "pc/dos/dos_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pc::dos {

namespace {

constexpr off_t mebibyte = off_t{1} << 20;
// How far the kernel runs ahead of the caller's chunks. Spans end on
// MiB boundaries: copies ending inside a page cost far more.
constexpr off_t span = 8 * mebibyte;

off_t round_up(off_t offset, off_t unit)
{
    return (offset + unit - 1) / unit * unit;
}

// With a file size limit, a write stops short at the limit where running
// ahead would meet it (and SIGXFSZ) chunks earlier.
bool file_size_unlimited()
{
    rlimit limit;
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

} // namespace

void FileServices::start_kernel_copy(const PassOn& read, int to)
{
    const OpenFile* source = find(read.from);
    const OpenFile* target = find(to);
    if (!source || !target || !target->created || write_limit_ || fail_next_read_) return;
    if (source->device == target->device && source->inode == target->inode) return;
    if (no_kernel_copy_.count({source->device, target->device}) != 0 || !file_size_unlimited()) return;
    struct stat from, into;
    if (::fstat(source->fd, &from) != 0 || ::fstat(target->fd, &into) != 0) return;
    if (!S_ISREG(from.st_mode) || !S_ISREG(into.st_mode)) return;
    const off_t read_at = ::lseek(source->fd, 0, SEEK_CUR);
    const off_t write_at = ::lseek(target->fd, 0, SEEK_CUR);
    // Only at the target's end can what runs ahead be cut back exactly.
    if (read_at < 0 || write_at != into.st_size) return;
    kernel_copy_ = KernelCopy{read, to, read_at, write_at - read_at, read_at, write_at, 0, {}};
}

long long FileServices::read_in_kernel(KernelCopy& copy)
{
    const OpenFile* source = find(copy.chunk.from);
    const OpenFile* target = find(copy.to);
    const off_t at = copy.read_at;
    const off_t wanted = at + static_cast<off_t>(copy.chunk.count);
    bool failed = !source || !target;
    while (!failed && copy.ahead < wanted) {
        off_t in = copy.ahead, out = copy.ahead + copy.shift;
        const off_t end = round_up(wanted, mebibyte) + span - mebibyte;
        const ssize_t moved =
            ::copy_file_range(source->fd, &in, target->fd, &out, static_cast<std::size_t>(end - copy.ahead), 0);
        if (moved > 0) {
            copy.ahead += moved;
            continue;
        }
        if (moved < 0 && errno == EINTR) continue;
        struct stat st;
        if (moved == 0 && ::fstat(source->fd, &st) == 0 && st.st_size <= copy.ahead) break; // the source's end
        failed = true;
    }
    if (failed) {
        if (source && target) no_kernel_copy_.insert({source->device, target->device});
        finish(true);
        return -1;
    }
    const auto got = static_cast<std::size_t>(std::min(wanted, copy.ahead) - at);
    copy.read_at = at + static_cast<off_t>(got);
    // The buffer ends as the last reads leave it: each covers the ones
    // before it as far as it reaches.
    while (!copy.owed.empty() && copy.owed.back().size <= got) copy.owed.pop_back();
    if (got > 0) copy.owed.push_back({at, got});
    copy.unwritten = got;
    return static_cast<long long>(got);
}

void FileServices::finish(bool deliver)
{
    if (!kernel_copy_) return;
    const KernelCopy copy = std::move(*kernel_copy_);
    kernel_copy_.reset();
    const OpenFile* source = find(copy.chunk.from);
    const OpenFile* target = find(copy.to);
    if (!source || !target) return;
    ::lseek(source->fd, copy.read_at, SEEK_SET);
    ::lseek(target->fd, copy.written, SEEK_SET);
    if (copy.ahead + copy.shift > copy.written) {
        while (::ftruncate(target->fd, copy.written) != 0 && errno == EINTR) {
        }
    }
    if (!deliver) return;
    auto* bytes = static_cast<char*>(copy.chunk.buffer);
    for (const Owed& chunk : copy.owed) {
        std::size_t done = 0;
        while (done < chunk.size) {
            const ssize_t got = ::pread(source->fd, bytes + done, chunk.size - done, chunk.offset + static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
    }
}

} // namespace pc::dos
