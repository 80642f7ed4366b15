/*
 * Works out which module library to load and loads it. A given --lib path is used nearly as
 * written; otherwise the running executable's folder is found and places relative to it are tried
 * in order. loadLibrary joins the two and turns a failed load into a ToolError.
 */
#include "library_path.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vorlix_tool {

namespace {

#if defined(_WIN32)
const char kSeparators[] = "\\/";
const char kSeparator[] = "\\";
#else
const char kSeparators[] = "/";
const char kSeparator[] = "/";
#endif

bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG;
}

// The path without "dir/.." steps, for messages; unchanged where the system
// cannot say.
std::string tidy(const std::string& path) {
#if defined(_WIN32)
    return path;
#else
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    const std::string result = resolved;
    std::free(resolved);
    return result;
#endif
}

}  // namespace

std::string executableDirectory() {
    std::string path;
#if defined(_WIN32)
    std::vector<char> buffer(MAX_PATH);
    // A result as long as the buffer means the path was cut short, so the buffer doubles (260,
    // 520, ...) until the path fits with room to spare.
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return ".";
        if (length < buffer.size()) {
            path.assign(buffer.data(), length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return ".";
    // readlink writes no terminator, so the length has to come from its result.
    path.assign(buffer.data(), static_cast<size_t>(length));
#endif
    const size_t slash = path.find_last_of(kSeparators);
    // An executable directly under "/" gives an empty string here, and joining a separator and a
    // name to it still makes a correct absolute path.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string defaultLibraryPath() {
    const std::string name = vorlix_host::ModuleLibrary::defaultPath();
    const std::string here = executableDirectory();
    const std::string s = kSeparator;
    std::vector<std::string> candidates = {here + s + name, here + s + ".." + s + "plugin" + s + name};
#if defined(VORLIX_INSTALLED_LIBRARY_DIR)
    candidates.push_back(here + s + VORLIX_INSTALLED_LIBRARY_DIR + s + name);  // the installed layout
#endif
    for (const std::string& candidate : candidates)
        if (isFile(candidate)) return tidy(candidate);
    // Nothing was found: the path beside the tool is still returned, so the load that follows
    // fails on a concrete path.
    return candidates.front();
}

std::string libraryPath(const Options& options) {
    if (!options.has("lib")) return defaultLibraryPath();
    const std::string path = options.text("lib");
    if (path.empty()) throw UsageError("--lib needs a path, not an empty one");
    const bool bare = path.find_first_of(kSeparators) == std::string::npos;
    // The "./" makes the system's loader open this very file; a bare name that is no file here
    // goes on unchanged to the loader's own search.
    if (bare && isFile(path)) return std::string(".") + kSeparator + path;
    return path;
}

void loadLibrary(const Options& options, vorlix_host::ModuleLibrary& library) {
    const std::string path = libraryPath(options);
    if (!library.load(path)) throw ToolError("cannot load module library: " + library.error());
}

}  // namespace vorlix_tool
