#include "pc/startup/module_loader.h"

#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <system_error>

#ifndef MODULE_DIR
#define MODULE_DIR "../lib/plot3d"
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
    for (const fs::path& candidate : {directory / MODULE_DIR / name, directory / name}) {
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
    return {nullptr, "no " + std::string(what) + " module (" + name + ") beside the program"};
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
