/*
 * Generates test samples and runs one processing call on buffers padded with sentinels, then
 * compares each buffer bit by bit with a copy taken before the call. runGuarded() reads one
 * default per input, in the order of rig.inputs, which is how inputDefaults() builds them. The
 * generator is passed by reference and advances with each sample, so a signal depends on all the
 * draws made before it.
 */
#include "signals.h"

#include <cstdlib>
#include <limits>

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

// Guard samples behind the block; in front of it stand as many as the call's offset, none at
// offset 0.
constexpr int32_t kGuard = 64;

// A quiet NaN with a payload of its own per pin, which no arithmetic on the
// test signals produces.
float sentinelFor(size_t pin) { return floatOf(0x7FC0A500u | static_cast<uint32_t>(pin & 0xFF)); }

}  // namespace

const char* signalName(SignalKind kind) {
    switch (kind) {
        case SignalKind::Silence: return "silence";
        case SignalKind::Noise: return "noise";
        case SignalKind::Infinity: return "infinity";
        case SignalKind::NotANumber: return "nan";
        case SignalKind::Subnormal: return "subnormal";
    }
    return "?";
}

float signalSample(SignalKind kind, std::mt19937& random) {
    std::uniform_real_distribution<float> noise(-8.0f, 8.0f);
    // Drawn for every kind, so even silence moves the generator on by one draw per sample.
    const uint32_t bits = draw(random);
    switch (kind) {
        case SignalKind::Silence:
            return 0.0f;
        case SignalKind::Noise:
            return noise(random);
        case SignalKind::Infinity:
            // A remainder of 3 mixes in ordinary noise. Of the others, 1 gives plus infinity, 0
            // and 2 minus infinity, so negative ones come up about twice as often.
            if (bits % 4 == 3) return noise(random);
            return bits % 2 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        case SignalKind::NotANumber:
            if (bits % 4 == 3) return noise(random);
            // The mask keeps the sign and the low 22 bits, and the quiet bit is always set:
            // 0x80000001 becomes 0xFFC00001.
            return floatOf(0x7FC00000u | (bits & 0x803FFFFFu));  // either sign, any payload
        case SignalKind::Subnormal:
            return floatOf(bits & 0x807FFFFFu);  // zero exponent: subnormal or zero
    }
    return 0.0f;
}

std::vector<float> inputDefaults(Rig& rig) {
    std::vector<float> defaults;
    for (size_t pin : rig.inputs) {
        vorlix_host::WirePinInfo info{};
        float value = 0.0f;
        if (rig.host.pinInfo(rig.position(pin), info) && info.defaultText != nullptr) {
            char* end = nullptr;
            const float parsed = std::strtof(info.defaultText, &end);
            // The whole text has to be a number: "0.5" counts, "0.5 dB" leaves 0. A value is
            // pushed either way, which keeps the list in step with rig.inputs.
            if (end != info.defaultText && *end == '\0') value = parsed;
        }
        defaults.push_back(value);
    }
    return defaults;
}

void runGuarded(Rig& rig, const std::vector<float>& defaults, SignalKind kind, std::mt19937& random,
                const GuardedCall& call, Verdict& verdict, const std::string& phase, std::vector<float>* produced) {
    const auto pins = rig.host.audioPins().size();
    const auto size = static_cast<size_t>(call.offset) + static_cast<size_t>(call.count) + kGuard;
    const auto first = static_cast<size_t>(call.offset);
    const auto last = first + static_cast<size_t>(call.count);
    std::vector<std::vector<float>> buffers(pins);
    for (size_t p = 0; p < pins; ++p) buffers[p].assign(size, sentinelFor(p));
    for (size_t k = 0; k < rig.inputs.size(); ++k) {
        std::vector<float>& buffer = buffers[rig.inputs[k]];
        for (size_t s = first; s < last; ++s) buffer[s] = k == 0 ? signalSample(kind, random) : defaults[k];
    }
    // Copied after the inputs are filled and before the call, so any later difference is the
    // module's writing.
    const std::vector<std::vector<float>> before = buffers;
    const bool inPlace = call.inPlace && !rig.inputs.empty() && !rig.outputs.empty();
    for (size_t p = 0; p < pins; ++p) *rig.variable(p) = buffers[p].data();
    // Has to follow the loop above, which points every pin at its own buffer.
    if (inPlace) *rig.variable(rig.outputs[0]) = buffers[rig.inputs[0]].data();

    rig.process(call.offset, call.count);

    char where[160];
    std::snprintf(where, sizeof where, "%s, %s, offset %d count %d%s", phase.c_str(), signalName(kind), call.offset,
                  call.count, inPlace ? " in place" : "");
    for (size_t p = 0; p < pins; ++p) {
        const bool isOutput = rig.host.audioPins()[p].direction == w::PIN_OUT;
        // In place, the first input's buffer is judged as the output: its block may change, its
        // surroundings may not.
        const bool sharedInput = inPlace && p == rig.inputs[0];
        if (inPlace && p == rig.outputs[0]) continue;  // its buffer was not used
        for (size_t s = 0; s < size; ++s) {
            const bool inBlock = s >= first && s < last;
            if ((isOutput || sharedInput) && inBlock) continue;
            if (bitsOf(buffers[p][s]) == bitsOf(before[p][s])) continue;
            // Relative to the block's start: with offset 8, buffer index 5 is reported as -3.
            const long long at = static_cast<long long>(s) - call.offset;
            if (isOutput || sharedInput)
                verdict.fail("%s: wrote output sample %lld, outside 0..%d", where, at, call.count - 1);
            else
                verdict.fail("%s: changed input pin %d at sample %lld", where, rig.position(p), at);
            // One failure per pin is enough; the verdict keeps only the first few texts.
            break;
        }
    }
    if (produced != nullptr && !rig.outputs.empty()) {
        const std::vector<float>& out = buffers[inPlace ? rig.inputs[0] : rig.outputs[0]];
        produced->assign(out.begin() + static_cast<std::ptrdiff_t>(first), out.begin() + static_cast<std::ptrdiff_t>(last));
    }
}

}  // namespace vorlix_tool
