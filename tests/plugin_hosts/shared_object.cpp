/*
 * Loads a binary when the object is made and unloads it with the object; a failed load leaves a
 * null handle, for which symbol gives null and the destructor does nothing.
 */
#include "shared_object.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plugin_hosts {

#if defined(_WIN32)

SharedObject::SharedObject(const std::string& path) : handle_(LoadLibraryA(path.c_str())) {}

SharedObject::~SharedObject() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedObject::symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

#else

// RTLD_NOW makes an unresolved function fail the load here and not at a later call.
SharedObject::SharedObject(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

SharedObject::~SharedObject() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* SharedObject::symbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

#endif

}  // namespace plugin_hosts
