// The module's record of one host pin, and the table of them built at open.
#pragma once

#include <cstdint>

namespace vorlix {

class SEModule_base;

class SEPin {
public:
    // Every field starts zeroed, so a record the build leaves unfilled reads
    // as empty (no owner) rather than as leftover memory.
    SEPin() = default;
    virtual ~SEPin() = default;

    SEPin(const SEPin&) = delete;
    SEPin& operator=(const SEPin&) = delete;

    bool isFilled() const { return owner != nullptr; }

    void* variable = nullptr;        // the pin's value: module variable, own storage, or null
    SEModule_base* owner = nullptr;  // the module that built the table; null when unfilled
    int32_t index = 0;               // position in the table, as named in events
    int32_t state = 0;               // stream state, STATE_STOPPED when built
    int32_t dataType = 0;            // PIN_TYPE_*
    unsigned char storage[4] = {};   // own value storage for pins without a variable
};

// The pin table: one array of records that knows its own length.
struct PinTable {
    SEPin* records = nullptr;
    int32_t count = 0;

    bool empty() const { return records == nullptr; }
    SEPin* at(intptr_t position) const {
        return (records != nullptr && position >= 0 && position < count) ? &records[position] : nullptr;
    }
    // Destroys every record, then frees the array.
    void release() {
        delete[] records;
        records = nullptr;
        count = 0;
    }
};

}  // namespace vorlix
