// The command line of one subcommand: positional arguments and options, as
// the command declares them, so a mistyped option is an error rather than
// silently ignored. "--name=value" and "--name value" are both accepted,
// "-h" and "--help" ask for the command's usage, "--" ends the options and
// a lone "-" is an argument (standard input or output).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors.h"

namespace vorlix_tool {

struct KnownOption {
    const char* name;   // without the leading dashes
    const char* value;  // the value's placeholder in the usage ("N"); null for a flag
    const char* help;   // one line for the usage
};

class Options {
public:
    // Parses argv[first..argc); throws UsageError on an unknown option or a
    // missing value.
    Options(int argc, char** argv, int first, const std::vector<KnownOption>& known);

    bool helpRequested() const { return help_; }
    bool has(const std::string& name) const;
    // The value of the last one given.
    std::string text(const std::string& name, const std::string& fallback = "") const;
    // Every value given, in order, for an option that may be repeated.
    std::vector<std::string> all(const std::string& name) const;

    // Numbers, each refused with a UsageError naming the option when the
    // text is not one or the value does not fit:
    // a whole decimal number from `least` to `most`;
    int64_t integer(const std::string& name, int64_t fallback, int64_t least, int64_t most) const;
    // a seed of 32 bits, 0 to 4294967295;
    uint32_t seed(const std::string& name, uint32_t fallback) const;
    // a finite decimal number, as the plug-ins read a typed threshold ("2",
    // "-0.5", ".25", "1e-2"; no hexadecimal, no NaN), that neither
    // overflows to infinity nor underflows to 0;
    double number(const std::string& name, double fallback) const;
    // one that also fits a 32-bit float, either way.
    float singleFloat(const std::string& name, float fallback) const;

    const std::vector<std::string>& positional() const { return positional_; }

private:
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> positional_;
    bool help_ = false;
};

}  // namespace vorlix_tool
