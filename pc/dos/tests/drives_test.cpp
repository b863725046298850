/*
 * Mounts two temporary directories as drives A: and C: and checks what Drives::resolve makes of
 * DOS paths: a host path in the disk's own spelling, or a ResolveFailure that names the cause.
 * Tables cover names, refusals and symlinks, and a random run looks for input that escapes a
 * drive. No test opens what was resolved. Each test gets a fresh fixture set to one of two Walk
 * values and expects the same results from both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "pc/dos/dos_files.h"
#include "pc/dos/tests/temp_dir.h"

namespace fs = std::filesystem;
using pc::dos::ResolveFailure;

namespace {

// Compares component by component, so /t/ab is not taken to lie in /t/a. The path is normalised
// first: /t/a/x/../y becomes /t/a/y and is inside, while /t/a/../b becomes /t/b and is not.
// Symlinks are not looked at; the text alone decides.
bool inside(const fs::path& path, const fs::path& root)
{
    fs::path normal = path.lexically_normal();
    auto [r, p] = std::mismatch(root.begin(), root.end(), normal.begin(), normal.end());
    return r == root.end() && std::none_of(p, normal.end(), [](const fs::path& c) { return c == ".."; });
}

class DrivesTest : public ::testing::TestWithParam<pc::dos::Walk> {
protected:
    DrivesTest()
    {
        fs::create_directories(disk() / "Sub");
        std::ofstream(disk() / "inst1.img") << "x";
        std::ofstream(disk() / "Sub" / "File.Txt") << "x";
        // Mounted in lower case but mostly named as A: below, so letter case must not matter to
        // mount.
        drives.mount('a', disk());
        drives.mount('C', target());
        drives.use_walk(GetParam());
    }
    fs::path disk() const { return disk_dir.path(); }
    fs::path target() const { return target_dir.path(); }

    pc::dos::testing::TempDir disk_dir, target_dir;
    pc::dos::Drives drives;
};

TEST_P(DrivesTest, ResolvesTable)
{
    struct Case {
        const char* dos;
        fs::path host;
    };
    // An existing component takes the disk's spelling and a missing one stays as given: in
    // A:sub\NEW\X.DAT, sub becomes Sub and the rest is unchanged. Trailing dots and spaces go
    // before the lookup, so FILE.TXT... still finds File.Txt. A step up cancels X even though X
    // does not exist.
    const Case cases[] = {
        {"A:INST1.IMG", disk() / "inst1.img"},
        {"a:\\inst1.Img", disk() / "inst1.img"},
        {"INST1.IMG", disk() / "inst1.img"}, // no drive letter: A:
        {"A:/SUB/FILE.TXT", disk() / "Sub" / "File.Txt"},
        {"A:sub\\NEW\\X.DAT", disk() / "Sub" / "NEW" / "X.DAT"}, // new names as given
        {"C:\\ZED3D\\READ.ME", target() / "ZED3D" / "READ.ME"},
        {"c:\\\\ZED3D//READ.ME\\", target() / "ZED3D" / "READ.ME"},
        {"C:.\\ZED3D\\.\\READ.ME", target() / "ZED3D" / "READ.ME"},
        {"C:\\ZED3D\\..\\READ.ME", target() / "READ.ME"},
        {"C:\\X\\..\\Y", target() / "Y"},
        {"C:", target()},
        {"C:\\", target()},
        {"c:/", target()},
        {"", disk()},
        {"C:\\READ.ME.", target() / "READ.ME"}, // stored as DOS stores it
        {"C:\\DIR. \\X  ", target() / "DIR" / "X"},
        {"A:SUB.\\FILE.TXT...", disk() / "Sub" / "File.Txt"},
    };
    for (const Case& c : cases) {
        auto resolved = drives.resolve(c.dos);
        EXPECT_TRUE(resolved.ok()) << c.dos;
        EXPECT_EQ(resolved.host, c.host) << c.dos;
    }
}

TEST_P(DrivesTest, RefusesBadNamesAndUnmountedDrives)
{
    for (char refused : std::string("\"*+,:;<=>?[]|\x01\x1f")) {
        std::string name = std::string("C:\\DIR\\BAD") + refused + ".TXT";
        auto resolved = drives.resolve(name);
        EXPECT_EQ(resolved.failure, ResolveFailure::invalid_name) << name;
        EXPECT_TRUE(resolved.host.empty());
    }
    // The length is given because a plain literal would end at the zero byte and leave the valid
    // name C:A.
    EXPECT_EQ(drives.resolve(std::string("C:A\0B", 5)).failure, ResolveFailure::invalid_name);
    EXPECT_EQ(drives.resolve("1:FOO").failure, ResolveFailure::invalid_name);
    // Dropping trailing dots and spaces leaves nothing of these names, so they are invalid rather
    // than steps to the current or parent directory.
    for (const char* no_name : {"C:\\...", "C:\\ \\X", "C:. .\\X"})
        EXPECT_EQ(drives.resolve(no_name).failure, ResolveFailure::invalid_name) << no_name;
    // DOS finds no directory above a root.
    for (const char* above : {"C:\\..\\X", "C:..", "C:..\\..\\..\\etc\\passwd", "C:\\X\\..\\..\\Y", "..\\INST1.IMG"})
        EXPECT_EQ(drives.resolve(above).failure, ResolveFailure::path_not_found) << above;
    EXPECT_EQ(drives.resolve("Q:FILE").failure, ResolveFailure::not_mounted);
    EXPECT_EQ(drives.resolve("b:").failure, ResolveFailure::not_mounted);
    EXPECT_TRUE(drives.resolve("C:\\\xe9T\xe9.TXT").ok()); // code page letters are fine
    EXPECT_THROW(drives.mount('1', disk()), std::invalid_argument);
}

TEST_P(DrivesTest, FollowsSymlinksOnlyInsideTheDrive)
{
    pc::dos::testing::TempDir outside;
    fs::create_directory_symlink("Sub", disk() / "inner");
    fs::create_symlink("../inst1.img", disk() / "Sub" / "back");
    fs::create_directory_symlink(".", disk() / "Sub" / "here");
    fs::create_directory_symlink(outside.path(), disk() / "outer");
    // From Sub the first step up reaches the drive's root and the second leaves it.
    fs::create_directory_symlink("../..", disk() / "Sub" / "up");
    fs::create_symlink(outside.path() / "missing", disk() / "dangling");
    fs::create_symlink("missing", disk() / "nowhere");
    fs::create_symlink("loop", disk() / "loop");
    // Absolute links name a place on the host, not on the drive, even
    // when that place is inside it today.
    fs::create_directory_symlink(disk() / "Sub", disk() / "absolute");

    // The host path keeps the links' own names and does not put their targets in their place.
    EXPECT_EQ(drives.resolve("A:INNER\\FILE.TXT").host, disk() / "inner" / "File.Txt");
    EXPECT_EQ(drives.resolve("A:SUB\\HERE\\HERE\\FILE.TXT").host, disk() / "Sub" / "here" / "here" / "File.Txt");
    EXPECT_EQ(drives.resolve("A:SUB\\BACK").relative, "Sub/back");
    for (const char* escape : {"A:OUTER", "A:OUTER\\X", "A:SUB\\UP\\X", "A:DANGLING", "A:ABSOLUTE\\FILE.TXT"})
        EXPECT_EQ(drives.resolve(escape).failure, ResolveFailure::outside_drive) << escape;
    // Inside the drive a loop is a loop, and a link to nothing a missing name.
    EXPECT_EQ(drives.resolve("A:LOOP").failure, ResolveFailure::link_loop);
    EXPECT_EQ(drives.resolve("A:NOWHERE\\X").relative, "nowhere/X");
}

TEST_P(DrivesTest, AnyInputStaysInsideTheDrive)
{
    // Dots and separators appear twice so that they are drawn more often, and the letters can
    // spell Sub and both drives in either case.
    const std::string alphabet = "..\\\\//aAcC:sSuUbB*\x01 ";
    // The fixed seed gives the same 5000 strings on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int i = 0; i < 5000; ++i) {
        std::string dos;
        for (int n = random() % 24; n > 0; --n) dos += alphabet[random() % alphabet.size()];
        auto resolved = drives.resolve(dos);
        // A refusal is a good answer here; only what resolves must lie in one of the two drives.
        if (!resolved.ok()) continue;
        ASSERT_TRUE(inside(resolved.host, disk()) || inside(resolved.host, target()))
            << dos << " -> " << resolved.host;
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, DrivesTest, ::testing::Values(pc::dos::Walk::automatic, pc::dos::Walk::by_component),
                         [](const auto& info) {
                             return info.param == pc::dos::Walk::automatic ? "Automatic" : "ByComponent";
                         });

} // namespace
