#include "se_module_base.h"

#include <cstring>

#include "module_routine.h"

namespace vorlix {

namespace {

// The record's entries: plain C-convention functions that find the object.
intptr_t dispatchEntry(InstanceRecord* record, int32_t opcode, int32_t index, int32_t value,
                       void* pointer, float option) {
    return SEModule_base::fromObject(record->object)->dispatch(opcode, index, value, pointer, option);
}

void eventEntry(void* object, HostEvent* event) {
    SEModule_base::fromObject(object)->onEvent(event);
}

// The single answer to OP_ROUTINE_FIELD, shared by all instances: each call
// overwrites what an earlier caller received. Instances on different threads
// may ask at once, so every word is written with a relaxed atomic store: the
// record keeps its plain layout and its one address, and a reader sees each
// word whole, as some caller wrote it.
RoutineFieldInfo routineFieldInfo;

template <typename Word>
void storeShared(Word& word, Word value) {
    static_assert(__atomic_always_lock_free(sizeof(Word), 0), "a word of the answer is stored lock-free");
    __atomic_store_n(&word, value, __ATOMIC_RELAXED);
}

}  // namespace

void idleProcess(void*, int32_t, int32_t) {}

SEModule_base::SEModule_base(HostCallback callback, intptr_t hostValue)
    : hostCallback_(callback),
      sampleRate_(44100.0f),
      blockSize_(1024),
      processRoutine_(ProcessRoutine::of(idleProcess)) {
    std::memset(&record_, 0, sizeof record_);
    record_.magic = RECORD_MAGIC;
    record_.version = RECORD_VERSION;
    record_.hostValue = hostValue;
    record_.object = static_cast<void*>(this);
    record_.dispatch = dispatchEntry;
    record_.process = processRoutine_.entry;
    record_.event = eventEntry;
}

SEModule_base::~SEModule_base() { pins_.release(); }

void SEModule_base::pinStateChanged(SEPin*) {}

void SEModule_base::onEvent(HostEvent* event) {
    if (event == nullptr) return;
    switch (event->type) {
        case EVENT_PIN_STATE: {
            // Positions outside the table and records the build left empty
            // name no pin: the event is dropped.
            SEPin* pin = pins_.at(event->target);
            if (pin == nullptr || !pin->isFilled()) return;
            pin->state = event->value;
            pin->owner->pinStateChanged(pin);
            // A one-off change lives only for the event that carries it.
            if (event->value == STATE_ONE_CHANGE) pin->state = STATE_STOPPED;
            return;
        }
        case EVENT_FORWARD:
            onEventType2(event->param, event->value, event->extra);
            return;
        case EVENT_RUN_ROUTINE:
            if (event->target != 0) runModuleRoutine(reinterpret_cast<ModuleRoutine>(event->target), this);
            return;
        default:
            return;
    }
}

intptr_t SEModule_base::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                 float option) {
    switch (opcode) {
        case OP_OPEN:
            open();
            return 0;
        case OP_CLOSE:
            close();
            delete this;
            return 1;
        case OP_SAMPLE_RATE:
            applySampleRate(option);
            return 0;
        case OP_BLOCK_SIZE:
            applyBlockSize(value);
            return 0;
        case OP_PIN_INFO:
            if (pointer == nullptr) return 0;
            return describePin(index, static_cast<PinInfo*>(pointer)) ? 1 : 0;
        case OP_OPCODE8:
            onOpcode8();
            if (index > 0) onOpcode8Index(index);
            return 0;
        case OP_OPCODE12:
            onOpcode12(value, index, pointer);
            return 0;
        case OP_ROUTINE_FIELD:
            storeShared(routineFieldInfo.kind, int32_t{1});
            storeShared(routineFieldInfo.width, static_cast<int32_t>(sizeof processRoutine_));
            storeShared(routineFieldInfo.address, reinterpret_cast<intptr_t>(&processRoutine_));
            storeShared(routineFieldInfo.reserved, int32_t{0});
            return reinterpret_cast<intptr_t>(&routineFieldInfo);
        default:
            return 0;
    }
}

void SEModule_base::open() { pinTableBuilt_ = buildPinTable(); }

void SEModule_base::close() {}
void SEModule_base::onPairHook(int32_t, int32_t) {}
void SEModule_base::applySampleRate(float rate) { sampleRate_ = rate; }
void SEModule_base::applyBlockSize(int32_t size) { blockSize_ = size; }
float SEModule_base::sampleRate() const { return sampleRate_; }
int32_t SEModule_base::blockSize() const { return blockSize_; }
bool SEModule_base::describePin(int32_t, PinInfo*) { return false; }
bool SEModule_base::queryHook(int32_t) { return false; }
bool SEModule_base::secondQueryHook(int32_t) { return false; }
void SEModule_base::onOpcode8() {}
void SEModule_base::onOpcode8Index(int32_t) {}
void SEModule_base::onEventType2(intptr_t, int32_t, uint16_t) {}
void SEModule_base::onOpcode12(int32_t, int32_t, void*) {}

intptr_t SEModule_base::callHost(int32_t opcode, int32_t index, int32_t value, void* pointer) {
    if (hostCallback_ == nullptr) return 0;
    return hostCallback_(&record_, opcode, index, value, pointer, 0.0f);
}

void SEModule_base::setProcessRoutine(const ProcessRoutine& routine) {
    if (routine == processRoutine_) return;
    processRoutine_ = routine;
    record_.process = routine.entry;
    callHost(HOST_PROCESS_CHANGED, 0, 0, nullptr);
}

}  // namespace vorlix
