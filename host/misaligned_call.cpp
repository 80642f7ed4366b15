/*
 * Makes calls with the arguments at a chosen stack residue and measures whether the callee moved
 * the stack pointer. callAt checks the residue and packs the arguments into 32-bit words, the
 * assembly routine places them and calls, and ResidueCaller sends each library and record entry
 * through callAt. Answers come back as the raw eax value, which the overrides cast to their own
 * types.
 */
#include "misaligned_call.h"

#include <stdexcept>

// platform_misaligned_call(entry, words, count, residue, popped):
// copies the argument words below a stack pointer that sits at `residue`
// modulo 16, calls the entry, and reports how far the stack pointer moved
// across the call (a callee-cleans convention would move it).
asm(R"(
    .text
    .globl _platform_misaligned_call
    .def   _platform_misaligned_call; .scl 2; .type 32; .endef
_platform_misaligned_call:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  16(%ebp), %ecx
    movl  12(%ebp), %esi
    leal  0(,%ecx,4), %eax
    movl  %esp, %edi
    subl  %eax, %edi
    subl  $32, %edi
    andl  $-16, %edi
    addl  20(%ebp), %edi
    movl  %edi, %esp
    xorl  %edx, %edx
1:  cmpl  %ecx, %edx
    jae   2f
    movl  (%esi,%edx,4), %eax
    movl  %eax, (%edi,%edx,4)
    incl  %edx
    jmp   1b
2:  movl  %esp, %ebx
    call  *8(%ebp)
    movl  %esp, %ecx
    subl  %ebx, %ecx
    movl  24(%ebp), %edx
    movl  %ecx, (%edx)
    leal  -12(%ebp), %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    ret

    .globl _platform_stack_probe
    .def   _platform_stack_probe; .scl 2; .type 32; .endef
_platform_stack_probe:
    leal  4(%esp), %eax
    ret
)");

// The routine reserves the words plus 32 bytes, rounds down to 16 and adds the residue. From a
// stack pointer of 0x1000, six words at residue 4 give 0x1000 - 56 = 0xFC8, then 0xFC0, then
// 0xFC4; they end at 0xFDC, clear of the saved registers. The pointer before the call is kept in
// ebx, which cdecl callees preserve, and the final one is rebuilt from ebp, so a callee that pops
// its arguments does no harm to the return.
extern "C" uint32_t platform_misaligned_call(const void* entry, const uint32_t* words, uint32_t count,
                                             uint32_t residue, uint32_t* popped);

namespace vorlix_host {

CallResult callAt(uint32_t residue, const void* entry, std::initializer_list<Word> args) {
    // Words need 4-byte alignment, and a residue below 16 fits within the 32 spare bytes the
    // routine reserves.
    if (residue % 4 != 0 || residue >= 16) throw std::invalid_argument("residue must be 0, 4, 8 or 12");
    std::vector<uint32_t> words;
    for (const Word& w : args) words.push_back(w.bits());
    CallResult result{0, 0};
    result.value = platform_misaligned_call(entry, words.data(), static_cast<uint32_t>(words.size()),
                                            residue, &result.popped);
    return result;
}

uint32_t ResidueCaller::call(const void* entry, std::initializer_list<Word> args) {
    const CallResult result = callAt(residue_, entry, args);
    // Counts calls, not bytes: an entry that removes 24 bytes adds 1.
    if (result.popped != 0) ++popped;
    return result.value;
}

int32_t ResidueCaller::getModuleProperties(WireGetModuleProperties entry, int32_t index, void* info) {
    return static_cast<int32_t>(call(entryOf(entry), {index, info}));
}

WireRecord* ResidueCaller::makeModule(WireMakeModule entry, int32_t index, int32_t kind, WireCallback callback,
                                      intptr_t hostValue) {
    // A null callback passes through entryOf as a zero word, so the module still sees null.
    const uint32_t answer = call(entryOf(entry), {index, kind, entryOf(callback), hostValue});
    return reinterpret_cast<WireRecord*>(static_cast<uintptr_t>(answer));
}

intptr_t ResidueCaller::dispatch(WireRecord* record, int32_t opcode, int32_t index, int32_t value, void* pointer,
                                 float option) {
    // The option travels as its bit pattern, not as a converted integer: 0.5 is pushed as
    // 0x3F000000.
    return static_cast<intptr_t>(call(entryOf(record->dispatch), {record, opcode, index, value, pointer, option}));
}

void ResidueCaller::process(WireRecord* record, int32_t offset, int32_t count) {
    // The entry returns nothing, so the eax value that call hands back is ignored.
    call(entryOf(record->process), {record->object, offset, count});
}

void ResidueCaller::event(WireRecord* record, WireEvent* event) {
    call(entryOf(record->event), {record->object, event});
}

}  // namespace vorlix_host
