#include "pc/startup/module_loader.h"

#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

// The build's own library folder and the installation's, as absolute
// paths, for a program that runs from anywhere else (a copy of the disk).
#ifndef BUILD_MODULE_DIR
#define BUILD_MODULE_DIR ""
#endif
#ifndef INSTALLED_MODULE_DIR
#define INSTALLED_MODULE_DIR ""
#endif

namespace pc {
namespace {

namespace fs = std::filesystem;

struct Loaded {
    void* entry = nullptr;
    std::string failure;
};

Loaded load(const char* name, const char* entry, const char* what)
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path directory = error ? fs::path(".") : program.parent_path();
    std::vector<fs::path> folders{directory / "../lib/plot3d", directory};
    for (const char* folder : {BUILD_MODULE_DIR, INSTALLED_MODULE_DIR})
        if (*folder) folders.emplace_back(folder);
    std::string looked_in;
    for (const fs::path& folder : folders) {
        const fs::path candidate = folder / name;
        looked_in += (looked_in.empty() ? "" : ", ") + folder.lexically_normal().string();
        if (!fs::exists(candidate, error)) continue;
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
    auto found = tried.find(name);
    if (found == tried.end()) found = tried.emplace(name, load(name, entry, what)).first;
    if (!found->second.entry) why_not = found->second.failure;
    return found->second.entry;
}

} // namespace pc
