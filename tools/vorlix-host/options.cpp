/*
 * Splits a subcommand's words into positional arguments and name/value pairs, then answers typed
 * questions about them. The constructor checks only names and whether a value is present; the text
 * of a number is judged when a getter asks for it, so a bad number goes unnoticed until then. The
 * numeric getters share a pattern: an absent option gives the caller's fallback, and text that
 * does not fit throws UsageError.
 */
#include "options.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "threshold_text.h"

namespace vorlix_tool {

Options::Options(int argc, char** argv, int first, const std::vector<KnownOption>& known) {
    bool optionsEnded = false;
    for (int k = first; k < argc; ++k) {
        const std::string word = argv[k];
        // The empty test must come before word[0] is looked at. A negative number such as "-5" is
        // not positional unless "--" came earlier; it ends as an unknown option below.
        if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
            positional_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "-h" || word == "--help") {
            help_ = true;
            continue;
        }
        if (word.compare(0, 2, "--") != 0) throw UsageError("unknown option " + word);
        std::string name = word.substr(2);
        std::string value;
        bool inlineValue = false;
        const size_t equals = name.find('=');
        // Only the first "=" splits: "--out=a=b" gives the name "out" and the value "a=b".
        // "--out=" gives an empty value, which still counts as given.
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        const KnownOption* rule = nullptr;
        for (const KnownOption& candidate : known)
            if (name == candidate.name) rule = &candidate;
        if (rule == nullptr) throw UsageError("unknown option --" + name);
        const bool takesValue = rule->value != nullptr;
        if (takesValue && !inlineValue) {
            if (k + 1 >= argc) throw UsageError("--" + name + " needs a value");
            // The next word is taken whatever it looks like, so "--gain -5" works, and in "--lib
            // --help" the second word is the value and no call for help.
            value = argv[++k];
        } else if (!takesValue && inlineValue) {
            throw UsageError("--" + name + " takes no value");
        }
        // Flags are stored too, with an empty value, which is how has() finds them. Repeats are
        // all kept, in order.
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

std::vector<std::string> Options::all(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& entry : values_)
        if (entry.first == name) found.push_back(entry.second);
    return found;
}

int64_t Options::integer(const std::string& name, int64_t fallback, int64_t least, int64_t most) const {
    // The fallback is returned without a check against least and most, so a caller may use one
    // outside the range.
    if (!has(name)) return fallback;
    const std::string value = text(name);
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look too large.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(value.c_str(), &end, 10);
    // The end pointer must have reached the terminator: "12x" stops at the x and is refused. Empty
    // text needs its own test, because there the end is reached with nothing read.
    const bool whole = !value.empty() && *end == '\0' && errno != ERANGE;
    if (!whole || parsed < least || parsed > most)
        throw UsageError("--" + name + " wants a whole number from " + std::to_string(least) + " to " +
                         std::to_string(most) + ", not \"" + value + "\"");
    return parsed;
}

uint32_t Options::seed(const std::string& name, uint32_t fallback) const {
    // The range check makes the cast lossless: -1 is refused instead of wrapping to 4294967295.
    return static_cast<uint32_t>(integer(name, fallback, 0, UINT32_MAX));
}

namespace {

// Whether a number the reader took has only zeros before its exponent.
bool writesZero(const std::string& text) {
    // Tells a written zero from an underflow: "0.00e5" has only zeros before the exponent, while
    // "1e-999" fails at its 1. Exponent digits must not count, hence the stop at e.
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

bool namesNan(const std::string& text) {
    // Skips blanks and signs, then compares three letters in either case, as setting bit 0x20
    // lowers an ASCII letter. "-NaN" matches. It only selects which error message is shown.
    size_t at = text.find_first_not_of(" \t+-");
    if (at == std::string::npos) return false;
    const std::string word = text.substr(at, 3);
    return word.size() == 3 && (word[0] | 0x20) == 'n' && (word[1] | 0x20) == 'a' && (word[2] | 0x20) == 'n';
}

}  // namespace

double Options::number(const std::string& name, double fallback) const {
    if (!has(name)) return fallback;
    const std::string value = text(name);
    // Read as the plug-ins read a threshold that is typed in: decimal only.
    double parsed = 0.0;
    // A false result means the text was not accepted as a number; an accepted one can still be
    // infinite or have shrunk to 0, which the checks below sort out.
    const bool read = vorlix_adapter::readThresholdText(value.c_str(), parsed);
    // "inf", an overflow and "nan" are no settings.
    if ((read && !std::isfinite(parsed)) || (!read && namesNan(value)))
        throw UsageError("--" + name + " wants a finite number, not \"" + value + "\"");
    if (!read) throw UsageError("--" + name + " wants a decimal number, not \"" + value + "\"");
    // Refused like an overflow: a number too small to tell from 0.
    if (parsed == 0.0 && !writesZero(value))
        throw UsageError("--" + name + " must fit a 64-bit float (from 4.9e-324 to 1.8e308 either way, or 0), not \"" +
                         value + "\"");
    return parsed;
}

float Options::singleFloat(const std::string& name, float fallback) const {
    if (!has(name)) return fallback;
    const double value = number(name, fallback);
    // The size is tested first, so 1e39 never reaches the narrowing cast. A value such as 1e-46
    // passes that test but would narrow to 0, so it is refused unless 0 was really meant.
    const bool fits = std::fabs(value) <= static_cast<double>(FLT_MAX) && (value == 0.0 || static_cast<float>(value) != 0.0f);
    if (!fits)
        throw UsageError("--" + name + " must fit a 32-bit float (from 1.4e-45 to 3.4e38 either way, or 0), not \"" +
                         text(name) + "\"");
    return static_cast<float>(value);
}

}  // namespace vorlix_tool
