// Processing: every signal kind at every block size, at random offsets, out
// of place and in place, streaming and static; and many instances at once.
#include <memory>
#include <random>

#include "check.h"
#include "signals.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

// 10, 17 and 2027 are no multiples of 4, so a routine that works in groups has samples left over.
// The largest equals the block size announced in processKind.
const int32_t kSizes[] = {0, 1, 10, 17, 1024, 2027, 16384};

// The entries of rig.inputs go through position() to become the pin index that the event carries.
void allInputsState(Rig& rig, int32_t state) {
    for (size_t pin : rig.inputs) rig.pinState(rig.position(pin), state);
}

// Offsets, random sizes and placements all come from the one generator seeded here, so the same
// seed in the same build repeats the same calls.
void processKind(CheckContext& context, Verdict& verdict, SignalKind kind) {
    std::mt19937 random(context.seed);
    // Both ends are included, and odd offsets occur, so blocks also start off any vector
    // alignment.
    std::uniform_int_distribution<int32_t> offsets(16, 300);
    Rig rig(context.library);
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    // Sent before open, and as large as the largest block used below; the random sizes stop at
    // 4096.
    rig.dispatch(w::OP_BLOCK_SIZE, 0, 16384);
    rig.findAudioPins();
    // A module without audio pins is still called, with no buffers to guard.
    const std::vector<float> defaults = inputDefaults(rig);
    rig.open();
    // Right after open, then with every input streaming, then static: the
    // module may install another routine for each.
    const struct {
        const char* name;
        int32_t state;  // -1: no event
    } phases[] = {{"opened", -1}, {"streaming", w::STATE_STREAMING}, {"static", w::STATE_STOPPED}};
    std::uniform_int_distribution<int32_t> sizes(1, 4096);
    for (const auto& phase : phases) {
        // The first phase sends no event, so it exercises whatever routine open itself left in
        // place.
        if (phase.state >= 0) allInputsState(rig, phase.state);
        // Two placements of seven sizes make 14 fixed calls. With the 40 random ones that is 54
        // per phase and 162 per signal kind.
        for (bool inPlace : {false, true})
            for (int32_t size : kSizes)
                runGuarded(rig, defaults, kind, random, {offsets(random), size, inPlace}, verdict, phase.name);
        // The draws inside the braces are evaluated left to right, so offset, size and placement
        // take their numbers in a fixed order. As plain function arguments their order would be up
        // to the compiler.
        for (int call = 0; call < 40; ++call)
            runGuarded(rig, defaults, kind, random, {offsets(random), sizes(random), draw(random) % 2 == 0}, verdict,
                       std::string(phase.name) + ", random sizes");
    }
    verdict.expect(rig.close() == 1, "OP_CLOSE did not answer 1");
    rig.report(verdict);
}

// Binding the kind as a template argument gives each kind a function with the same signature as
// the other checks, which is what the list stores.
template <SignalKind kind>
void processCheck(CheckContext& context, Verdict& verdict) {
    processKind(context, verdict, kind);
}

// Instances share nothing: interleaved, each gives what it gives alone.
void manyInstancesCheck(CheckContext& context, Verdict& verdict) {
    constexpr int kInstances = 32;
    constexpr int kRounds = 6;
    constexpr int32_t kBlock = 300;
    // Appends the output of instance i to outputs[i], so the caller must size outputs to
    // kInstances first. The two modes must differ in nothing but the order of the calls, or the
    // comparison at the end means nothing.
    auto runAll = [&](bool together, std::vector<std::vector<float>>& outputs) {
        std::vector<std::unique_ptr<Rig>> rigs;
        std::vector<std::vector<float>> defaults;
        std::vector<std::mt19937> randoms;
        auto start = [&](int i) {
            // Held by pointer, so a Rig keeps its address while the vector grows around it.
            rigs.push_back(std::make_unique<Rig>(context.library));
            Rig& rig = *rigs.back();
            if (!rig.created()) return;
            rig.findAudioPins();
            std::vector<float> d = inputDefaults(rig);
            // The first input keeps its default. The factor runs from 0.05 for instance 0 through
            // 1.0 for instance 19 to 1.6 for instance 31, so state leaking between instances has a
            // setting to show up in.
            for (size_t k = 1; k < d.size(); ++k) d[k] *= 0.05f * static_cast<float>(i + 1);  // a different setting each
            defaults.push_back(d);
            // A generator per instance gives it the same noise in both modes; one shared generator
            // would hand out its numbers in a different order when interleaved.
            randoms.emplace_back(context.seed + static_cast<uint32_t>(i));
            rig.open();
            for (size_t pin : rig.inputs) rig.pinState(rig.position(pin), w::STATE_STREAMING);
        };
        auto step = [&](int i, int round) {
            Rig& rig = *rigs[static_cast<size_t>(i)];
            // A module without audio outputs has nothing to compare: both runs then stay empty and
            // count as equal.
            if (!rig.created() || rig.outputs.empty()) return;
            // The offset passed below depends on the round alone: 16, 23, 30 and so on to 51, the
            // same in both modes.
            std::vector<float> produced;
            runGuarded(rig, defaults[static_cast<size_t>(i)], SignalKind::Noise, randoms[static_cast<size_t>(i)],
                       {round * 7 + 16, kBlock, false}, verdict, "instance " + std::to_string(i), &produced);
            outputs[static_cast<size_t>(i)].insert(outputs[static_cast<size_t>(i)].end(), produced.begin(), produced.end());
        };
        if (together) {
            // All instances are open before the first block, then each round visits them in turn,
            // so 31 others run between two blocks of the same one.
            for (int i = 0; i < kInstances; ++i) start(i);
            for (int round = 0; round < kRounds; ++round)
                for (int i = 0; i < kInstances; ++i) step(i, round);
            for (auto& rig : rigs) rig->report(verdict);
        } else {
            for (int i = 0; i < kInstances; ++i) {
                start(i);
                for (int round = 0; round < kRounds; ++round) step(i, round);
                rigs.back()->report(verdict);
                // Destroys the instance before the next one starts, so no two are alive together.
                // The emptied slot stays in the vector and keeps the index of the later rigs
                // right.
                rigs.back().reset();
            }
        }
    };
    std::vector<std::vector<float>> alone(kInstances);
    std::vector<std::vector<float>> together(kInstances);
    runAll(false, alone);
    runAll(true, together);
    for (int i = 0; i < kInstances; ++i) {
        const auto& a = alone[static_cast<size_t>(i)];
        const auto& b = together[static_cast<size_t>(i)];
        // Unequal lengths end the comparison for this instance, which keeps b[k] in range below.
        if (!verdict.expect(a.size() == b.size(), "instance %d produced different amounts", i)) continue;
        // Stops at the first differing sample, since one early difference would usually be
        // followed by many more.
        for (size_t k = 0; k < a.size(); ++k)
            if (!verdict.expect(sameSample(a[k], b[k]), "instance %d, sample %zu differs when others run beside it", i, k))
                break;
    }
}

}  // namespace

// Each signal kind is a check of its own, so a failure names the kind that caused it.
void addProcessChecks(std::vector<Check>& checks) {
    checks.push_back({"process.silence",
                      "silence at every block size, offset and placement: no write outside the block, none to an input",
                      processCheck<SignalKind::Silence>});
    checks.push_back({"process.noise",
                      "noise at every block size, offset and placement: no write outside the block, none to an input",
                      processCheck<SignalKind::Noise>});
    checks.push_back({"process.infinity",
                      "infinities at every block size, offset and placement: no write outside the block, none to an input",
                      processCheck<SignalKind::Infinity>});
    checks.push_back({"process.nan",
                      "NaNs at every block size, offset and placement: no write outside the block, none to an input",
                      processCheck<SignalKind::NotANumber>});
    checks.push_back({"process.subnormal",
                      "subnormals at every block size, offset and placement: no write outside the block, none to an input",
                      processCheck<SignalKind::Subnormal>});
    checks.push_back({"instances.many",
                      "32 instances interleaved give what each gives alone",
                      manyInstancesCheck});
}

}  // namespace vorlix_tool
