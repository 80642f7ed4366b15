// The base open: turns the module's pin descriptions and the host's pin count
// into the pin table.
#include <cstring>
#include <limits>
#include <new>

#include "se_module_base.h"

namespace vorlix {

namespace {

bool isSkipped(const PinInfo& info) {
    return (info.flags & PIN_SKIP) != 0 && (info.flags & PIN_KEEP) == 0;
}

void clear(PinInfo& info) { std::memset(&info, 0, sizeof info); }

// Allocates `count` records, or null. A table whose size in bytes does not
// fit in 32 bits is refused outright rather than allocated short.
SEPin* allocateRecords(int32_t count) {
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(SEPin);
    if (bytes > std::numeric_limits<uint32_t>::max()) return nullptr;
    return new (std::nothrow) SEPin[static_cast<size_t>(count)];
}

}  // namespace

bool SEModule_base::buildPinTable() {
    const intptr_t answer = callHost(HOST_PIN_COUNT, 0, 0, nullptr);
    // The count is a 32-bit value; a wider answer keeps only its low word.
    const auto count = static_cast<int32_t>(answer);

    if (count > 0) {
        SEPin* records = allocateRecords(count);
        if (records == nullptr) return false;  // the old table, if any, stays
        pins_.release();
        pins_.records = records;
        pins_.count = count;
    }

    PinInfo info;
    clear(info);
    int32_t n = 0;  // describe index
    int32_t i = 0;  // table position
    if (describePin(0, &info)) {
        for (;;) {
            if (i >= count) break;  // the description in hand gets no record
            if (!isSkipped(info)) {
                fillDescribedPin(pins_.records[i], info, i);
                ++i;
            }
            clear(info);
            ++n;
            if (!describePin(n, &info)) break;
        }
    }

    // Describe again the last pin asked about; its answer is not looked at.
    clear(info);
    describePin(n - 1, &info);
    if (isSkipped(info) || (info.flags & PIN_REPEAT_LAST) == 0 || i >= count) return true;

    for (; i < count; ++i) fillRepeatPin(pins_.records[i], info.dataType, i);
    return true;
}

void SEModule_base::fillDescribedPin(SEPin& pin, const PinInfo& info, int32_t position) {
    pin.owner = this;
    pin.index = position;
    pin.dataType = info.dataType;
    pin.variable = info.variable;
    pin.state = STATE_STOPPED;
    if (pin.variable != nullptr) {
        std::memset(pin.storage, 0, sizeof pin.storage);
        return;
    }
    giveOwnStorage(pin);
}

void SEModule_base::fillRepeatPin(SEPin& pin, int32_t dataType, int32_t position) {
    pin.owner = this;
    pin.index = position;
    pin.dataType = dataType;
    pin.variable = nullptr;
    pin.state = STATE_STOPPED;
    giveOwnStorage(pin);
}

// A pin without a variable keeps its value in the record itself.
void SEModule_base::giveOwnStorage(SEPin& pin) {
    switch (pin.dataType) {
        case PIN_TYPE_INT16: {
            const int16_t zero = 0;
            std::memcpy(pin.storage, &zero, sizeof zero);
            break;
        }
        case PIN_TYPE_BYTE:
            pin.storage[0] = 0;
            break;
        case PIN_TYPE_AUDIO: {
            const auto value = static_cast<int32_t>(callHost(HOST_PIN_VALUE, pin.index, 0, nullptr));
            std::memcpy(pin.storage, &value, sizeof value);
            break;
        }
        case PIN_TYPE_FLOAT: {
            const float zero = 0.0f;
            std::memcpy(pin.storage, &zero, sizeof zero);
            break;
        }
        case PIN_TYPE_INT32: {
            const int32_t zero = 0;
            std::memcpy(pin.storage, &zero, sizeof zero);
            break;
        }
        default:
            return;  // no storage: the variable stays null
    }
    pin.variable = pin.storage;
}

}  // namespace vorlix
