#include "pc/startup/output_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "pc/dos/dos_files.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity(const fs::path& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

// The directory A: is mounted from, as the start-up mounts it.
fs::path drive_a(const PlatformOptions& options)
{
    if (options.source_directory) return *options.source_directory;
    std::error_code no_exe;
    fs::path own = fs::read_symlink("/proc/self/exe", no_exe).parent_path();
    return no_exe ? fs::current_path(no_exe) : own;
}

// Whether `path`, existing or not, lies in the directory `root` or below
// it: some directory on the way from the path up to / is root itself,
// whatever names or links lead there.
bool lies_in(const fs::path& path, const Identity& root)
{
    std::error_code error;
    fs::path at = fs::absolute(path, error);
    if (error) return false;
    // A name that does not exist yet lies where its directory does.
    while (!identity(at) && at.has_relative_path()) at = at.parent_path();
    at = fs::canonical(at, error);
    if (error) return false;
    for (;;) {
        if (identity(at) == root) return true;
        if (!at.has_relative_path()) return false;
        at = at.parent_path();
    }
}

struct Output {
    const char* option;
    const std::optional<std::string>* path;
    bool file; // a file to be written, rather than a directory of frames
};

} // namespace

std::string check_outputs(const PlatformOptions& options, bool with_drives)
{
    const Output outputs[] = {
        {"--trace", &options.trace_file, true},
        {"--record", &options.record_file, true},
        {"--frames", &options.frames_directory, false},
    };
    const std::optional<Identity> script = options.input_script ? identity(*options.input_script) : std::nullopt;
    const std::optional<Identity> disk = with_drives ? identity(drive_a(options)) : std::nullopt;
    std::vector<std::pair<const char*, fs::path>> seen;
    for (const Output& output : outputs) {
        if (!*output.path) continue;
        const std::string& path = **output.path;
        const std::string named = std::string(output.option) + "=" + path;
        const std::optional<Identity> existing = identity(path);
        if (existing && existing == script) return named + " is the input script";
        std::error_code error;
        const fs::path where = fs::weakly_canonical(fs::absolute(path), error);
        for (const auto& [option, other] : seen)
            if ((existing && existing == identity(other)) || where == other)
                return named + " is the same file as " + option;
        if (disk && lies_in(path, *disk)) return named + " lies on drive A:, the installation disk";
        seen.emplace_back(output.option, where);
    }
    // Made here, without cutting anything short, so that their identities
    // are known before a drive is mounted.
    for (const Output& output : outputs) {
        if (!output.file || !*output.path) continue;
        const int fd = ::open((*output.path)->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0) dos::refuse_in_every_drive(st.st_dev, st.st_ino);
        if (fd >= 0) ::close(fd);
    }
    return {};
}

} // namespace pc
