// How the host's calls reach a library: the two exports and the three
// entries of an instance record. Plain calls by default; a checking host
// puts its own caller in between (one that watches what a call leaves
// behind, or one that calls at a chosen stack residue).
#pragma once

#include <cstdint>

#include "wire_layout.h"

namespace vorlix_host {

// The destructor and plain() live in entry_caller.cpp, so the class's
// vtable and type information come from host/ alone, even where a program
// that builds parts of itself without RTTI constructs a HostInstance.
class EntryCaller {
public:
    virtual ~EntryCaller();
    virtual int32_t getModuleProperties(WireGetModuleProperties entry, int32_t index, void* info) {
        return entry(index, info);
    }
    virtual WireRecord* makeModule(WireMakeModule entry, int32_t index, int32_t kind, WireCallback callback,
                                   intptr_t hostValue) {
        return entry(index, kind, callback, hostValue);
    }
    virtual intptr_t dispatch(WireRecord* record, int32_t opcode, int32_t index, int32_t value, void* pointer,
                              float option) {
        return record->dispatch(record, opcode, index, value, pointer, option);
    }
    virtual void process(WireRecord* record, int32_t offset, int32_t count) {
        record->process(record->object, offset, count);
    }
    virtual void event(WireRecord* record, WireEvent* event) { record->event(record->object, event); }

    // The caller every HostInstance starts with.
    static EntryCaller& plain();
};

}  // namespace vorlix_host
