#include "threshold_text.h"

#include <cstdint>
#include <limits>

#include "parameters.h"

namespace vorlix_adapter {

namespace {

constexpr int kDigits = 4;

// 10^n as a double, exact for 0 <= n <= 22.
double powerOfTen(int n) {
    double power = 1.0;
    for (int k = 0; k < n; ++k) power *= 10.0;
    return power;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` starts with `word`, in any case; the length taken.
size_t startsWith(const char* text, const char* word) {
    size_t n = 0;
    for (; word[n] != '\0'; ++n) {
        if (lower(text[n]) != word[n]) return 0;
    }
    return n;
}

}  // namespace

bool writeThresholdText(double value, char* text, size_t size) noexcept {
    if (text == nullptr || size == 0) return false;
    text[0] = '\0';
    // Held to 0.01..10, so always the fixed-point form of %g. A float times
    // 10^k (k <= 6) is exact in a double: 24 bits and at most 20 more.
    const double v = static_cast<double>(usableThreshold(value));
    int exponent = 1;  // 10^exponent <= v < 10^(exponent + 1)
    while (exponent > -3 && v < powerOfTen(exponent + 3) / 1000.0) --exponent;
    int shift = kDigits - 1 - exponent;  // v * 10^shift has kDigits digits before the point
    double scaled = v * powerOfTen(shift);
    // To the nearest integer, an exact half to the even one, as printf rounds.
    auto digits = static_cast<uint32_t>(scaled);
    const double rest = scaled - static_cast<double>(digits);
    if (rest > 0.5 || (rest == 0.5 && (digits & 1u) != 0)) ++digits;
    if (digits == 10000u) {  // rounded up into the next decade
        digits = 1000u;
        --shift;
    }
    // The digits, the point `shift` places from the right, leading zeros
    // for a value below 1, and no trailing zeros after the point.
    char out[16];
    size_t n = 0;
    char reversed[8];
    size_t count = 0;
    for (uint32_t d = digits; d != 0; d /= 10) reversed[count++] = static_cast<char>('0' + d % 10);
    const int whole = static_cast<int>(count) - shift;  // digits before the point
    if (whole <= 0) {
        out[n++] = '0';
        out[n++] = '.';
        for (int k = 0; k < -whole; ++k) out[n++] = '0';
    }
    for (size_t k = count; k-- > 0;) {
        out[n++] = reversed[k];
        if (whole > 0 && static_cast<int>(count - k) == whole && k != 0) out[n++] = '.';
    }
    for (int k = whole - static_cast<int>(count); k > 0; --k) out[n++] = '0';
    bool hasPoint = false;
    for (size_t k = 0; k < n; ++k) hasPoint = hasPoint || out[k] == '.';
    if (hasPoint) {
        while (out[n - 1] == '0') --n;
        if (out[n - 1] == '.') --n;
    }
    if (n + 1 > size) return false;
    for (size_t k = 0; k < n; ++k) text[k] = out[k];
    text[n] = '\0';
    return true;
}

bool readThresholdText(const char* text, double& value) noexcept {
    if (text == nullptr) return false;
    const char* at = text;
    while (isSpace(*at)) ++at;
    bool negative = false;
    if (*at == '+' || *at == '-') negative = *at++ == '-';
    double result = 0.0;
    if (const size_t word = startsWith(at, "infinity") != 0 ? 8 : startsWith(at, "inf")) {
        at += word;
        result = std::numeric_limits<double>::infinity();
    } else {
        // Up to 19 significant digits exactly, in an integer; the decimal
        // exponent counts the places of the point and of digits past them.
        uint64_t mantissa = 0;
        int significant = 0;
        int exponent = 0;
        bool anyDigit = false;
        bool point = false;
        for (;; ++at) {
            if (*at == '.' && !point) {
                point = true;
                continue;
            }
            if (!isDigit(*at)) break;
            anyDigit = true;
            const auto digit = static_cast<uint64_t>(*at - '0');
            if (significant < 19) {
                if (mantissa != 0 || digit != 0) ++significant;
                mantissa = mantissa * 10 + digit;
                if (point) --exponent;
            } else if (!point) {
                ++exponent;  // a digit beyond the 19 kept, before the point
            }
        }
        if (!anyDigit) return false;
        if (lower(*at) == 'e') {
            const char* e = at + 1;
            bool down = false;
            if (*e == '+' || *e == '-') down = *e++ == '-';
            if (isDigit(*e)) {
                int power = 0;
                for (; isDigit(*e); ++e) {
                    if (power < 100000) power = power * 10 + (*e - '0');
                }
                exponent += down ? -power : power;
                at = e;
            }
        }
        // A mantissa below 2^53 and a power of ten up to 10^22 are exact
        // doubles, so one multiplication or division rounds once, to the
        // nearest. Beyond, the steps round a few times; past the doubles'
        // range the value is 0 or infinite.
        result = static_cast<double>(mantissa);
        if (mantissa != 0) {
            for (; exponent > 22; exponent -= 22) result *= powerOfTen(22);
            for (; exponent < -22; exponent += 22) result /= powerOfTen(22);
            result = exponent >= 0 ? result * powerOfTen(exponent) : result / powerOfTen(-exponent);
        }
    }
    while (*at == ' ') ++at;  // spaces after the number, as a text field may pad it
    if (*at != '\0') return false;
    value = negative ? -result : result;
    return true;
}

}  // namespace vorlix_adapter
