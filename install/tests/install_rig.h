// An installation in a box for the installer's tests: a disk directory
// with small pictures, a target directory, scripted keys and mouse, and a
// machine without display that writes its text and trace to files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "install/install_state.h"
#include "pc/dos/dos_files.h"
#include "pc/input/scripted_input.h"
#include "pc/machine.h"
#include "pc/testing/run_process.h"

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& file) { return pc::testing::read_whole_file(file); }

// Script lines that erase the default path, C:\ZED3D\, on the path screen.
inline std::string erase_default_path()
{
    std::string lines;
    for (int i = 0; i < 9; ++i) lines += "key backspace\n";
    return lines;
}

inline void write_file(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Bytes that differ from one position to the next, so that a chunk copied
// to the wrong place shows.
inline std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// The toggle rectangles of the options picture, drawn as closed outlines
// in colour 7 around an inside of colour 1.
inline std::string options_picture()
{
    std::string image(image_file_bytes, '\x01');
    auto put = [&](int x, int y, char colour) { image[4 + static_cast<std::size_t>(y * 320 + x)] = colour; };
    for (int t = 0; t < 4; ++t) {
        const HotSpot& box = options_hotspots[t];
        for (int x = box.x1; x <= box.x2; ++x) put(x, box.y1, 7), put(x, box.y2, 7);
        for (int y = box.y1; y <= box.y2; ++y) put(box.x1, y, 7), put(box.x2, y, 7);
    }
    return image;
}

class InstallRig {
public:
    InstallRig()
    {
        static int count = 0;
        root_ = fs::temp_directory_path() / ("install-test-" + std::to_string(getpid()) + "-" + std::to_string(++count));
        fs::remove_all(root_);
        fs::create_directories(disk());
        fs::create_directories(target());
        write_file(disk() / "INST1.IMG", options_picture());
        write_file(disk() / "INST2.IMG", std::string(image_file_bytes, '\x02'));
        write_file(disk() / "INST2A.IMG", std::string(image_file_bytes, '\x03'));
        std::string palette(768, '\0');
        for (int i = 0; i < 768; ++i) palette[static_cast<std::size_t>(i)] = static_cast<char>(i % 64);
        write_file(disk() / "INST.PAL", palette);
        write_file(disk() / "READ.ME", "Read me.\r\n");
        for (const ArchiveEntry& entry : archive_table) write_file(disk() / entry.archive, pattern(100));
    }
    ~InstallRig()
    {
        pc::set_machine(nullptr);
        machine_.reset();
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        for (auto& entry : fs::recursive_directory_iterator(root_))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }

    fs::path disk() const { return root_ / "disk"; }
    fs::path target() const { return root_ / "target"; }
    fs::path root() const { return root_; }

    // The machine the installer runs on, with the script as its keys and
    // mouse.  Further drives may be mounted before the first call.
    pc::Machine& machine(const std::string& script)
    {
        output_ = tmp();
        errors_ = tmp();
        trace_file_ = std::tmpfile(); // the trace owns it
        const int input = fileno(tmp());
        machine_ = std::make_unique<pc::Machine>(pc::Console(input, output_, "install"), pc::make_null_display());
        auto parsed = pc::input::parse_input_script(script);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        machine_->set_input(std::make_unique<pc::input::ScriptedInput>(std::move(parsed.events), errors_));
        machine_->set_trace(std::make_unique<pc::Trace>(trace_file_));
        auto drives = std::make_unique<pc::dos::Drives>();
        drives->mount('A', disk(), pc::dos::Protection::write_protected);
        drives->mount('C', target());
        for (const auto& [letter, directory] : mounts) drives->mount(letter, directory);
        machine_->set_drives(std::move(drives), "A:\\INSTALL.EXE");
        pc::set_machine(machine_.get());
        return *machine_;
    }

    // The installer from start to end.
    int run(const std::string& script)
    {
        machine(script);
        return run_installer();
    }

    // A screen on its own: state as at start, mode 19, the buffer ready.
    void prepare_screen(const std::string& script)
    {
        machine(script);
        reset_install_state();
        std::strcpy(source_drive, "A:");
        buffer_.assign(copy_buffer_size, 0);
        copy_buffer = buffer_.data();
        machine_->set_video_mode(19);
    }

    std::string output() { return contents(output_); }
    std::string errors() { return contents(errors_); }
    std::string trace() { return contents(trace_file_); }
    const pc::Screen& screen() { return machine_->screen(); }

    std::vector<std::pair<char, fs::path>> mounts;

private:
    std::FILE* tmp()
    {
        files_.emplace_back(std::tmpfile(), &std::fclose);
        return files_.back().get();
    }
    static std::string contents(std::FILE* file)
    {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }

    fs::path root_;
    std::vector<std::unique_ptr<std::FILE, int (*)(std::FILE*)>> files_;
    std::FILE* output_ = nullptr;
    std::FILE* errors_ = nullptr;
    std::FILE* trace_file_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::unique_ptr<pc::Machine> machine_;
};
