// Loads a module library by path and finds its two entry points, as a host
// does: by exported name only.
#pragma once

#include <string>

#include "wire_layout.h"

namespace vorlix_host {

class ModuleLibrary {
public:
    ModuleLibrary() = default;
    explicit ModuleLibrary(const std::string& path) { load(path); }
    ~ModuleLibrary();

    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // Loads the file and resolves both entry points; false with error() set
    // when either step fails.
    bool load(const std::string& path);
    void unload();

    bool loaded() const { return getModuleProperties != nullptr && makeModule != nullptr; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // The file opened: path(), or for a name without a folder the file the
    // system's loader found for it on its search path (path() where the
    // system cannot say). Empty when nothing was opened.
    const std::string& file() const { return file_; }
    // True after a failed load of a file that opened but lacks an entry.
    bool lacksEntryPoints() const { return lacksEntryPoints_; }

    // The library's own default, next to the running program or test.
    static std::string defaultPath();

    // Any other exported name, or null.
    void* symbol(const char* name) const;

    WireGetModuleProperties getModuleProperties = nullptr;
    WireMakeModule makeModule = nullptr;

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string file_;
    std::string error_;
    bool lacksEntryPoints_ = false;
};

}  // namespace vorlix_host
