// The base class of every module object: it embeds the record the host holds
// and serves the host's opcodes and events through virtual operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_interface.h"
#include "se_pin.h"

namespace vorlix {

// The installed processing routine as the host's routine-field opcode sees
// it: the entry followed by three words that are always 0.
struct ProcessRoutine {
    ProcessEntry entry;
    int32_t companion[3];

    static ProcessRoutine of(ProcessEntry e) { return ProcessRoutine{e, {0, 0, 0}}; }
    bool operator==(const ProcessRoutine& o) const {
        return entry == o.entry && companion[0] == o.companion[0] &&
               companion[1] == o.companion[1] && companion[2] == o.companion[2];
    }
    bool operator!=(const ProcessRoutine& o) const { return !(*this == o); }
};

#if INTPTR_MAX == INT32_MAX
// OP_ROUTINE_FIELD reports this field as 16 bytes wide: the entry, then the
// three companion words.
static_assert(sizeof(ProcessRoutine) == 16 && offsetof(ProcessRoutine, entry) == 0 &&
                  offsetof(ProcessRoutine, companion) == 4,
              "ProcessRoutine layout");
#endif

// Does nothing with anything: the routine of a module that is not open.
void idleProcess(void* object, int32_t offset, int32_t count);

class SEModule_base {
public:
    SEModule_base(HostCallback callback, intptr_t hostValue);

    SEModule_base(const SEModule_base&) = delete;
    SEModule_base& operator=(const SEModule_base&) = delete;

    // The virtual operations, in the order the host's binary contract fixes.
    virtual ~SEModule_base();
    virtual void pinStateChanged(SEPin* pin);
    virtual void onEvent(HostEvent* event);
    virtual intptr_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer, float option);
    virtual void open();  // builds the pin table
    virtual void close();
    virtual void onPairHook(int32_t first, int32_t second);
    virtual void applySampleRate(float rate);
    virtual void applyBlockSize(int32_t size);
    virtual float sampleRate() const;
    virtual int32_t blockSize() const;
    virtual bool describePin(int32_t index, PinInfo* info);
    virtual bool queryHook(int32_t value);
    virtual bool secondQueryHook(int32_t value);
    virtual void onOpcode8();
    virtual void onOpcode8Index(int32_t index);
    virtual void onEventType2(intptr_t param, int32_t value, uint16_t extra);
    virtual void onOpcode12(int32_t value, int32_t index, void* data);

    InstanceRecord* instanceRecord() { return &record_; }
    static SEModule_base* fromObject(void* object) { return static_cast<SEModule_base*>(object); }

    // Every call to the host goes through here: own record, option 0.0, and
    // 0 without calling anything when the host gave no callback.
    intptr_t callHost(int32_t opcode, int32_t index, int32_t value, void* pointer);

    // Installs a routine into the field and the record; tells the host only
    // when it really changed.
    void setProcessRoutine(const ProcessRoutine& routine);

    const PinTable& pins() const { return pins_; }

protected:
    // False when the last open stopped on a failed table allocation; the
    // module then leaves its processing routine as it was.
    bool pinTableBuilt() const { return pinTableBuilt_; }

private:
    bool buildPinTable();
    void fillDescribedPin(SEPin& pin, const PinInfo& info, int32_t position);
    void fillRepeatPin(SEPin& pin, int32_t dataType, int32_t position);
    void giveOwnStorage(SEPin& pin);

    HostCallback hostCallback_;
    InstanceRecord record_;
    float sampleRate_;
    int32_t blockSize_;
    PinTable pins_;
    ProcessRoutine processRoutine_;
    bool pinTableBuilt_ = false;
};

}  // namespace vorlix
