/*
 * Opens a shared library at run time and looks up two exported functions by name, through
 * LoadLibrary on Windows and dlopen elsewhere. The platform differences sit in four helpers with
 * the same signatures on both sides, so the class code is written once. load() closes whatever was
 * open before it tries the new path, and unload() nulls both entry pointers along with the handle,
 * so a copy taken of either must not be called afterwards.
 */
#include "module_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace vorlix_host {

namespace {

#if defined(_WIN32)
const char kSeparators[] = "\\/";
#else
const char kSeparators[] = "/";
#endif

#if defined(_WIN32)
// What a failed LoadLibrary means, in the words a user needs.
std::string loadFailure(DWORD code) {
    switch (code) {
        case ERROR_BAD_EXE_FORMAT:
            return "it is not a 32-bit x86 Windows DLL (a 64-bit or another processor's build, or no DLL at all)";
        case ERROR_MOD_NOT_FOUND: return "the file, or a DLL it needs, was not found";
        case ERROR_DLL_INIT_FAILED: return "the DLL's initialisation failed";
        case ERROR_ACCESS_DENIED: return "access is denied";
        default: break;
    }
    char text[256] = "";
    // IGNORE_INSERTS leaves placeholders such as %1 in the text, as no arguments are passed for
    // them. If no message is found, text stays empty and the fallback below is used.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    // System messages usually end in a full stop and a line break, which would split the sentence
    // before the error code.
    std::string said = text;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.')) said.pop_back();
    return (said.empty() ? "Windows error" : said) + " (error " + std::to_string(code) + ")";
}

void* openLibrary(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) error = "cannot load " + path + ": " + loadFailure(GetLastError());
    return reinterpret_cast<void*>(module);
}
void* findSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
std::string fileOf(void* handle) {
    char name[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(handle), name, sizeof name);
    // A return equal to the buffer's size means the name was cut short; that gives "" too, and
    // load() then falls back to the path it was given.
    return length > 0 && length < sizeof name ? std::string(name, length) : "";
}
void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* openLibrary(const std::string& path, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's names from resolving those of libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        error = message != nullptr ? message : "cannot load " + path;
    }
    return handle;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
std::string fileOf(void* handle) {
    link_map* map = nullptr;
    return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr ? map->l_name : "";
}
void closeLibrary(void* handle) { dlclose(handle); }
#endif

template <typename Entry>
Entry entryFrom(void* symbol) {
    Entry entry;
    static_assert(sizeof entry == sizeof symbol, "entries are address-sized");
    // Copying the bytes avoids a cast from object to function pointer, which C++ supports only
    // conditionally. A null symbol stays a null entry, which loaded() tests for.
    __builtin_memcpy(&entry, &symbol, sizeof entry);
    return entry;
}

}  // namespace

ModuleLibrary::~ModuleLibrary() { unload(); }

bool ModuleLibrary::load(const std::string& path) {
    unload();
    path_ = path;
    error_.clear();
    lacksEntryPoints_ = false;
    file_.clear();
    handle_ = openLibrary(path, error_);
    if (handle_ == nullptr) return false;
    // A name without a folder is looked up on the system's search path.
    const bool searched = path.find_first_of(kSeparators) == std::string::npos;
    // "vorlix.so" has no separator, so the loader is asked what it opened; "./vorlix.so" is kept
    // as given.
    file_ = searched ? fileOf(handle_) : path;
    if (file_.empty()) file_ = path;
    getModuleProperties = entryFrom<WireGetModuleProperties>(findSymbol(handle_, "getModuleProperties"));
    makeModule = entryFrom<WireMakeModule>(findSymbol(handle_, "makeModule"));
    if (!loaded()) {
        // A name the system's loader looked up on its own search path may
        // have found a file the user never meant.
        const std::string which = file_ != path ? path + " (which the system's loader found as " + file_ + ")" : path;
        const char* missing = getModuleProperties == nullptr && makeModule == nullptr ? "getModuleProperties and makeModule"
                              : getModuleProperties == nullptr                       ? "getModuleProperties"
                                                                                      : "makeModule";
        error_ = which + " is not a module library: it does not export " + missing;
        lacksEntryPoints_ = true;
        unload();
        return false;
    }
    return true;
}

// Leaves path_, file_, error_ and lacksEntryPoints_ alone, so they still describe a failed load.
// With handle_ nulled, a second call closes nothing.
void ModuleLibrary::unload() {
    if (handle_ != nullptr) closeLibrary(handle_);
    handle_ = nullptr;
    getModuleProperties = nullptr;
    makeModule = nullptr;
}

void* ModuleLibrary::symbol(const char* name) const {
    // With glibc a null handle is RTLD_DEFAULT, so dlsym would search the whole program instead of
    // failing.
    return handle_ != nullptr ? findSymbol(handle_, name) : nullptr;
}

std::string ModuleLibrary::defaultPath() {
#if defined(_WIN32)
    return "vorlix.dll";
#else
    return "vorlix.so";
#endif
}

}  // namespace vorlix_host
