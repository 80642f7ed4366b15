// Calls an entry the way a 32-bit Windows host may: cdecl, with the stack
// pointer at a chosen residue modulo 16 where the arguments start. Windows
// promises only 4-byte alignment there, so every entry must work at 0, 4, 8
// and 12. 32-bit x86 Windows builds only.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "entry_caller.h"

namespace vorlix_host {

// What one call left behind.
struct CallResult {
    uint32_t value;   // eax on return: the entry's 32-bit answer, if it has one
    uint32_t popped;  // bytes of arguments the entry removed; 0 under cdecl
};

// One 32-bit argument word, as pushed on the stack.
class Word {
public:
    template <typename T, typename std::enable_if<std::is_integral<T>::value, int>::type = 0>
    Word(T v) : bits_(static_cast<uint32_t>(v)) {}  // NOLINT: implicit on purpose
    Word(float f) { std::memcpy(&bits_, &f, sizeof bits_); }  // NOLINT
    template <typename T>
    Word(T* p) : bits_(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))) {}  // NOLINT
    Word(std::nullptr_t) : bits_(0) {}  // NOLINT
    uint32_t bits() const { return bits_; }

private:
    uint32_t bits_ = 0;
};

// Calls `entry` (any function address) with `args` pushed from a stack
// pointer that is `residue` modulo 16; residue must be a multiple of 4.
CallResult callAt(uint32_t residue, const void* entry, std::initializer_list<Word> args);

// The address of a function, for callAt.
template <typename Function>
const void* entryOf(Function function) {
    static_assert(sizeof(Function) == sizeof(void*), "entries are one word");
    const void* address;
    std::memcpy(&address, &function, sizeof address);
    return address;
}

// An entry that answers the stack pointer at which its arguments start, to
// show that callAt really places them where it says.
extern "C" uint32_t platform_stack_probe(uint32_t ignored);

// Every call through callAt at one residue. An entry that removes its own
// arguments (not cdecl) is counted in `popped`.
class ResidueCaller : public EntryCaller {
public:
    explicit ResidueCaller(uint32_t residue) : residue_(residue) {}
    int32_t getModuleProperties(WireGetModuleProperties entry, int32_t index, void* info) override;
    WireRecord* makeModule(WireMakeModule entry, int32_t index, int32_t kind, WireCallback callback,
                           intptr_t hostValue) override;
    intptr_t dispatch(WireRecord* record, int32_t opcode, int32_t index, int32_t value, void* pointer,
                      float option) override;
    void process(WireRecord* record, int32_t offset, int32_t count) override;
    void event(WireRecord* record, WireEvent* event) override;

    uint32_t residue() const { return residue_; }
    int popped = 0;  // calls after which the stack pointer had moved

private:
    uint32_t call(const void* entry, std::initializer_list<Word> args);
    uint32_t residue_;
};

}  // namespace vorlix_host
