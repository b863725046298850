/*
 * Finds a shared library in a list of folders, loads it and returns the address of one named
 * symbol. The public function keeps each outcome, address or failure text, in a map that lasts for
 * the run, and calls the loader just for names it has not met. The library handle is not closed,
 * so addresses handed out stay valid.
 */
#include "pc/startup/module_loader.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

// The build's own library folder and the installations', absolute and
// separated by ':', for a program that runs from anywhere else (a copy of
// the disk).
#ifndef MODULE_FOLDERS
#define MODULE_FOLDERS ""
#endif

namespace pc {
namespace {

namespace fs = std::filesystem;

// Either entry is set and failure is empty, or entry is null and failure says why.
struct Loaded {
    void* entry = nullptr;
    std::string failure;
};

Loaded load(const char* name, const char* entry, const char* what)
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path directory = error ? fs::path(".") : program.parent_path();
    // Order decides which copy wins: these two folders come before the built-in list.
    std::vector<fs::path> folders{directory / "../lib/plot3d", directory};
    const std::string_view known = MODULE_FOLDERS;
    // Splits the list at each ':'. The last piece has no separator, so find gives npos and min
    // cuts it to the length; empty pieces are skipped, so "a::b" yields a and b.
    for (std::size_t start = 0; start < known.size();) {
        const std::size_t end = std::min(known.find(':', start), known.size());
        if (end > start) folders.emplace_back(known.substr(start, end - start));
        start = end + 1;
    }
    std::string looked_in;
    for (const fs::path& folder : folders) {
        const fs::path candidate = folder / name;
        looked_in += (looked_in.empty() ? "" : ", ") + folder.lexically_normal().string();
        // Only a missing file moves the search on; one that exists but fails to load, or lacks the
        // entry, ends it with that reason.
        if (!fs::exists(candidate, error)) continue;
        // RTLD_NOW resolves undefined functions at once, so a missing dependency fails here rather
        // than at a later call.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* reason = dlerror();
            return {nullptr, "cannot load the " + std::string(what) + " module: " +
                                 std::string(reason ? reason : candidate.string())};
        }
        void* address = dlsym(module, entry);
        if (!address) return {nullptr, "the " + std::string(what) + " module " + candidate.string() + " has no " + entry};
        return {address, {}};
    }
    return {nullptr, "no " + std::string(what) + " module (" + name + ") beside the program or in " + looked_in};
}

} // namespace

void* module_entry(const char* name, const char* entry, const char* what, std::string& why_not)
{
    // Tried once per module: a failure stays the answer for the run.
    static std::map<std::string, Loaded> tried;
    // The key is the file name alone, so entry and what matter only on the first call for a name.
    auto found = tried.find(name);
    if (found == tried.end()) found = tried.emplace(name, load(name, entry, what)).first;
    if (!found->second.entry) why_not = found->second.failure;
    return found->second.entry;
}

} // namespace pc
