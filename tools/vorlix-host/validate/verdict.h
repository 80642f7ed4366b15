// The outcome of one check: passed unless something failed, with the first
// few failures kept as the line's detail.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

namespace vorlix_tool {

class Verdict {
public:
    // Records a failure; printf-style.
    __attribute__((format(gnu_printf, 2, 3))) void fail(const char* format, ...) {
        char text[512] = "";
        if (failures_ < kKept) {
            va_list arguments;
            va_start(arguments, format);
            std::vsnprintf(text, sizeof text, format, arguments);
            va_end(arguments);
        }
        failText(text);
    }
    // Records a failure whose text is already made, however long.
    void failText(const std::string& text) {
        ++failures_;
        if (failures_ <= kKept) {
            if (!detail_.empty()) detail_ += "; ";
            detail_ += text;
        }
        if (listener) listener('f', failures_ <= kKept ? text.c_str() : "");
    }
    // Says what the check is doing now, for the report of a crash or hang.
    void step(const std::string& what) {
        if (listener) listener('s', what.c_str());
    }
    // fail() unless `condition`; answers `condition`.
    template <typename... Args>
    bool expect(bool condition, const char* format, Args... args) {
        if (!condition) failWith(format, args...);
        return condition;
    }

    bool passed() const { return failures_ == 0; }
    std::string detail() const {
        if (failures_ <= kKept) return detail_;
        return detail_ + "; and " + std::to_string(failures_ - kKept) + " more";
    }
    void setDetail(const std::string& text) { detail_ = text; }
    int failures() const { return failures_; }

    // Free text a check hands back to the validator (the module's id).
    std::string data;
    // Told of every failure as it is recorded ('f' and its text, empty past
    // the kept ones) and of every step ('s'), so that a child process can
    // pass them on before it might crash.
    std::function<void(char kind, const char* text)> listener;

private:
    template <typename... Args>
    void failWith(const char* format, Args... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        fail(format, args...);
#pragma GCC diagnostic pop
    }
    static constexpr int kKept = 3;
    int failures_ = 0;
    std::string detail_;
};

}  // namespace vorlix_tool
