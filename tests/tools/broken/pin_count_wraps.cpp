// Broken: the pin table's size in bytes is computed in 32 bits, so a huge
// HOST_PIN_COUNT wraps to a short allocation, and the records of the three
// described pins are built past its end. Nothing crashes there; the damage
// is to the allocator's own bookkeeping. Counts that do not wrap build the
// real table.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "broken_entry_points.h"
#include "module.h"

namespace {

class WrappingModule : public vorlix::Module {
public:
    // The module's host calls pass through `relay`, so that the real table
    // build below hears the count already asked for instead of asking twice.
    WrappingModule(vorlix::HostCallback callback, intptr_t hostValue) : Module(&relay, hostValue), host_(callback) {}

    void open() override {
        const auto count = static_cast<int32_t>(callHost(vorlix::HOST_PIN_COUNT, 0, 0, nullptr));
        if (count > 0) {
            const uint32_t bytes = static_cast<uint32_t>(count) * static_cast<uint32_t>(sizeof(vorlix::SEPin));
            auto* table = static_cast<unsigned char*>(std::malloc(bytes == 0 ? 1 : bytes));
            if (table == nullptr) return;
            const int32_t described = count < 3 ? count : 3;
            for (int32_t i = 0; i < described; ++i)
                new (table + static_cast<size_t>(i) * sizeof(vorlix::SEPin)) vorlix::SEPin();
            for (int32_t i = 0; i < described; ++i)
                reinterpret_cast<vorlix::SEPin*>(table + static_cast<size_t>(i) * sizeof(vorlix::SEPin))->~SEPin();
            std::free(table);
        }
        replayedCount_ = count;
        replaying_ = true;
        Module::open();
        replaying_ = false;
    }

private:
    static intptr_t relay(vorlix::InstanceRecord* record, int32_t opcode, int32_t index, int32_t value, void* pointer,
                          float option) {
        auto* self = static_cast<WrappingModule*>(vorlix::SEModule_base::fromObject(record->object));
        if (opcode == vorlix::HOST_PIN_COUNT && self->replaying_) return self->replayedCount_;
        return self->host_ != nullptr ? self->host_(record, opcode, index, value, pointer, option) : 0;
    }

    vorlix::HostCallback host_;
    int32_t replayedCount_ = 0;
    bool replaying_ = false;
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(WrappingModule)
