// The outcome of one check: passed unless something failed, with the first
// few failures kept as the line's detail.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vorlix_tool {

class Verdict {
public:
    // Records a failure; printf-style.
    __attribute__((format(gnu_printf, 2, 3))) void fail(const char* format, ...) {
        ++failures_;
        if (failures_ > kKept) return;
        char text[512];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        if (!detail_.empty()) detail_ += "; ";
        detail_ += text;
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
