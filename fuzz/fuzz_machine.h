// A machine for the fuzzers that run installer code: no display, drive A:
// (and C:) on temporary directories, keys and mouse from a script, the
// installer's state as at the start of a screen.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "install/install_state.h"
#include "pc/dos/dos_files.h"
#include "pc/input/scripted_input.h"
#include "pc/machine.h"

namespace fuzz {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed at exit.
inline fs::path make_temp_directory(const char* name)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    static std::vector<fs::path> made;
    if (made.empty())
        std::atexit([] {
            std::error_code ignored;
            for (const fs::path& dir : made) fs::remove_all(dir, ignored);
        });
    made.emplace_back(pattern);
    return fs::weakly_canonical(pattern);
}

inline void write_file(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    FUZZ_CHECK(out.good());
}

inline std::FILE* null_output()
{
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    FUZZ_CHECK(nowhere != nullptr);
    return nowhere;
}

// Like the null display, but a tone takes no time: the path screen beeps at
// a short path, and a fuzzer must not sleep through its beeps.
class QuietDisplay : public pc::Display {
public:
    void tone(int, double) override {}
};

class FuzzMachine {
public:
    // Drive A: on a new temporary directory, C: on another.
    explicit FuzzMachine(const char* name)
        : disk_(make_temp_directory((std::string(name) + "-disk").c_str())),
          target_(make_temp_directory((std::string(name) + "-target").c_str()))
    {
        const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        FUZZ_CHECK(input >= 0);
        machine_ = std::make_unique<pc::Machine>(pc::Console(input, null_output(), "install"),
                                                 std::make_unique<QuietDisplay>());
        auto drives = std::make_unique<pc::dos::Drives>();
        drives->mount('A', disk_, pc::dos::Protection::write_protected);
        drives->mount('C', target_);
        machine_->set_drives(std::move(drives), "A:\\INSTALL.EXE");
        pc::set_machine(machine_.get());
        buffer_.resize(copy_buffer_size);
    }

    const fs::path& disk() const { return disk_; }
    pc::Machine& machine() { return *machine_; }

    // State as the installer has it when a screen starts: mode 19 with the
    // default palette, a blank screen, a copy buffer of known bytes.
    void prepare_screen(std::vector<pc::input::ScriptEvent> events = {})
    {
        reset_install_state();
        std::strcpy(source_drive, "A:");
        std::fill(buffer_.begin(), buffer_.end(), 0xA5);
        copy_buffer = buffer_.data();
        machine_->set_input(std::make_unique<pc::input::ScriptedInput>(std::move(events), null_output()));
        machine_->set_video_mode(pc::graphics_mode);
    }

private:
    fs::path disk_;
    fs::path target_;
    std::unique_ptr<pc::Machine> machine_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace fuzz
