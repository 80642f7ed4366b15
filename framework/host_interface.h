// The records and opcodes shared with the host. These are wire formats: the
// host was built separately and reads them by offset, so nothing here may be
// reordered or resized.
//
// Widths: on the 32-bit target every field is one 32-bit little-endian word
// and the offsets are those written beside each field. On a 64-bit build each
// word that carries an address (marked "word") widens to the pointer size,
// intptr_t; the other fields keep their 32-bit widths and the compiler's
// natural alignment decides the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix {

struct InstanceRecord;
struct HostEvent;

// ---------------------------------------------------------------- entries --

// Every entry and callback is a plain C function in the platform's default C
// calling convention: on 32-bit x86 Windows __cdecl (arguments on the stack,
// the caller removes them), named here so that no compiler setting can
// change it.
#if defined(_WIN32) && defined(__i386__)
#define VORLIX_CDECL __cdecl
#else
#define VORLIX_CDECL
#endif

// Who calls what: the exported functions share no mutable state and may be
// called from any thread. The host makes the dispatch, event and processing
// calls of one instance one at a time, from whichever thread it likes
// (processing typically from its audio thread); calls of different
// instances may run at once and share only the routine-field answer.
extern "C" {
// The host's service function, called by the module only from inside one
// of the host's own calls to it (open, an event, a processing call), on
// that call's thread. The module passes its own record and an option of
// 0.0; the answer is a word (an address-sized integer).
using HostCallback = intptr_t(VORLIX_CDECL*)(InstanceRecord* record, int32_t opcode, int32_t index,
                                             int32_t value, void* pointer, float option);

// record.dispatch: called by the host with the record it holds, from
// makeModule's answer until the close opcode returns.
using DispatchEntry = intptr_t(VORLIX_CDECL*)(InstanceRecord* record, int32_t opcode, int32_t index,
                                              int32_t value, void* pointer, float option);

// record.process: the installed processing routine, called with
// record.object, typically on the host's audio thread; before open it is
// the idle routine, which touches nothing.
using ProcessEntry = void(VORLIX_CDECL*)(void* object, int32_t offset, int32_t count);

// record.event: called with record.object and a host-owned event, between
// processing calls of the same instance.
using EventEntry = void(VORLIX_CDECL*)(void* object, HostEvent* event);
}

// ---------------------------------------------------------------- records --

// Filled by getModuleProperties; owned by the host.
struct ModuleInfo {
    const char* name;          //  0  word: display name
    const char* id;            //  4  word: unique identifier
    const char* about;         //  8  word: about text
    int32_t hostField12;       // 12  32-bit: the host's, never written
    int32_t hostField16;       // 16  32-bit: the host's, never written
    int32_t interfaceVersion;  // 20  32-bit: always INTERFACE_VERSION
};

// Embedded in each module object; its address is the instance's handle.
struct InstanceRecord {
    uint32_t magic;          //  0  32-bit: RECORD_MAGIC
    int32_t version;         //  4  32-bit: RECORD_VERSION
    intptr_t hostValue;      //  8  word: makeModule's fourth argument, opaque
    void* object;            // 12  word: the module object holding this record
    int32_t reserved16;      // 16  32-bit: 0, never read or changed
    DispatchEntry dispatch;  // 20  word: dispatch entry
    ProcessEntry process;    // 24  word: the installed processing routine
    EventEntry event;        // 28  word: event entry
    int32_t reserved32[4];   // 32..47  four 32-bit words: 0, never read or changed
};

// A pin's description: filled by describePin, or passed by the host with
// OP_PIN_INFO.
struct PinInfo {
    void* variable;           //  0  word: the module's variable for the pin, or null
    int32_t direction;        //  4  32-bit: PIN_IN or PIN_OUT
    int32_t dataType;         //  8  32-bit: PIN_TYPE_*
    const char* name;         // 12  word: pin name
    const char* defaultText;  // 16  word: default value as text
    int32_t spare20;          // 20  32-bit: never written
    int32_t flags;            // 24  32-bit: PIN_REPEAT_LAST | PIN_SKIP | PIN_KEEP
    int32_t spare28;          // 28  32-bit: never written
};

// An event; owned by the host, never written by the module.
struct HostEvent {
    intptr_t param;     //  0  word: EVENT_FORWARD only, passed on unchanged
    int32_t type;       //  4  32-bit: EVENT_*
    int32_t value;      //  8  32-bit: new stream state, or forwarded value
    uint16_t extra;     // 12  16-bit: EVENT_FORWARD only
    uint16_t unused14;  // 14  16-bit: never read
    intptr_t target;    // 16  word: pin table position, or a ModuleRoutine
};

// The answer to OP_ROUTINE_FIELD: one static record shared by all instances.
struct RoutineFieldInfo {
    int32_t kind;          //  0  32-bit: 1
    int32_t width;         //  4  32-bit: width in bytes of the routine field
    intptr_t address;      //  8  word: address of the caller's routine field
    int32_t reserved;      // 12  32-bit: 0
};

#if INTPTR_MAX == INT32_MAX
// The 32-bit host's layouts, field by field.
static_assert(sizeof(void*) == 4 && sizeof(DispatchEntry) == 4 && sizeof(ProcessEntry) == 4 &&
                  sizeof(EventEntry) == 4 && sizeof(HostCallback) == 4,
              "addresses and entries are one 32-bit word");

static_assert(sizeof(ModuleInfo) == 24, "ModuleInfo is six words");
static_assert(offsetof(ModuleInfo, name) == 0 && offsetof(ModuleInfo, id) == 4 &&
                  offsetof(ModuleInfo, about) == 8 && offsetof(ModuleInfo, hostField12) == 12 &&
                  offsetof(ModuleInfo, hostField16) == 16 && offsetof(ModuleInfo, interfaceVersion) == 20,
              "ModuleInfo offsets");

static_assert(sizeof(InstanceRecord) == 48, "InstanceRecord is twelve words");
static_assert(offsetof(InstanceRecord, magic) == 0 && offsetof(InstanceRecord, version) == 4 &&
                  offsetof(InstanceRecord, hostValue) == 8 && offsetof(InstanceRecord, object) == 12 &&
                  offsetof(InstanceRecord, reserved16) == 16 && offsetof(InstanceRecord, dispatch) == 20 &&
                  offsetof(InstanceRecord, process) == 24 && offsetof(InstanceRecord, event) == 28 &&
                  offsetof(InstanceRecord, reserved32) == 32,
              "InstanceRecord offsets");

static_assert(sizeof(PinInfo) == 32, "PinInfo is eight words");
static_assert(offsetof(PinInfo, variable) == 0 && offsetof(PinInfo, direction) == 4 &&
                  offsetof(PinInfo, dataType) == 8 && offsetof(PinInfo, name) == 12 &&
                  offsetof(PinInfo, defaultText) == 16 && offsetof(PinInfo, spare20) == 20 &&
                  offsetof(PinInfo, flags) == 24 && offsetof(PinInfo, spare28) == 28,
              "PinInfo offsets");

static_assert(sizeof(HostEvent) == 20, "HostEvent is read up to byte 19");
static_assert(offsetof(HostEvent, param) == 0 && offsetof(HostEvent, type) == 4 &&
                  offsetof(HostEvent, value) == 8 && offsetof(HostEvent, extra) == 12 &&
                  offsetof(HostEvent, unused14) == 14 && offsetof(HostEvent, target) == 16,
              "HostEvent offsets");

static_assert(sizeof(RoutineFieldInfo) == 16, "RoutineFieldInfo is four words");
static_assert(offsetof(RoutineFieldInfo, kind) == 0 && offsetof(RoutineFieldInfo, width) == 4 &&
                  offsetof(RoutineFieldInfo, address) == 8 && offsetof(RoutineFieldInfo, reserved) == 12,
              "RoutineFieldInfo offsets");
#endif

// -------------------------------------------------------------- constants --

constexpr int32_t INTERFACE_VERSION = 2230;
constexpr uint32_t RECORD_MAGIC = 0xFB3BF88Bu;
constexpr int32_t RECORD_VERSION = 1;
constexpr int32_t MODULE_KIND = 1;  // the only kind makeModule makes

// Dispatcher opcodes (host -> module, through record.dispatch).
constexpr int32_t OP_OPEN = 0;
constexpr int32_t OP_CLOSE = 1;
constexpr int32_t OP_SAMPLE_RATE = 2;
constexpr int32_t OP_BLOCK_SIZE = 3;
constexpr int32_t OP_PIN_INFO = 6;
constexpr int32_t OP_OPCODE8 = 8;
constexpr int32_t OP_OPCODE12 = 12;
constexpr int32_t OP_ROUTINE_FIELD = 13;

// Host opcodes (module -> host, through HostCallback).
constexpr int32_t HOST_PIN_STATE = 0;
constexpr int32_t HOST_STAMP = 3;
constexpr int32_t HOST_PIN_VALUE = 7;
constexpr int32_t HOST_SETTLED = 10;
constexpr int32_t HOST_PIN_COUNT = 14;
constexpr int32_t HOST_PROCESS_CHANGED = 22;

// Event types (HostEvent.type).
constexpr int32_t EVENT_PIN_STATE = 0;
constexpr int32_t EVENT_FORWARD = 2;
constexpr int32_t EVENT_RUN_ROUTINE = 21;

// Stream states: below STATE_STREAMING counts as static.
constexpr int32_t STATE_STOPPED = 0;
constexpr int32_t STATE_ONE_CHANGE = 1;
constexpr int32_t STATE_STREAMING = 2;

// Pin directions, flags and data types (PinInfo).
constexpr int32_t PIN_IN = 0;
constexpr int32_t PIN_OUT = 1;
constexpr int32_t PIN_REPEAT_LAST = 0x8;
constexpr int32_t PIN_SKIP = 0x400;
constexpr int32_t PIN_KEEP = 0x8000;
constexpr int32_t PIN_TYPE_INT16 = 0;
constexpr int32_t PIN_TYPE_BYTE = 4;
constexpr int32_t PIN_TYPE_AUDIO = 5;
constexpr int32_t PIN_TYPE_FLOAT = 6;
constexpr int32_t PIN_TYPE_INT32 = 8;

}  // namespace vorlix
