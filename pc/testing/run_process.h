// For tests: a built program run as a shell runs it, with standard input
// from a string and its output and status collected.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pc::testing {

struct Finished {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

inline std::string read_whole_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every entry under dir, by its name relative to dir: a file's bytes, a
// symlink's target, or a mark for a directory; links are listed, never
// followed.  Two snapshots compare equal when nothing below dir changed.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = std::filesystem::relative(entry.path(), dir).string();
        if (entry.is_symlink()) entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory()) entries[name] = "<dir>";
        else entries[name] = read_whole_file(entry.path());
    }
    return entries;
}

// Runs program with the arguments; work is a directory for the standard
// streams' files.
inline Finished run_process(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input, const std::filesystem::path& work)
{
    std::filesystem::create_directories(work);
    std::ofstream(work / "stdin", std::ios::binary) << input;
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (work / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (work / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (work / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    Finished finished;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    finished.out = read_whole_file(work / "stdout");
    finished.err = read_whole_file(work / "stderr");
    return finished;
}

} // namespace pc::testing
