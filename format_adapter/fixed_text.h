// ASCII text into the fixed-size text fields of a format's records: plain
// chars, or UTF-16 units (int16_t, as VST3 keeps them). Cut to fit and
// always ended, so no host reads past a field.
#pragma once

#include <cstddef>

namespace vorlix_adapter {

template <class Unit>
void copyText(Unit* to, size_t size, const char* from) {
    if (size == 0) return;
    size_t k = 0;
    for (; k + 1 < size && from[k] != '\0'; ++k) to[k] = static_cast<Unit>(static_cast<unsigned char>(from[k]));
    to[k] = 0;
}

template <class Unit, size_t N>
void copyText(Unit (&to)[N], const char* from) {
    copyText(to, N, from);
}

}  // namespace vorlix_adapter
