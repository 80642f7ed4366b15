// The module interface as the host sees it: records read and written by
// offset, written out here from the interface's own tables. The host never
// includes a module library's headers, so a layout fault on either side shows
// up as a failed check or a failed test rather than hiding behind a shared
// struct.
//
// On the 32-bit host every field is one 32-bit word at the offset shown. On a
// 64-bit build the address-carrying words (marked "word") are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix_host {

struct WireRecord;
struct WireEvent;

// Every entry and callback is a plain C function in the platform's default
// C calling convention, which on 32-bit x86 Windows is __cdecl.
#if defined(_WIN32) && defined(__i386__)
#define VORLIX_HOST_CDECL __cdecl
#else
#define VORLIX_HOST_CDECL
#endif

// The host (this side) calls the exports from any thread, and one
// instance's dispatch, event and processing entries one at a time; the
// module calls WireCallback only from inside one of those calls, on its
// thread.
extern "C" {
// The host's service function, which the module calls.
using WireCallback = intptr_t(VORLIX_HOST_CDECL*)(WireRecord* record, int32_t opcode, int32_t index,
                                                  int32_t value, void* pointer, float option);
// record.dispatch: opcodes, from makeModule's answer until close returns.
using WireDispatch = intptr_t(VORLIX_HOST_CDECL*)(WireRecord* record, int32_t opcode, int32_t index,
                                                  int32_t value, void* pointer, float option);
// record.process: the installed routine, typically on the audio thread.
using WireProcess = void(VORLIX_HOST_CDECL*)(void* object, int32_t offset, int32_t count);
// record.event: between processing calls of the same instance.
using WireEventEntry = void(VORLIX_HOST_CDECL*)(void* object, WireEvent* event);
// The two exports, callable from any thread, sharing no state.
using WireGetModuleProperties = int32_t(VORLIX_HOST_CDECL*)(int32_t index, void* info);
using WireMakeModule = WireRecord*(VORLIX_HOST_CDECL*)(int32_t index, int32_t kind, WireCallback callback,
                                                       intptr_t hostValue);
}

struct WireModuleInfo {
    const char* name;          //  0
    const char* id;            //  4
    const char* about;         //  8
    int32_t field12;           // 12  host's own, must survive
    int32_t field16;           // 16  host's own, must survive
    int32_t interfaceVersion;  // 20
};

struct WireRecord {
    uint32_t magic;           //  0
    int32_t version;          //  4
    intptr_t hostValue;       //  8  word
    void* object;             // 12  word
    int32_t word16;           // 16  must stay 0
    WireDispatch dispatch;    // 20  word
    WireProcess process;      // 24  word
    WireEventEntry event;     // 28  word
    int32_t words32[4];       // 32..47  must stay 0
};

struct WirePinInfo {
    void* variable;           //  0  word
    int32_t direction;        //  4
    int32_t dataType;         //  8
    const char* name;         // 12  word
    const char* defaultText;  // 16  word
    int32_t word20;           // 20  never written by a module
    int32_t flags;            // 24
    int32_t word28;           // 28  never written by a module
};

struct WireEvent {
    intptr_t param;     //  0  word
    int32_t type;       //  4
    int32_t value;      //  8
    uint16_t extra;     // 12
    uint16_t pad14;     // 14
    intptr_t target;    // 16  word
};

struct WireRoutineField {
    int32_t kind;       //  0
    int32_t width;      //  4
    intptr_t address;   //  8  word
    int32_t word12;     // 12
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(WireModuleInfo) == 24, "ModuleInfo is 24 bytes");
static_assert(offsetof(WireModuleInfo, name) == 0 && offsetof(WireModuleInfo, id) == 4 &&
                  offsetof(WireModuleInfo, about) == 8 && offsetof(WireModuleInfo, field12) == 12 &&
                  offsetof(WireModuleInfo, field16) == 16 && offsetof(WireModuleInfo, interfaceVersion) == 20,
              "ModuleInfo offsets");
static_assert(sizeof(WireRecord) == 48, "the instance record is twelve words");
static_assert(offsetof(WireRecord, magic) == 0 && offsetof(WireRecord, version) == 4 &&
                  offsetof(WireRecord, hostValue) == 8 && offsetof(WireRecord, object) == 12 &&
                  offsetof(WireRecord, word16) == 16 && offsetof(WireRecord, dispatch) == 20 &&
                  offsetof(WireRecord, process) == 24 && offsetof(WireRecord, event) == 28 &&
                  offsetof(WireRecord, words32) == 32,
              "instance record offsets");
static_assert(sizeof(WirePinInfo) == 32, "PinInfo is 32 bytes");
static_assert(offsetof(WirePinInfo, variable) == 0 && offsetof(WirePinInfo, direction) == 4 &&
                  offsetof(WirePinInfo, dataType) == 8 && offsetof(WirePinInfo, name) == 12 &&
                  offsetof(WirePinInfo, defaultText) == 16 && offsetof(WirePinInfo, word20) == 20 &&
                  offsetof(WirePinInfo, flags) == 24 && offsetof(WirePinInfo, word28) == 28,
              "PinInfo offsets");
static_assert(sizeof(WireEvent) == 20, "the event is five words");
static_assert(offsetof(WireEvent, param) == 0 && offsetof(WireEvent, type) == 4 &&
                  offsetof(WireEvent, value) == 8 && offsetof(WireEvent, extra) == 12 &&
                  offsetof(WireEvent, pad14) == 14 && offsetof(WireEvent, target) == 16,
              "event offsets");
static_assert(sizeof(WireRoutineField) == 16, "routine field answer is four words");
static_assert(offsetof(WireRoutineField, kind) == 0 && offsetof(WireRoutineField, width) == 4 &&
                  offsetof(WireRoutineField, address) == 8 && offsetof(WireRoutineField, word12) == 12,
              "routine field answer offsets");
#endif

// Values of the interface, as the host knows them.
namespace wire {
constexpr int32_t INTERFACE_VERSION = 2230;
constexpr uint32_t RECORD_MAGIC = 0xFB3BF88Bu;

constexpr int32_t OP_OPEN = 0;
constexpr int32_t OP_CLOSE = 1;
constexpr int32_t OP_SAMPLE_RATE = 2;
constexpr int32_t OP_BLOCK_SIZE = 3;
constexpr int32_t OP_PIN_INFO = 6;
constexpr int32_t OP_OPCODE8 = 8;
constexpr int32_t OP_OPCODE12 = 12;
constexpr int32_t OP_ROUTINE_FIELD = 13;

constexpr int32_t HOST_PIN_STATE = 0;
constexpr int32_t HOST_STAMP = 3;
constexpr int32_t HOST_PIN_VALUE = 7;
constexpr int32_t HOST_SETTLED = 10;
constexpr int32_t HOST_PIN_COUNT = 14;
constexpr int32_t HOST_PROCESS_CHANGED = 22;

constexpr int32_t EVENT_PIN_STATE = 0;
constexpr int32_t EVENT_FORWARD = 2;
constexpr int32_t EVENT_RUN_ROUTINE = 21;

constexpr int32_t STATE_STOPPED = 0;
constexpr int32_t STATE_ONE_CHANGE = 1;
constexpr int32_t STATE_STREAMING = 2;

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
}  // namespace wire

}  // namespace vorlix_host
