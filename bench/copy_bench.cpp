// The installer's file copy against dd and cp on one big file.
//
//   copy_bench [DIR] [MiB]
//
// Makes a file of MiB mebibytes (1024 unless told) in a scratch directory
// under DIR (the system's temporary directory unless told), warms the page
// cache with it, then copies it with each method in turn, one warm-up
// round and three timed ones: copy_file() of the installer on a machine
// whose A: holds the file and whose C: is an empty directory beside it,
// `dd bs=64000` and `cp`.  The median of each method is compared.  Source and target share a
// filesystem, so cp copies in the kernel, and so does the installer once
// its first 64,000-byte chunk has gone through the buffer; dd moves every
// byte through its buffer.  Exit status 1 when a copy fails or differs
// from the source.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "install/install_state.h"
#include "pc/console.h"
#include "pc/display.h"
#include "pc/dos/dos_files.h"
#include "pc/machine.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int rounds = 3;
constexpr std::size_t fill_block = 64 * 1024;
constexpr std::uintmax_t mebibyte = 1024 * 1024;
constexpr const char* file_name = "BIG.DAT";

[[noreturn]] void fail_errno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// The scratch files, as plain strings, so that a signal handler can remove
// them with unlink() and rmdir() alone.
struct ScratchNames {
    std::array<char, 4096> source{};
    std::array<char, 4096> target{};
    std::array<char, 4096> source_dir{};
    std::array<char, 4096> target_dir{};
    std::array<char, 4096> root{};
};
ScratchNames scratch_names;

void remove_scratch_files() noexcept
{
    ::unlink(scratch_names.source.data());
    ::unlink(scratch_names.target.data());
    ::rmdir(scratch_names.source_dir.data());
    ::rmdir(scratch_names.target_dir.data());
    ::rmdir(scratch_names.root.data());
}

extern "C" void on_signal(int signal_number)
{
    remove_scratch_files();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void remember(std::array<char, 4096>& slot, const fs::path& path)
{
    const std::string& text = path.native();
    if (text.size() >= slot.size()) throw std::runtime_error("path too long: " + text);
    std::memcpy(slot.data(), text.c_str(), text.size() + 1);
}

// The scratch directory: made on construction, gone with everything in it
// on destruction, whether the run succeeded or not.
class Scratch {
public:
    explicit Scratch(const fs::path& parent)
        : root_(parent / ("copy-bench-" + std::to_string(::getpid())))
    {
        fs::create_directory(root_); // fails when it exists: never reuse someone's files
        remember(scratch_names.root, root_);
        remember(scratch_names.source_dir, source_dir());
        remember(scratch_names.target_dir, target_dir());
        remember(scratch_names.source, source());
        remember(scratch_names.target, target());
        fs::create_directory(source_dir());
        fs::create_directory(target_dir());
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal_number, on_signal);
    }
    ~Scratch()
    {
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal_number, SIG_DFL);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    fs::path source_dir() const { return root_ / "disk"; }
    fs::path target_dir() const { return root_ / "target"; }
    fs::path source() const { return source_dir() / file_name; }
    fs::path target() const { return target_dir() / file_name; }

private:
    fs::path root_;
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void write_all(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail_errno("write");
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

// A full buffer unless the file ends first; 0 at its end.
std::size_t read_full(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, bytes + total, size - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_errno("read");
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

// xorshift64 words: no runs of zeros for a filesystem to leave sparse or
// compress away, and no short period for a cache to exploit.
void make_source(const fs::path& path, std::uintmax_t bytes)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) fail_errno("create " + path.string());
    std::vector<std::uint64_t> block(fill_block / sizeof(std::uint64_t));
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uintmax_t left = bytes; left > 0;) {
        for (std::uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const std::size_t size = static_cast<std::size_t>(std::min<std::uintmax_t>(left, fill_block));
        write_all(fd.get(), block.data(), size);
        left -= size;
    }
    if (::fsync(fd.get()) != 0) fail_errno("fsync " + path.string());
}

void read_through(const fs::path& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail_errno("open " + path.string());
    std::vector<char> buffer(1 << 20);
    while (read_full(fd.get(), buffer.data(), buffer.size()) > 0) {
    }
}

bool same_bytes(const fs::path& a, const fs::path& b)
{
    Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
    if (fa.get() < 0 || fb.get() < 0) return false;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    for (;;) {
        const std::size_t na = read_full(fa.get(), ba.data(), ba.size());
        const std::size_t nb = read_full(fb.get(), bb.data(), bb.size());
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
        if (na == 0) return true;
    }
}

// Waits for the command; true when it exited with status 0.
bool run_command(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "copy_bench: cannot run %s: %s\n", argv[0], std::strerror(error));
        return false;
    }
    int status;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) fail_errno("waitpid");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::fprintf(stderr, "copy_bench: %s failed (status %d)\n", argv[0], status);
    return false;
}

// The installer on a machine with nothing to show: A: holds the source,
// C: is the empty target directory.
class InstallerCopy {
public:
    InstallerCopy(const fs::path& disk, const fs::path& target)
        : output_(std::tmpfile(), &std::fclose), input_(std::tmpfile(), &std::fclose)
    {
        if (!output_ || !input_) fail_errno("tmpfile");
        machine_ = std::make_unique<pc::Machine>(pc::Console(fileno(input_.get()), output_.get(), "install"),
                                                 pc::make_null_display());
        auto drives = std::make_unique<pc::dos::Drives>();
        drives->mount('A', disk, pc::dos::Protection::write_protected);
        drives->mount('C', target);
        machine_->set_drives(std::move(drives), "A:\\INSTALL.EXE");
        pc::set_machine(machine_.get());
    }
    ~InstallerCopy() { pc::set_machine(nullptr); }
    InstallerCopy(const InstallerCopy&) = delete;
    InstallerCopy& operator=(const InstallerCopy&) = delete;

    // Everything copy_file expects, as the copy screen leaves it.
    void prepare()
    {
        reset_install_state();
        std::strcpy(source_drive, "A:");
        std::strcpy(install_path, "C:\\");
        buffer_.assign(copy_buffer_size, 0);
        copy_buffer = buffer_.data();
        machine_->set_video_mode(pc::graphics_mode);
    }

    std::int16_t copy() { return copy_file(file_name); }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> output_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> input_;
    std::unique_ptr<pc::Machine> machine_;
    std::vector<std::uint8_t> buffer_;
};

struct Method {
    const char* name;
    std::vector<double> seconds;
};

enum { installer_method, dd_method, cp_method, method_count };

std::string cpu_model()
{
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("model name", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) break;
        std::size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return "unknown";
}

std::string filesystem_type(const fs::path& dir)
{
    struct statfs info;
    if (::statfs(dir.c_str(), &info) != 0) return "unknown";
    struct Known {
        unsigned long magic;
        const char* name;
    };
    static constexpr Known known[] = {
        {0xEF53, "ext2/3/4"}, {0x58465342, "xfs"},   {0x9123683E, "btrfs"},     {0x01021994, "tmpfs"},
        {0x794C7630, "overlay"}, {0x2FC12FC1, "zfs"}, {0xF2F52010, "f2fs"},     {0x6969, "nfs"},
        {0xFF534D42, "cifs"},  {0x65735546, "fuse"}, {0x5346544E, "ntfs"},      {0x4D44, "vfat"},
    };
    const auto magic = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
    for (const Known& entry : known)
        if (entry.magic == magic) return entry.name;
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", magic);
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::optional<std::uintmax_t> parse_mebibytes(std::string_view text)
{
    std::uintmax_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

// Nothing dirty left over from one copy to slow down the next.
void settle(const fs::path& dir)
{
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::syncfs(fd.get());
}

int run(const fs::path& parent, std::uintmax_t mib)
{
    const std::uintmax_t bytes = mib * mebibyte;
    struct statvfs space;
    if (::statvfs(parent.c_str(), &space) == 0) {
        const std::uintmax_t free_bytes = std::uintmax_t{space.f_bavail} * space.f_frsize;
        if (free_bytes < 2 * bytes + 64 * mebibyte) {
            std::fprintf(stderr, "copy_bench: %s has %ju MiB free, %ju needed\n", parent.c_str(),
                         free_bytes / mebibyte, (2 * bytes) / mebibyte + 64);
            return 1;
        }
    }

    Scratch scratch(parent);
    std::printf("making %ju MiB in %s ...\n", mib, scratch.source().c_str());
    std::fflush(stdout);
    make_source(scratch.source(), bytes);
    read_through(scratch.source());

    InstallerCopy installer(scratch.source_dir(), scratch.target_dir());
    const std::string source = scratch.source().string();
    const std::string target = scratch.target().string();
    const std::vector<std::string> dd = {"dd", "if=" + source, "of=" + target, "bs=64000", "status=none"};
    const std::vector<std::string> cp = {"cp", source, target};

    std::array<Method, method_count> methods = {{
        {"install copy_file", {}},
        {"dd bs=64000", {}},
        {"cp", {}},
    }};
    bool all_good = true;
    // Round -1 is a warm-up, untimed: the first copies into memory the
    // system has not handed out before run far slower than later ones
    // (by a factor of two and more on a virtual machine).  It is also where
    // every method's copy is compared byte for byte with the source.
    for (int round = -1; round < rounds; ++round) {
        const bool warm_up = round < 0;
        // Each round starts with a different method, so that none always
        // runs straight after the same other one.
        for (int step = 0; step < method_count; ++step) {
            const int m = (round + 1 + step) % method_count;
            std::error_code ignored;
            fs::remove(scratch.target(), ignored);
            settle(scratch.target_dir());
            if (m == installer_method) installer.prepare();

            const auto start = std::chrono::steady_clock::now();
            bool ok;
            if (m == installer_method) {
                const std::int16_t result = installer.copy();
                ok = result == result_done;
                if (!ok) std::fprintf(stderr, "copy_bench: copy_file returned %d\n", result);
            } else {
                ok = run_command(m == dd_method ? dd : cp);
            }
            const auto stop = std::chrono::steady_clock::now();

            std::error_code size_error;
            const std::uintmax_t copied = fs::file_size(scratch.target(), size_error);
            if (ok && (size_error || copied != bytes)) {
                std::fprintf(stderr, "copy_bench: %s left %ju bytes of %ju\n", methods[m].name,
                             size_error ? 0 : copied, bytes);
                ok = false;
            }
            if (ok && warm_up && !same_bytes(scratch.source(), scratch.target())) {
                std::fprintf(stderr, "copy_bench: %s: the copy differs from the source\n", methods[m].name);
                ok = false;
            }
            all_good = all_good && ok;
            if (!warm_up) methods[m].seconds.push_back(std::chrono::duration<double>(stop - start).count());
        }
    }
    std::error_code ignored;
    fs::remove(scratch.target(), ignored);

    struct utsname host;
    const bool have_host = ::uname(&host) == 0;
    std::printf("\nmachine: %ld CPUs, %s; %s on %s%s%s\n", ::sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str(),
                filesystem_type(scratch.target_dir()).c_str(), parent.c_str(), have_host ? ", Linux " : "",
                have_host ? host.release : "");
    std::printf("file: %ju MiB, median of %d rounds after a warm-up round\n\n", mib, rounds);

    double median_seconds[method_count];
    for (int m = 0; m < method_count; ++m) median_seconds[m] = median(methods[m].seconds);
    auto speed = [&](int m) { return static_cast<double>(mib) / median_seconds[m]; };

    std::printf("%-18s %9s %9s %9s %9s   %s\n", "method", "seconds", "MiB/s", "vs dd", "vs cp", "all rounds (s)");
    for (int m = 0; m < method_count; ++m) {
        std::printf("%-18s %9.3f %9.0f %9.2f %9.2f  ", methods[m].name, median_seconds[m], speed(m),
                    speed(m) / speed(dd_method), speed(m) / speed(cp_method));
        for (double s : methods[m].seconds) std::printf(" %.3f", s);
        std::printf("\n");
    }
    std::printf("\nmedian speed ratios: installer/dd %.3f, installer/cp %.3f, dd/cp %.3f\n",
                speed(installer_method) / speed(dd_method), speed(installer_method) / speed(cp_method),
                speed(dd_method) / speed(cp_method));
    // The fastest round of each as well: on a shared machine a neighbour's
    // burst lands on one round or another, never makes one faster.
    auto best = [&](int m) {
        return *std::min_element(methods[m].seconds.begin(), methods[m].seconds.end());
    };
    std::printf("best-round ratios: installer/dd %.3f, installer/cp %.3f, dd/cp %.3f\n",
                best(dd_method) / best(installer_method), best(cp_method) / best(installer_method),
                best(cp_method) / best(dd_method));
    const double shortfall = 1.0 - speed(installer_method) / speed(cp_method);
    std::printf("installer within 10%% of cp (medians): %s\n", shortfall <= 0.10 ? "yes" : "no");
    if (!all_good) std::printf("SOME COPIES FAILED\n");
    return all_good ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3) {
        std::fprintf(stderr, "usage: copy_bench [DIR] [MiB]\n");
        return 2;
    }
    try {
        const fs::path parent = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
        std::uintmax_t mib = 1024;
        if (argc > 2) {
            const auto parsed = parse_mebibytes(argv[2]);
            if (!parsed) {
                std::fprintf(stderr, "copy_bench: size must be a whole number of MiB above 0, not %s\n", argv[2]);
                return 2;
            }
            mib = *parsed;
        }
        return run(parent, mib);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "copy_bench: %s\n", error.what());
        return 1;
    }
}
