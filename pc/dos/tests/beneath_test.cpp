/*
 * Opens paths through open_beneath in a small tree of files and symlinks and compares what comes
 * back with expected strings. The fixture builds the tree in one temporary directory, puts a file
 * that must stay out of reach in a second, and holds a descriptor of the tree's root from which
 * each open starts. open_and_read turns contents, a directory or an error into one string, so the
 * same comparison serves for success and failure. Both tests run under two Walk values and expect
 * the same answers from each.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "pc/dos/beneath.h"
#include "pc/dos/tests/temp_dir.h"

namespace fs = std::filesystem;
using pc::dos::open_beneath;
using pc::dos::UniqueFd;
using pc::dos::Walk;

namespace {

class OpenBeneath : public ::testing::TestWithParam<Walk> {
protected:
    OpenBeneath()
    {
        // root/                     the directory opened beneath
        //   dir/file                 "in dir"
        //   dir/sub/                 empty
        //   top                      "at top"
        //   links: see below
        fs::create_directories(root() / "dir" / "sub");
        // The unnamed stream is closed at the end of the statement, so the bytes are written
        // before a test opens the file.
        std::ofstream(root() / "dir" / "file") << "in dir";
        std::ofstream(root() / "top") << "at top";
        std::ofstream(outside.path() / "secret") << "outside";
        fs::create_symlink("dir/file", root() / "to_file");
        fs::create_symlink("../top", root() / "dir" / "up_top");      // up, still inside
        fs::create_symlink("sub/..", root() / "dir" / "round");       // back to dir
        fs::create_symlink(".", root() / "self");
        fs::create_symlink("..", root() / "parent");                  // the root's parent
        // From root/dir the three steps up lead to root, to the temporary directory and to its
        // parent, so the link reaches the second directory when the two lie side by side.
        fs::create_symlink("../../../" + outside.path().filename().string(), root() / "dir" / "out");
        fs::create_symlink(root() / "top", root() / "absolute");      // absolute, though inside
        fs::create_symlink("new_target", root() / "dangling");
        fs::create_symlink("ping", root() / "pong");
        fs::create_symlink("pong", root() / "ping");
        // c0 names top, c1 names c0 and so on up to c44, so opening cN follows N + 1 links: c39
        // takes 40 and c40 takes 41.
        fs::path chain = "top";
        for (int i = 0; i < 45; ++i) {
            char link[8];
            std::snprintf(link, sizeof link, "c%d", i);
            fs::create_symlink(chain, root() / link);
            chain = link;
        }
        descriptor = UniqueFd(::open(root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    fs::path root() const { return dir.path() / "root"; }

    // The bytes of what `relative` opens, or the error's name.
    std::string open_and_read(const std::string& relative, int flags = O_RDONLY, mode_t mode = 0)
    {
        UniqueFd fd(open_beneath(descriptor.get(), relative, flags, mode, GetParam()));
        if (!fd) return std::string("error ") + strerrorname_np(errno);
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return "no stat";
        // A directory has no bytes to pread, so its inode number stands for it and tells root from
        // dir. Cases with O_PATH must end here or in an error, since pread refuses such a
        // descriptor.
        if (S_ISDIR(st.st_mode)) return "directory " + std::to_string(st.st_ino);
        char buffer[64];
        ssize_t got = ::pread(fd.get(), buffer, sizeof buffer, 0);
        return got < 0 ? std::string("unreadable") : std::string(buffer, static_cast<std::size_t>(got));
    }
    static std::string directory(const fs::path& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? "directory " + std::to_string(st.st_ino) : "missing";
    }

    pc::dos::testing::TempDir dir, outside;
    UniqueFd descriptor;
};

TEST_P(OpenBeneath, FollowsOnlyLinksThatStayBeneath)
{
    const struct {
        const char* relative;
        int flags;
        std::string expected;
    } cases[] = {
        {"dir/file", O_RDONLY, "in dir"},
        {"to_file", O_RDONLY, "in dir"},
        {"dir/up_top", O_RDONLY, "at top"},
        {"dir/round/file", O_RDONLY, "in dir"},
        {"self/self/top", O_RDONLY, "at top"},
        {"dir/sub/../file", O_RDONLY, "in dir"},
        {"", O_RDONLY, directory(root())},
        {"self", O_RDONLY | O_DIRECTORY, directory(root())},
        {"dir/round", O_PATH, directory(root() / "dir")},
        {"c39", O_RDONLY, "at top"}, // 40 links, the most the kernel follows
        {"c40", O_RDONLY, "error ELOOP"},
        {"ping", O_RDONLY, "error ELOOP"},
        {"..", O_RDONLY, "error EXDEV"},
        {"dir/../..", O_PATH, "error EXDEV"},
        {"parent", O_RDONLY, "error EXDEV"},
        {"parent/root/top", O_RDONLY, "error EXDEV"},
        {"dir/out/secret", O_RDONLY, "error EXDEV"},
        {"absolute", O_RDONLY, "error EXDEV"},
        {"dangling", O_RDONLY, "error ENOENT"},
        {"missing/x", O_RDONLY, "error ENOENT"},
        {"top/x", O_RDONLY, "error ENOTDIR"},
        {"dir/file", O_RDONLY | O_DIRECTORY, "error ENOTDIR"},
        {"to_file", O_PATH | O_DIRECTORY, "error ENOTDIR"},
        {"to_file", O_RDWR | O_CREAT | O_EXCL, "error EEXIST"},
        {"dangling", O_RDWR | O_CREAT | O_EXCL, "error EEXIST"},
        {"dir/out/new", O_RDWR | O_CREAT | O_EXCL, "error EXDEV"},
        {"parent/new", O_RDWR | O_CREAT, "error EXDEV"},
    };
    // The mode goes along in cases without O_CREAT too, so open_beneath has to accept it there.
    for (const auto& c : cases) EXPECT_EQ(open_and_read(c.relative, c.flags, 0644), c.expected) << c.relative;
    // The refused creations must leave nothing behind: the outside directory still holds secret
    // alone, and root's parent still holds root alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST_P(OpenBeneath, CreatesThroughALinkInside)
{
    // Without O_EXCL the link is followed and its missing target made; with O_EXCL the table above
    // expects EEXIST for the same name. A new file reads as the empty string.
    EXPECT_EQ(open_and_read("dangling", O_RDWR | O_CREAT, 0644), "");
    EXPECT_TRUE(fs::is_regular_file(root() / "new_target"));
    EXPECT_EQ(open_and_read("dir/sub/made", O_RDWR | O_CREAT | O_EXCL, 0644), "");
    EXPECT_TRUE(fs::is_regular_file(root() / "dir" / "sub" / "made"));
}

INSTANTIATE_TEST_SUITE_P(Walks, OpenBeneath, ::testing::Values(Walk::automatic, Walk::by_component),
                         [](const auto& info) { return info.param == Walk::automatic ? "Automatic" : "ByComponent"; });

} // namespace
