/*
 * Turns parameter values into text and typed text back into values. Writing holds the value to its
 * range, then takes one of three paths: writeThresholdText for the threshold, a name from the
 * table for a parameter with choices, writeHundredths for the rest. Reading matches names for a
 * parameter with choices and otherwise cuts off a unit and leaves the number to readThresholdText.
 */
#include "parameter_text.h"

#include <cmath>

#include "parameters.h"
#include "threshold_text.h"

namespace vorlix_adapter {

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t lengthOf(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// Whether text[from, to) is `word`, in any case.
bool sameWord(const char* text, size_t from, size_t to, const char* word) {
    const size_t n = lengthOf(word);
    // Comparing lengths first keeps the loop inside [from, to) and stops "2" from matching "2x".
    if (to - from != n) return false;
    for (size_t k = 0; k < n; ++k) {
        if (lower(text[from + k]) != lower(word[k])) return false;
    }
    return true;
}

bool put(const char* out, size_t n, char* text, size_t size) {
    // Room is checked before the first byte is written, terminator included: "100" needs 4 bytes.
    // On failure `text` stays as the caller left it.
    if (n + 1 > size) return false;
    for (size_t k = 0; k < n; ++k) text[k] = out[k];
    text[n] = '\0';
    return true;
}

// `value` to two decimals, the trailing zeros and a lone point dropped, and
// no sign on a zero.
bool writeHundredths(double value, char* text, size_t size) {
    const bool negative = value < 0.0;
    // Rounds the magnitude, so both signs behave alike: -3.456 gives 346 and ends as "-3.46",
    // while -0.004 gives 0 and loses its sign.
    const auto hundredths = static_cast<uint64_t>(std::floor(std::fabs(value) * 100.0 + 0.5));
    char out[32];
    size_t n = 0;
    if (negative && hundredths != 0) out[n++] = '-';
    char reversed[24];
    size_t count = 0;
    uint64_t whole = hundredths / 100;
    // Digits come out lowest first and are turned round below; a do loop, so that a whole part of
    // 0 still writes its "0".
    do {
        reversed[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count > 0) out[n++] = reversed[--count];
    const auto fraction = static_cast<unsigned>(hundredths % 100);
    // A fraction of 5 becomes ".05", 50 becomes ".5".
    if (fraction != 0) {
        out[n++] = '.';
        out[n++] = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out[n++] = static_cast<char>('0' + fraction % 10);
    }
    return put(out, n, text, size);
}

// A number, then spaces and the unit if `unit` is not empty.
bool readNumberWithUnit(const char* text, const char* unit, double& value) {
    size_t end = lengthOf(text);
    while (end > 0 && isSpace(text[end - 1])) --end;
    const size_t unitLength = lengthOf(unit);
    // Without a matching unit the whole text has to be the number; "50%" goes on below and is cut
    // to "50".
    if (unitLength == 0 || end < unitLength || !sameWord(text, end - unitLength, end, unit)) {
        return readThresholdText(text, value);
    }
    // The number before the unit, on its own.
    char number[64];
    const size_t numberLength = end - unitLength;
    if (numberLength >= sizeof number) return false;
    for (size_t k = 0; k < numberLength; ++k) number[k] = text[k];
    number[numberLength] = '\0';
    return readThresholdText(number, value);
}

}  // namespace

bool writeParameterText(uint32_t id, double value, char* text, size_t size) noexcept {
    if (text == nullptr || size == 0) return false;
    text[0] = '\0';
    if (!isParameter(id)) return false;
    const Parameter& p = parameter(id);
    const float held = heldToRange(id, value);
    if (id == kThreshold) return writeThresholdText(static_cast<double>(held), text, size);
    if (p.choices != nullptr) {
        // The held value is already on a whole step, so the cast gives an index within the steps +
        // 1 names: Quality 2.4 is held to 2, "4x".
        const char* name = p.choices[static_cast<uint32_t>(held - p.minimum)];
        return put(name, lengthOf(name), text, size);
    }
    const bool written = writeHundredths(static_cast<double>(held), text, size);
    if (!written) text[0] = '\0';
    return written;
}

bool readParameterText(uint32_t id, const char* text, double& value) noexcept {
    if (text == nullptr || !isParameter(id)) return false;
    const Parameter& p = parameter(id);
    if (p.choices != nullptr) {
        size_t from = 0;
        size_t to = lengthOf(text);
        while (from < to && isSpace(text[from])) ++from;
        while (to > from && isSpace(text[to - 1])) --to;
        for (uint32_t k = 0; k <= p.steps; ++k) {
            if (sameWord(text, from, to, p.choices[k])) {
                value = static_cast<double>(p.minimum) + k;
                return true;
            }
        }
        return false;
    }
    // Read into a local, so that a failure leaves `value` alone; "150%" for Mix reads as 150 and
    // is then held to 100.
    double read = 0.0;
    if (!readNumberWithUnit(text, p.unit, read)) return false;
    value = static_cast<double>(heldToRange(id, read));
    return true;
}

}  // namespace vorlix_adapter
