// A loaded shared object and its exported names: dlopen natively,
// LoadLibrary on Windows, so the plug-in hosts build for both.
#pragma once

#include <string>

namespace plugin_hosts {

class SharedObject {
public:
    explicit SharedObject(const std::string& path);
    ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace plugin_hosts
