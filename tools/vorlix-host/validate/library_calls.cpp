/*
 * Forwards each call into a library through inner(), with an FpFence around it that notices,
 * undoes and records a changed floating-point control state. inner() chooses between the caller
 * set by placeStack and the default one. The changes gather in fpChanges_ of the LibraryCalls
 * object, and libraryCalls() hands out one shared instance, so they add up across calls until
 * cleared.
 */
#include "library_calls.h"

#include "fp_control.h"

#if defined(_WIN32) && defined(__i386__)
#include "misaligned_call.h"
#endif

namespace vorlix_tool {

namespace w = vorlix_host::wire;
using vorlix_host::WireRecord;

namespace {

// Takes the control state before the call and checks it after.
class FpFence {
public:
    // Takes a naming function and its code instead of finished text, so the string is built only
    // when the state did change.
    FpFence(LibraryCalls& calls, std::string (*name)(int32_t), int32_t code) : calls_(calls), name_(name), code_(code) {}
    FpFence(LibraryCalls& calls, const char* entry) : calls_(calls), entry_(entry) {}
    // Runs after the entry has returned and its result is stored. The old state goes back first,
    // so that building the text already runs under the caller's settings.
    ~FpFence() {
        const FpControl after = readFpControl();
        if (after == before_) return;
        writeFpControl(before_);
        const std::string entry = entry_ != nullptr ? std::string(entry_) : name_(code_);
        calls_.addFpChange(entry + " left " + describeFpChange(before_, after));
    }
    FpFence(const FpFence&) = delete;
    FpFence& operator=(const FpFence&) = delete;

private:
    LibraryCalls& calls_;
    const char* entry_ = nullptr;
    std::string (*name_)(int32_t) = nullptr;
    int32_t code_ = 0;
    // Read during construction, so a fence must be declared before the call it guards.
    const FpControl before_ = readFpControl();
};

}  // namespace

std::string dispatchName(int32_t opcode) {
    switch (opcode) {
        case w::OP_OPEN: return "dispatch(OP_OPEN)";
        case w::OP_CLOSE: return "dispatch(OP_CLOSE)";
        case w::OP_SAMPLE_RATE: return "dispatch(OP_SAMPLE_RATE)";
        case w::OP_BLOCK_SIZE: return "dispatch(OP_BLOCK_SIZE)";
        case w::OP_PIN_INFO: return "dispatch(OP_PIN_INFO)";
        case w::OP_OPCODE8: return "dispatch(OP_OPCODE8)";
        case w::OP_OPCODE12: return "dispatch(OP_OPCODE12)";
        case w::OP_ROUTINE_FIELD: return "dispatch(OP_ROUTINE_FIELD)";
        default: return "dispatch(opcode " + std::to_string(opcode) + ")";
    }
}

std::string eventName(int32_t type) {
    switch (type) {
        case w::EVENT_PIN_STATE: return "event(EVENT_PIN_STATE)";
        case w::EVENT_FORWARD: return "event(EVENT_FORWARD)";
        case w::EVENT_RUN_ROUTINE: return "event(EVENT_RUN_ROUTINE)";
        default: return "event(type " + std::to_string(type) + ")";
    }
}

// Created on first use and kept until the program ends.
LibraryCalls& libraryCalls() {
    static LibraryCalls calls;
    return calls;
}

// Keeps the order of first appearance and drops repeats, so a library that leaves the same change
// after every process call adds one text, not thousands.
void LibraryCalls::addFpChange(const std::string& text) {
    for (const std::string& seen : fpChanges_)
        if (seen == text) return;
    fpChanges_.push_back(text);
}

#if defined(_WIN32) && defined(__i386__)
// The validator's own code keeps no promise of 16-byte alignment, so its
// ordinary calls are made at residue 0 on purpose: the aligned calls that
// abi.stack compares the other residues with, and no check but that one
// sees a library that trusts more than 4 bytes.
vorlix_host::EntryCaller& LibraryCalls::inner() {
    static vorlix_host::ResidueCaller aligned(0);
    return placed_ != nullptr ? *placed_ : aligned;
}
#else
vorlix_host::EntryCaller& LibraryCalls::inner() {
    // In this build placeStack does nothing, so placed_ stays null and the plain caller is used.
    return placed_ != nullptr ? *placed_ : vorlix_host::EntryCaller::plain();
}
#endif

int32_t LibraryCalls::getModuleProperties(vorlix_host::WireGetModuleProperties entry, int32_t index, void* info) {
    FpFence fence(*this, "getModuleProperties");
    return inner().getModuleProperties(entry, index, info);
}

WireRecord* LibraryCalls::makeModule(vorlix_host::WireMakeModule entry, int32_t index, int32_t kind,
                                     vorlix_host::WireCallback callback, intptr_t hostValue) {
    FpFence fence(*this, "makeModule");
    return inner().makeModule(entry, index, kind, callback, hostValue);
}

intptr_t LibraryCalls::dispatch(WireRecord* record, int32_t opcode, int32_t index, int32_t value, void* pointer,
                                float option) {
    FpFence fence(*this, dispatchName, opcode);
    return inner().dispatch(record, opcode, index, value, pointer, option);
}

void LibraryCalls::process(WireRecord* record, int32_t offset, int32_t count) {
    FpFence fence(*this, "process");
    inner().process(record, offset, count);
}

void LibraryCalls::event(WireRecord* record, vorlix_host::WireEvent* event) {
    // The type is read before the call, so the name is that of the event sent, even if the library
    // writes to it. `event` must not be null.
    FpFence fence(*this, eventName, event->type);
    inner().event(record, event);
}

#if defined(_WIN32) && defined(__i386__)

bool LibraryCalls::canPlaceStack() { return true; }

// Each call with a residue makes a new caller, whose count then belongs to that placement alone. A
// negative residue drops it, and inner() falls back to the aligned caller.
void LibraryCalls::placeStack(int residue) {
    if (residue < 0) placed_.reset();
    else placed_ = std::make_unique<vorlix_host::ResidueCaller>(static_cast<uint32_t>(residue));
}

// The cast holds because placeStack is the only place that fills placed_, and it stores a
// ResidueCaller; without a placement the answer is 0.
int LibraryCalls::calleePopped() const {
    return placed_ != nullptr ? static_cast<vorlix_host::ResidueCaller&>(*placed_).popped : 0;
}

#else

bool LibraryCalls::canPlaceStack() { return false; }
void LibraryCalls::placeStack(int) {}
int LibraryCalls::calleePopped() const { return 0; }

#endif

}  // namespace vorlix_tool
