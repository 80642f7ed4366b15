// Every call the validator makes into a library goes through one caller.
// It compares the floating-point control state before and after the call,
// puts it back when the library changed it, and keeps what changed; on
// 32-bit x86 it can also make each call at a chosen stack residue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entry_caller.h"
#include "module_library.h"

namespace vorlix_tool {

class LibraryCalls : public vorlix_host::EntryCaller {
public:
    int32_t getModuleProperties(vorlix_host::WireGetModuleProperties entry, int32_t index, void* info) override;
    vorlix_host::WireRecord* makeModule(vorlix_host::WireMakeModule entry, int32_t index, int32_t kind,
                                        vorlix_host::WireCallback callback, intptr_t hostValue) override;
    intptr_t dispatch(vorlix_host::WireRecord* record, int32_t opcode, int32_t index, int32_t value, void* pointer,
                      float option) override;
    void process(vorlix_host::WireRecord* record, int32_t offset, int32_t count) override;
    void event(vorlix_host::WireRecord* record, vorlix_host::WireEvent* event) override;

    // The export, called through this caller.
    int32_t properties(const vorlix_host::ModuleLibrary& library, int32_t index, void* info) {
        return getModuleProperties(library.getModuleProperties, index, info);
    }
    vorlix_host::WireRecord* make(const vorlix_host::ModuleLibrary& library, int32_t index, int32_t kind,
                                  vorlix_host::WireCallback callback, intptr_t hostValue) {
        return makeModule(library.makeModule, index, kind, callback, hostValue);
    }

    // Changes of the control state seen so far, one text per entry and
    // change ("process left MXCSR ..."), and the way to start afresh.
    const std::vector<std::string>& fpChanges() const { return fpChanges_; }
    void clearFpChanges() { fpChanges_.clear(); }
    void addFpChange(const std::string& text);

    // Calls at `residue` modulo 16 from now on (0, 4, 8 or 12), or as plain
    // calls again (-1). False where the build cannot place the stack.
    static bool canPlaceStack();
    void placeStack(int residue);
    // Calls since placeStack after which the entry had removed arguments.
    int calleePopped() const;

private:
    vorlix_host::EntryCaller& inner();

    std::unique_ptr<vorlix_host::EntryCaller> placed_;
    std::vector<std::string> fpChanges_;
};

// The validator's one caller.
LibraryCalls& libraryCalls();

// "dispatch(OP_OPEN)", "event(EVENT_PIN_STATE)": an entry as a failure names it.
std::string dispatchName(int32_t opcode);
std::string eventName(int32_t type);

}  // namespace vorlix_tool
