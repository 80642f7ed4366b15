// 32-bit x86 Windows promises a callee only 4-byte stack alignment, and a
// host may call an entry at any residue modulo 16. A whole lifetime with
// every call made at residue 0, 4, 8 and 12 must give exactly what it gives
// with the validator's own (aligned) calls. Builds that cannot place the
// stack (64-bit, where the platform promises 16 bytes) have no such check.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "check.h"
#include "library_calls.h"
#include "signals.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

struct Lifetime {
    std::vector<long long> answers;
    std::vector<std::string> texts;
    std::vector<std::string> hostCalls;
    std::vector<float> output;
};

std::string textOf(const char* text) { return text != nullptr ? text : "(null)"; }

void collect(Lifetime& life, Rig& rig, std::mt19937& random, const std::vector<float>& defaults, int32_t offset,
             int32_t count, Verdict& verdict) {
    if (rig.outputs.empty()) return;
    std::vector<float> produced;
    runGuarded(rig, defaults, SignalKind::Noise, random, {offset, count, false}, verdict, "lifetime", &produced);
    life.output.insert(life.output.end(), produced.begin(), produced.end());
}

// From getModuleProperties to OP_CLOSE: every opcode the checks use, state
// events of both kinds, forwarded events, the kernel and the settling path.
Lifetime runLifetime(CheckContext& context, Verdict& verdict) {
    Lifetime life;
    vorlix_host::WireModuleInfo info{};
    life.answers.push_back(libraryCalls().properties(context.library, 0, &info));
    life.texts = {textOf(info.name), textOf(info.id), textOf(info.about)};
    life.answers.push_back(info.interfaceVersion);
    vorlix_host::WireModuleInfo refused{};
    life.answers.push_back(libraryCalls().properties(context.library, 1, &refused));

    Rig rig(context.library);
    life.answers.push_back(rig.created());
    if (!rig.created()) return life;
    life.answers.push_back(rig.dispatch(w::OP_SAMPLE_RATE, 0, 0, nullptr, 48000.0f));
    life.answers.push_back(rig.dispatch(w::OP_BLOCK_SIZE, 0, 96));
    rig.findAudioPins();
    for (const vorlix_host::AudioPin& pin : rig.host.audioPins()) life.texts.push_back(pin.name);
    const std::vector<float> defaults = inputDefaults(rig);
    life.answers.push_back(rig.dispatch(w::OP_OPEN));
    const intptr_t field = rig.dispatch(w::OP_ROUTINE_FIELD);
    life.answers.push_back(field != 0);
    if (field != 0) {
        vorlix_host::WireRoutineField words;
        std::memcpy(&words, reinterpret_cast<const void*>(field), sizeof words);
        life.answers.insert(life.answers.end(), {words.kind, words.width, words.word12});  // not the address
    }
    life.answers.push_back(rig.dispatch(w::OP_OPCODE8, 2));
    life.answers.push_back(rig.dispatch(w::OP_OPCODE12, 1, 2));
    for (int32_t unknown : {4, 14, 99, -1}) life.answers.push_back(rig.dispatch(unknown));

    std::mt19937 random(context.seed);
    for (size_t pin : rig.inputs) rig.pinState(rig.position(pin), w::STATE_STREAMING);
    collect(life, rig, random, defaults, 0, 101, verdict);  // an odd count leaves a vector body a tail
    for (size_t pin : rig.inputs) rig.pinState(rig.position(pin), w::STATE_STOPPED);
    collect(life, rig, random, defaults, 101, 64, verdict);
    collect(life, rig, random, defaults, 165, 91, verdict);  // one block size after the event
    vorlix_host::WireEvent forwarded{};
    forwarded.type = w::EVENT_FORWARD;
    forwarded.value = 7;
    rig.event(forwarded);
    life.answers.push_back(rig.close());
    for (const vorlix_host::HostCall& call : rig.host.calls)
        life.hostCalls.push_back(std::to_string(call.opcode) + " " + std::to_string(call.index) + " " +
                                 std::to_string(call.value) + " " + std::to_string(call.pointer));
    rig.report(verdict);
    return life;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void abiStackCheck(CheckContext& context, Verdict& verdict) {
    verdict.step("a lifetime with aligned calls");
    const Lifetime aligned = runLifetime(context, verdict);
    for (int residue : {0, 4, 8, 12}) {
        verdict.step("a lifetime at stack residue " + std::to_string(residue));
        LibraryCalls& calls = libraryCalls();
        calls.placeStack(residue);
        const Lifetime seen = runLifetime(context, verdict);
        const int popped = calls.calleePopped();
        calls.placeStack(-1);
        verdict.expect(popped == 0, "at residue %d, %d calls removed their own arguments (not cdecl)", residue, popped);
        verdict.expect(seen.answers == aligned.answers, "at residue %d, the entries answered otherwise", residue);
        verdict.expect(seen.texts == aligned.texts, "at residue %d, the texts or pin names differ", residue);
        verdict.expect(seen.hostCalls == aligned.hostCalls, "at residue %d, the host calls differ", residue);
        verdict.expect(sameBits(seen.output, aligned.output), "at residue %d, the output samples differ", residue);
    }
}

}  // namespace

void addAbiStackChecks(std::vector<Check>& checks) {
    if (LibraryCalls::canPlaceStack())
        checks.push_back({"abi.stack", "a whole lifetime with every call at stack residue 0, 4, 8 and 12 matches aligned calls",
                          abiStackCheck});
}

}  // namespace vorlix_tool
