// The command line of one subcommand: positional arguments and --name
// options, some taking a value. Every subcommand declares the options it
// knows, so a mistyped one is an error rather than silently ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors.h"

namespace vorlix_tool {

struct KnownOption {
    const char* name;  // without the leading dashes
    bool takesValue;
};

class Options {
public:
    // Parses argv[first..argc); throws UsageError on an unknown option or a
    // missing value. "--name=value" and "--name value" are both accepted.
    Options(int argc, char** argv, int first, const std::vector<KnownOption>& known);

    bool has(const std::string& name) const;
    std::string text(const std::string& name, const std::string& fallback = "") const;
    // Whole numbers and floats, with a UsageError naming the option when the
    // text is not one.
    int64_t integer(const std::string& name, int64_t fallback) const;
    double number(const std::string& name, double fallback) const;

    const std::vector<std::string>& positional() const { return positional_; }

private:
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> positional_;
};

// Reads a whole number or a float from text, throwing UsageError with `what`.
int64_t parseInteger(const std::string& text, const std::string& what);
double parseNumber(const std::string& text, const std::string& what);

}  // namespace vorlix_tool
