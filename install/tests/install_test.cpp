// The installer from start to end: start-up checks, the report, and the
// copy phase's tree.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include "install_rig.h"

namespace {

const std::string choose_all_and_continue = "click 60 75\nclick 60 100\nclick 60 128\nkey enter\nkey enter\n";

// The path must be given as the installer prints it, ending in a backslash. The code is the number
// inside the text; the exit status of a reported error is 1 whatever the code.
std::string report(int code, const std::string& path)
{
    return "Error " + std::to_string(code) + " during install.\nInstall Drive: A:\nInstall Path : " + path + "\n";
}

TEST(Installer, InstallsTheChosenArchivesIntoTheirDirectories)
{
    InstallRig rig;
    // The sizes sit on the edges of the copy loop: nothing at all, exactly one chunk, one chunk
    // and a single byte, exactly two chunks.
    const std::size_t sizes[] = {0, 64000, 64001, 128000};
    for (int a = 0; a < 4; ++a) write_file(rig.disk() / archive_table[a].archive, pattern(sizes[a]));
    EXPECT_EQ(rig.run(choose_all_and_continue + "key 32\n"), 0);
    EXPECT_EQ(rig.output(), "");
    // The first toggle starts set as 0x8000, and the three clicks add the other three bits.
    EXPECT_EQ(option_flags, 0xF000);
    const fs::path base = rig.target() / "ZED3D";
    EXPECT_EQ(read_file(base / "READ.ME"), "Read me.\r\n");
    for (int a = 0; a < 4; ++a) {
        const fs::path copied = base / archive_table[a].directory / archive_table[a].archive;
        ASSERT_TRUE(fs::exists(copied)) << copied;
        EXPECT_EQ(read_file(copied), pattern(sizes[a])) << copied;
    }
    // One read and one write per chunk of 64,000 bytes.
    std::istringstream trace(rig.trace());
    int full_chunks = 0;
    // A line counts only if 64000 bytes were asked for and 64000 came back, so the empty file and
    // the one-byte rest of the second add nothing.
    for (std::string line; std::getline(trace, line);)
        full_chunks += line.starts_with("read ") && line.ends_with(" 64000 = 64000");
    EXPECT_EQ(full_chunks, 1 + 1 + 2) << "64,000, 64,001 and 128,000 bytes";
    EXPECT_EQ(rig.errors(), "");
}

TEST(Installer, DrawsTheProgressLinesWhereTheyBelong)
{
    InstallRig rig;
    // Only the third archive: its lines stand at y = 68 and 78.
    rig.run("click 60 50\nclick 60 100\nkey enter\nkey enter\nkey 32\n");
    const pc::Screen& screen = rig.screen();
    auto row_has_text = [&](int y) {
        for (int x = 0; x < 320; ++x)
            if (screen.pixel(x, y) == 15) return true;
        return false;
    };
    for (int y : {44, 54, 68, 78, 180, 190}) EXPECT_TRUE(row_has_text(y) || row_has_text(y - 1)) << y;
    // Lines are handed out by archive copied, not by table position: the next archive would start
    // 24 rows lower, at 92, so with one archive these rows stay empty.
    for (int y : {92, 102, 116}) EXPECT_FALSE(row_has_text(y)) << y;
    EXPECT_TRUE(fs::exists(rig.target() / "ZED3D" / "DEMOSRC" / "ZEDDEMSR.ZIP"));
    EXPECT_FALSE(fs::exists(rig.target() / "ZED3D" / "DEMO"));
}

TEST(Installer, QuittingPrintsNothing)
{
    for (const char* script : {"key esc\n", "key enter\nkey esc\n", "click 220 180\n"}) {
        InstallRig rig;
        EXPECT_EQ(rig.run(script), 0) << script;
        EXPECT_EQ(rig.output(), "") << script;
        EXPECT_FALSE(fs::exists(rig.target() / "ZED3D")) << script;
        EXPECT_FALSE(pc::machine().in_graphics());
    }
}

TEST(Installer, ReportsAMissingPicture)
{
    // Each script goes just far enough to reach the screen that loads the picture. The default
    // path is reported even when the path screen was never opened.
    const struct {
        const char* picture;
        const char* script;
        int code;
    } cases[] = {
        {"INST1.IMG", "", 1},
        {"INST2.IMG", "key enter\n", 1},
        {"INST2A.IMG", "key enter\nkey enter\n", 1},
    };
    for (const auto& c : cases) {
        InstallRig rig;
        fs::remove(rig.disk() / c.picture);
        EXPECT_EQ(rig.run(c.script), 1) << c.picture;
        EXPECT_EQ(rig.output(), report(c.code, "C:\\ZED3D\\")) << c.picture;
    }
}

TEST(Installer, ReportsCopyFailuresWithTheNormalisedPath)
{
    InstallRig rig;
    // D:\GAMES does not exist, so D:\GAMES\X cannot be made.
    rig.mounts.push_back({'D', rig.root() / "d"});
    // The rig only notes the mount above and performs it inside run, so the directory may still be
    // made here.
    fs::create_directories(rig.root() / "d");
    EXPECT_EQ(rig.run("key enter\n" + erase_default_path() + "type D:\\GAMES\\X\nkey enter\n"), 1);
    EXPECT_EQ(rig.output(), report(302, "D:\\GAMES\\X\\"));
}

TEST(Installer, StopsAtTheFirstFailedCopy)
{
    const struct {
        const char* what;
        // Runs between rig.machine and run_installer, because the write limit is set on the
        // current machine's files. With a limit of 150, READ.ME (10 bytes) and the first archive
        // (100) fit; the second would bring the total to 210.
        std::function<void(InstallRig&)> arrange;
        int code;
        // False only where READ.ME is missing: it is copied before the archives, so its failure
        // leaves none of them installed.
        bool first_archive_installed;
    } cases[] = {
        {"second archive missing", [](InstallRig& rig) { fs::remove(rig.disk() / "ZEDEXPL1.ZIP"); }, 301, true},
        {"READ.ME missing", [](InstallRig& rig) { fs::remove(rig.disk() / "READ.ME"); }, 301, false},
        {"read-only target",
         [](InstallRig& rig) {
             fs::create_directories(rig.target() / "ZED3D" / "EXAMPLE");
             write_file(rig.target() / "ZED3D" / "EXAMPLE" / "ZEDEXPL1.ZIP", "old");
             // Only this one file is locked, so READ.ME and the first archive still go in before
             // the second fails to be created.
             fs::permissions(rig.target() / "ZED3D" / "EXAMPLE" / "ZEDEXPL1.ZIP", fs::perms::owner_read);
         },
         302, true},
        {"disk full", [](InstallRig&) { pc::machine().files()->set_write_limit(150); }, 303, true},
    };
    for (const auto& c : cases) {
        InstallRig rig;
        rig.machine("click 60 75\nkey enter\nkey enter\nkey 32\n");
        c.arrange(rig);
        EXPECT_EQ(run_installer(), 1) << c.what;
        EXPECT_EQ(rig.output(), report(c.code, "C:\\ZED3D\\")) << c.what;
        const fs::path base = rig.target() / "ZED3D";
        EXPECT_EQ(fs::exists(base / "DEMO" / "ZEDDEMO.ZIP"), c.first_archive_installed) << c.what;
        if (c.first_archive_installed) {
            EXPECT_EQ(read_file(base / "READ.ME"), "Read me.\r\n") << c.what;
        }
    }
}

TEST(Installer, OverwritesAnExistingTargetAndUsesAnExistingDirectory)
{
    InstallRig rig;
    fs::create_directories(rig.target() / "ZED3D");
    // Much longer than the new 10 bytes, so a target that was not truncated would show a tail of
    // x.
    write_file(rig.target() / "ZED3D" / "READ.ME", std::string(5000, 'x'));
    // The single backspace takes off the final backslash, so the installer has to supply the
    // separator itself.
    EXPECT_EQ(rig.run("key enter\nkey backspace\nkey enter\nkey 32\n"), 0);
    EXPECT_EQ(read_file(rig.target() / "ZED3D" / "READ.ME"), "Read me.\r\n");
}

TEST(Installer, InstallsIntoTheRootOfADrive)
{
    for (const char* path : {"C:", "C:\\"}) {
        InstallRig rig;
        EXPECT_EQ(rig.run("key enter\n" + erase_default_path() + "type " + path + "\nkey enter\nkey 32\n"), 0);
        EXPECT_TRUE(fs::exists(rig.target() / "READ.ME")) << path;
        EXPECT_TRUE(fs::exists(rig.target() / "DEMO" / "ZEDDEMO.ZIP")) << path;
    }
}

TEST(Installer, APathAboveTheRootIsNotFound)
{
    for (const char* path : {"C:\\..\\X", "C:\\..\\..\\OUT", "C:\\X\\..\\..\\OUT"}) {
        InstallRig rig;
        EXPECT_EQ(rig.run("key enter\n" + erase_default_path() + "type " + path + "\nkey enter\nkey 32\n"), 1);
        EXPECT_EQ(rig.output(), report(302, std::string(path) + "\\")) << path;
        EXPECT_TRUE(fs::is_empty(rig.target())) << path;
        // Drive C: is rig.target(), whose parent is rig.root(). If the dots were followed on the
        // host, C:\..\X would end up in rig.root() as X, and C:\X\..\..\OUT as OUT.
        EXPECT_FALSE(fs::exists(rig.root() / "OUT")) << path;
        EXPECT_FALSE(fs::exists(rig.root() / "X")) << path;
    }
}

TEST(Installer, WorksFromAReadOnlyDisk)
{
    InstallRig rig;
    for (auto& entry : fs::directory_iterator(rig.disk())) fs::permissions(entry.path(), fs::perms::owner_read);
    EXPECT_EQ(rig.run("key enter\nkey enter\nkey 32\n"), 0);
    EXPECT_EQ(rig.output(), "");
    EXPECT_EQ(read_file(rig.target() / "ZED3D" / "DEMO" / "ZEDDEMO.ZIP"), pattern(100));
    // Byte i of the rig's palette file holds i % 64, and entry 5 is made of bytes 15 to 17.
    EXPECT_EQ(rig.screen().palette()[5], (pc::Rgb6{15, 16, 17})) << "the palette was loaded";
}

TEST(Installer, RefusesToCopyAFileOntoItself)
{
    // The disk itself as the target: READ.ME would be truncated while read.
    InstallRig rig;
    // A: and D: now name one host directory, so comparing drive letters cannot reveal that source
    // and target are the same file.
    rig.mounts.push_back({'D', rig.disk()});
    EXPECT_EQ(rig.run("key enter\n" + erase_default_path() + "type D:\\\nkey enter\n"), 1);
    EXPECT_EQ(rig.output(), report(302, "D:\\"));
    EXPECT_EQ(read_file(rig.disk() / "READ.ME"), "Read me.\r\n");
}

TEST(Installer, LoadsThePaletteButNotItsLastEntry)
{
    InstallRig rig;
    rig.run("key esc\n");
    const pc::Palette& palette = rig.screen().palette();
    EXPECT_EQ(palette[0], (pc::Rgb6{0, 1, 2}));
    // Entry 254 starts at byte 762, and 762 % 64 is 58. Entry 255 would read 61, 62, 63 if it were
    // loaded.
    EXPECT_EQ(palette[254], (pc::Rgb6{58, 59, 60}));
    EXPECT_EQ(palette[255], pc::default_vga_palette()[255]);
}

TEST(Installer, NeedsAMouse)
{
    InstallRig rig;
    pc::Machine& machine = rig.machine("");
    // Must follow rig.machine, which installs the scripted input that this removes.
    machine.set_input(nullptr);
    EXPECT_EQ(run_installer(), 1);
    EXPECT_EQ(rig.output(), "Mouse is required for install.\n");
    EXPECT_FALSE(machine.in_graphics());
    // The mouse is looked for after the switch to graphics, so this way out has to restore text
    // mode 3 before it prints.
    EXPECT_NE(rig.trace().find("mode 19\nmode 3\n"), std::string::npos) << rig.trace();
}

TEST(Installer, NeedsModeNineteen)
{
    InstallRig rig;
    pc::Machine& machine = rig.machine("");
    machine.set_display_available(false);
    EXPECT_EQ(run_installer(), 1);
    EXPECT_EQ(rig.output(), "This program requires a 320 x 200 MCGA graphics mode.\n");
    EXPECT_EQ(rig.trace(), "") << "the mode is never switched";
}

} // namespace
