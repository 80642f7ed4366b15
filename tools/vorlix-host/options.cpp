#include "options.h"

#include <cerrno>
#include <cstdlib>

namespace vorlix_tool {

Options::Options(int argc, char** argv, int first, const std::vector<KnownOption>& known) {
    for (int k = first; k < argc; ++k) {
        const std::string word = argv[k];
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            positional_.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::string value;
        bool inlineValue = false;
        const size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        const KnownOption* rule = nullptr;
        for (const KnownOption& candidate : known)
            if (name == candidate.name) rule = &candidate;
        if (rule == nullptr) throw UsageError("unknown option --" + name);
        if (rule->takesValue && !inlineValue) {
            if (k + 1 >= argc) throw UsageError("--" + name + " needs a value");
            value = argv[++k];
        } else if (!rule->takesValue && inlineValue) {
            throw UsageError("--" + name + " takes no value");
        }
        values_.emplace_back(name, value);
    }
}

bool Options::has(const std::string& name) const {
    for (const auto& entry : values_)
        if (entry.first == name) return true;
    return false;
}

std::string Options::text(const std::string& name, const std::string& fallback) const {
    std::string result = fallback;
    for (const auto& entry : values_)
        if (entry.first == name) result = entry.second;  // the last one given wins
    return result;
}

int64_t Options::integer(const std::string& name, int64_t fallback) const {
    return has(name) ? parseInteger(text(name), "--" + name) : fallback;
}

double Options::number(const std::string& name, double fallback) const {
    return has(name) ? parseNumber(text(name), "--" + name) : fallback;
}

int64_t parseInteger(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE)
        throw UsageError(what + " wants a whole number, not \"" + text + "\"");
    return value;
}

double parseNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') throw UsageError(what + " wants a number, not \"" + text + "\"");
    return value;
}

}  // namespace vorlix_tool
