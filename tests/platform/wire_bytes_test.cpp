// The records as the host reads them from the real DLL: raw 32-bit words at
// fixed offsets, not through any struct of ours, and addresses checked
// against the DLL's own image in this process.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "module_library.h"
#include "wire_layout.h"
#include "module_reference.h"

namespace {

using namespace vorlix_host;

// The DLL is loaded at the first call and shared by the tests after that. The expectation runs
// again at every call, so each test reports a failed load itself, and each asserts loaded() before
// it uses an entry.
const ModuleLibrary& library() {
    static ModuleLibrary lib(VORLIX_LIBRARY_PATH);
    EXPECT_TRUE(lib.loaded()) << lib.error();
    return lib;
}

// Narrowing to 32 bits keeps the whole address only where pointers are 32 bits wide; the
// static_assert in entryAddress stops the build elsewhere.
template <typename T>
uint32_t addressOf(T* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

template <typename Function>
uint32_t entryAddress(Function f) {
    static_assert(sizeof f == 4, "entries are one 32-bit word");
    uint32_t word;
    // Copying the bytes gives the entry's address as a number without converting a function
    // pointer to another type.
    std::memcpy(&word, &f, sizeof word);
    return word;
}

// The module (DLL or program) whose image holds this address, or null.
HMODULE imageHolding(uint32_t address) {
    HMODULE module = nullptr;
    // The first flag makes the second argument an address inside a module instead of a name. The
    // other leaves the reference count alone, so the handle needs no FreeLibrary. A heap address
    // belongs to no image and gives null, which the tests use to tell instance memory from the
    // DLL's constants.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(address)), &module))
        return nullptr;
    return module;
}

// The exported entry surely lies in the DLL, so its image is the one other addresses are compared
// with.
HMODULE dllImage() { return imageHolding(entryAddress(library().getModuleProperties)); }

// Returns a snapshot: later changes to the memory don't reach it, so a record can be compared
// before and after a call. The caller must know that count * 4 bytes are readable.
std::vector<uint32_t> wordsAt(uint32_t address, size_t count) {
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), count * 4);
    return words;
}

// Null becomes a visible text, so a comparison fails with a message instead of reading address
// zero.
std::string textAt(uint32_t address) {
    return address == 0 ? std::string("<null>") : std::string(reinterpret_cast<const char*>(static_cast<uintptr_t>(address)));
}

int32_t hostCallback(void*, int32_t opcode, int32_t, int32_t, void*, float) {
    return opcode == wire::HOST_PIN_COUNT ? 3 : 0;
}

// makeModule and dispatch through raw words: the record is twelve words and
// every call goes through the entry read from its word.
uint32_t makeModuleRaw(uint32_t hostValue) {
    using Make = uint32_t (*)(int32_t, int32_t, int32_t (*)(void*, int32_t, int32_t, int32_t, void*, float), uint32_t);
    // This signature passes the host value and returns the record as plain 32-bit words, so the
    // tests see addresses as numbers. The entry's bits are copied into it, as the declared type
    // differs.
    Make make;
    std::memcpy(&make, &library().makeModule, sizeof make);
    return make(0, 1, hostCallback, hostValue);
}

uint32_t dispatchRaw(uint32_t record, int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                     float option = 0.0f) {
    using Dispatch = uint32_t (*)(uint32_t, int32_t, int32_t, int32_t, void*, float);
    // Word 5 lies at byte 5 * 4 = 20. It is read from the record at each call, so the call takes
    // the same path as a host's.
    const uint32_t entry = wordsAt(record + 20, 1)[0];
    Dispatch dispatch;
    std::memcpy(&dispatch, &entry, sizeof dispatch);
    return dispatch(record, opcode, index, value, pointer, option);
}

TEST(WireBytes, TheLibraryIsTheDllFileNotThisProgram) {
    ASSERT_TRUE(library().loaded());
    HMODULE image = dllImage();
    ASSERT_NE(image, nullptr);
    // GetModuleHandleA(nullptr) is the running test program, so this fails if the entries were
    // linked into the test itself.
    EXPECT_NE(image, GetModuleHandleA(nullptr));
    EXPECT_EQ(imageHolding(entryAddress(library().makeModule)), image);
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(image, path, MAX_PATH), 0u);
    const std::string name(path);
    // Only the last ten characters are compared, as the folder depends on the build.
    EXPECT_EQ(name.substr(name.size() - std::string("vorlix.dll").size()), "vorlix.dll") << name;
}

TEST(WireBytes, ModuleInfoIsSixWordsWithTheVersionAtTwenty) {
    ASSERT_TRUE(library().loaded());
    // One word more than the record, all filled with a pattern: a word that still holds it was not
    // written, and the seventh shows a write past the end.
    uint32_t info[7];
    for (uint32_t& w : info) w = 0xA5A5A5A5u;
    using Properties = int32_t (*)(int32_t, uint32_t*);
    Properties properties;
    std::memcpy(&properties, &library().getModuleProperties, sizeof properties);

    ASSERT_EQ(properties(0, info), 1);
    EXPECT_EQ(info[0], info[1]) << "name and id are the same text";
    EXPECT_EQ(textAt(info[0]), "qz:Vorlix");
    // rfind from position 0 can match only at the start, so this is a prefix test; the rest of the
    // text is free.
    EXPECT_EQ(textAt(info[2]).rfind(vorlix_host::kVorlixAboutStart, 0), 0u);
    EXPECT_EQ(info[3], 0xA5A5A5A5u);
    EXPECT_EQ(info[4], 0xA5A5A5A5u);
    EXPECT_EQ(info[5], 2230u);
    EXPECT_EQ(info[6], 0xA5A5A5A5u) << "written past the 24 bytes";
    // The texts are the DLL's own constants.
    EXPECT_EQ(imageHolding(info[0]), dllImage());
    EXPECT_EQ(imageHolding(info[2]), dllImage());
}

TEST(WireBytes, InstanceRecordIsTwelveWordsAtTheirOffsets) {
    ASSERT_TRUE(library().loaded());
    // An odd host value, so that finding it in word 2 shows it was passed through unchanged.
    const uint32_t record = makeModuleRaw(0xC0FFEE01u);
    ASSERT_NE(record, 0u);
    const std::vector<uint32_t> w = wordsAt(record, 12);
    EXPECT_EQ(w[0], 0xFB3BF88Bu);
    EXPECT_EQ(w[1], 1u);
    EXPECT_EQ(w[2], 0xC0FFEE01u);
    EXPECT_NE(w[3], 0u);
    EXPECT_EQ(w[4], 0u);
    // Three code entries: dispatchRaw calls word 5, opening replaces word 6, and the host event
    // test calls word 7.
    for (int k : {5, 6, 7}) EXPECT_EQ(imageHolding(w[static_cast<size_t>(k)]), dllImage()) << "word " << k;
    EXPECT_NE(w[5], w[6]);
    EXPECT_NE(w[6], w[7]);
    for (int k : {8, 9, 10, 11}) EXPECT_EQ(w[static_cast<size_t>(k)], 0u) << "word " << k;
    // The object is on the heap, not in the DLL image.
    EXPECT_EQ(imageHolding(w[3]), nullptr);

    // Opening installs the kernel: word 6 alone changes.
    EXPECT_EQ(dispatchRaw(record, wire::OP_OPEN), 0u);
    // A second snapshot, compared word by word with `w`, which still holds the state before
    // opening.
    const std::vector<uint32_t> opened = wordsAt(record, 12);
    EXPECT_NE(opened[6], w[6]);
    EXPECT_EQ(imageHolding(opened[6]), dllImage());
    for (size_t k = 0; k < 12; ++k) {
        if (k != 6) {
            EXPECT_EQ(opened[k], w[k]) << "word " << k;
        }
    }

    EXPECT_EQ(dispatchRaw(record, wire::OP_CLOSE), 1u);
}

TEST(WireBytes, PinInfoIsEightWordsWithFlagsAtTwentyFour) {
    ASSERT_TRUE(library().loaded());
    const uint32_t record = makeModuleRaw(0);
    ASSERT_NE(record, 0u);
    struct Expected { const char* name; uint32_t direction; const char* defaultText; };
    // The index in this table is the pin index sent to the module. A null default text marks the
    // pin whose word 4 must stay untouched.
    const Expected pins[] = {{"Signal", 0, "0"}, {"Thresh", 0, "5"}, {"Output", 1, nullptr}};
    std::vector<uint32_t> variables;
    for (uint32_t index = 0; index < 3; ++index) {
        // Eight words and a guard, filled again for each pin so that nothing left from the pin
        // before can pass for an answer.
        uint32_t info[9];
        for (uint32_t& word : info) word = 0x5A5A5A5Au;
        ASSERT_EQ(dispatchRaw(record, wire::OP_PIN_INFO, static_cast<int32_t>(index), 0, info), 1u);
        const Expected& e = pins[index];
        EXPECT_NE(info[0], 0u);
        EXPECT_EQ(info[0] % 4, 0u);
        EXPECT_EQ(imageHolding(info[0]), nullptr) << "the variable lives in the instance";
        variables.push_back(info[0]);
        EXPECT_EQ(info[1], e.direction);
        EXPECT_EQ(info[2], 5u);
        EXPECT_EQ(textAt(info[3]), e.name);
        if (e.defaultText != nullptr) {
            EXPECT_EQ(textAt(info[4]), e.defaultText);
        } else {
            EXPECT_EQ(info[4], 0x5A5A5A5Au) << "the output's default text is the host's";
        }
        EXPECT_EQ(info[5], 0x5A5A5A5Au);
        // Byte 24 is word 24 / 4 = 6.
        EXPECT_EQ(info[6], 0x5A5A5A5Au) << "flags are the host's";
        EXPECT_EQ(info[7], 0x5A5A5A5Au);
        EXPECT_EQ(info[8], 0x5A5A5A5Au) << "written past the 32 bytes";
    }
    EXPECT_NE(variables[0], variables[1]);
    EXPECT_NE(variables[1], variables[2]);
    EXPECT_EQ(dispatchRaw(record, wire::OP_CLOSE), 1u);
}

TEST(WireBytes, RoutineFieldAnswerIsFourWordsNamingTheSixteenByteField) {
    ASSERT_TRUE(library().loaded());
    // Two instances, of which only the first is opened: their word 6 entries then differ, and the
    // answer can be matched to its instance.
    const uint32_t first = makeModuleRaw(0);
    const uint32_t second = makeModuleRaw(0);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    dispatchRaw(first, wire::OP_OPEN);

    const uint32_t answer = dispatchRaw(first, wire::OP_ROUTINE_FIELD);
    EXPECT_EQ(imageHolding(answer), dllImage()) << "one static answer inside the DLL";
    // The words must be copied before the second instance is asked, since its answer overwrites
    // the same static record. `info` keeps the first field's address for the comparison below.
    const std::vector<uint32_t> info = wordsAt(answer, 4);
    EXPECT_EQ(info[0], 1u);
    EXPECT_EQ(info[1], 16u);
    EXPECT_EQ(info[3], 0u);
    // The field: the installed entry, as in record word 6, then three zeros.
    const std::vector<uint32_t> field = wordsAt(info[2], 4);
    EXPECT_EQ(field[0], wordsAt(first, 12)[6]);
    EXPECT_EQ(field[1], 0u);
    EXPECT_EQ(field[2], 0u);
    EXPECT_EQ(field[3], 0u);
    EXPECT_EQ(info[2] % 4, 0u);
    EXPECT_EQ(imageHolding(info[2]), nullptr) << "the field lives in the instance";

    // The second instance gets the same answer record, naming its own field,
    // whose entry is still idleProcess: word 6 of its record.
    EXPECT_EQ(dispatchRaw(second, wire::OP_ROUTINE_FIELD), answer);
    const std::vector<uint32_t> again = wordsAt(answer, 4);
    // Same answer address, different field address: a host has to use the answer before it asks
    // another instance.
    EXPECT_NE(again[2], info[2]);
    EXPECT_EQ(wordsAt(again[2], 1)[0], wordsAt(second, 12)[6]);

    EXPECT_EQ(dispatchRaw(first, wire::OP_CLOSE), 1u);
    EXPECT_EQ(dispatchRaw(second, wire::OP_CLOSE), 1u);
}

// Flat list of four words per call, so a whole exchange compares with one vector. It is shared by
// all calls of the callback and must be cleared before the part under test.
std::vector<uint32_t> seenCalls;  // opcode, index, value, pointer for each call

int32_t loggingCallback(void*, int32_t opcode, int32_t index, int32_t value, void* pointer, float) {
    seenCalls.insert(seenCalls.end(), {static_cast<uint32_t>(opcode), static_cast<uint32_t>(index),
                                       static_cast<uint32_t>(value), addressOf(pointer)});
    if (opcode == wire::HOST_PIN_COUNT) return 3;
    // A recognisable stamp: the test expects it back as the pointer word of the following call.
    if (opcode == wire::HOST_STAMP) return 0x5eed;
    return 0;
}

TEST(WireBytes, HostEventIsReadAsFiveWordsAndNothingElse) {
    ASSERT_TRUE(library().loaded());
    using Make = uint32_t (*)(int32_t, int32_t, int32_t (*)(void*, int32_t, int32_t, int32_t, void*, float), uint32_t);
    Make make;
    std::memcpy(&make, &library().makeModule, sizeof make);
    const uint32_t record = make(0, 1, loggingCallback, 0);
    ASSERT_NE(record, 0u);
    dispatchRaw(record, wire::OP_OPEN);
    // Drops the calls made while creating and opening, so only those caused by the event remain.
    seenCalls.clear();

    // param, type, value, extra with two bytes the module must not read,
    // target: the Signal pin's position. The event ends at byte 19, so it is
    // placed flush against an unreadable page.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    auto* pages = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 2 * system.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    // With the second page closed, a read at byte 20 or beyond faults at once instead of passing
    // unnoticed.
    ASSERT_TRUE(VirtualProtect(pages + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &old));
    // With 4096-byte pages the event takes bytes 4076 to 4095, and byte 4096 is the first closed
    // one.
    auto* event = reinterpret_cast<uint32_t*>(pages + system.dwPageSize - 20);
    // In the fourth word the low half is zero and the high half, bytes 14 and 15 of the event, is
    // all ones: reading the full word would give a nonzero extra.
    const uint32_t words[5] = {0xDEADBEEFu, 0u, 2u, 0xFFFF0000u, 0u};
    std::memcpy(event, words, sizeof words);

    using Event = void (*)(uint32_t, uint32_t*);
    const uint32_t entry = wordsAt(record, 12)[7];
    Event send;
    std::memcpy(&send, &entry, sizeof send);
    // The event entry takes the object from word 3 as its first argument, where dispatch takes the
    // record itself.
    send(wordsAt(record, 12)[3], event);

    // HOST_STAMP, then HOST_PIN_STATE for the Output (2) with state 2 and the
    // stamp; the kernel was already installed, so nothing else.
    const std::vector<uint32_t> expected = {3, 0, 0, 0, 0, 2, 2, 0x5eed};
    EXPECT_EQ(seenCalls, expected);
    EXPECT_EQ(std::memcmp(event, words, sizeof words), 0) << "the module wrote into the event";

    // MEM_RELEASE requires size 0 and frees both pages together.
    VirtualFree(pages, 0, MEM_RELEASE);
    EXPECT_EQ(dispatchRaw(record, wire::OP_CLOSE), 1u);
}

}  // namespace
