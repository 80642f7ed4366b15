/*
 * Fills one buffer per pin with that pin's own NaN pattern, lays signal and threshold over the
 * block, makes one processing call and compares the buffers afterwards. The constructor finds the
 * pins; process() writes through their variables without checking, so ready() has to be true
 * first. The buffers live only as long as the call, which is why each call sets all three
 * variables again.
 */
#include "saturator_rig.h"

namespace vorlix_tool {

namespace {

constexpr size_t kGuard = 32;
// Quiet NaNs with different payloads. A NaN never equals itself, so they are compared by bits.
const uint32_t kSentinel[SaturatorRig::kPins] = {0x7FC05101u, 0x7FC05102u, 0x7FC05103u};

}  // namespace

SaturatorRig::SaturatorRig(const vorlix_host::ModuleLibrary& library, bool withCallback, Verdict& verdict)
    : rig(library, withCallback) {
    // Without an instance there are no pins to search, and ready_ stays false.
    if (!verdict.expect(rig.created(), "makeModule(0, 1) answered null")) return;
    rig.findAudioPins();
    ready_ = verdict.expect(rig.host.audioPins().size() == static_cast<size_t>(kPins) && rig.inputs.size() == 2 && rig.outputs.size() == 1,
                            "the module does not wire two audio inputs and one output");
}

std::vector<float> SaturatorRig::process(const std::vector<float>& signal, const std::vector<float>& thresh,
                                        int32_t offset, bool inPlace, Verdict& verdict, const std::string& what) {
    const size_t count = signal.size();
    verdict.step(what + ": " + std::to_string(count) + " samples at offset " + std::to_string(offset));
    const auto first = static_cast<size_t>(offset);
    // The offset itself is the guard in front: offset 8 and 4 samples give 44, with the block at
    // 8..11 and 32 guard samples behind.
    const size_t size = first + count + kGuard;
    std::vector<float> buffers[kPins];
    for (int p = 0; p < kPins; ++p) buffers[p].assign(size, floatOf(kSentinel[p]));
    for (size_t k = 0; k < count; ++k) buffers[kSignal][first + k] = signal[k];
    for (size_t k = 0; k < thresh.size() && k < count; ++k) buffers[kThresh][first + k] = thresh[k];
    // An empty block still shows the module a threshold; the guard behind makes room for it.
    if (count == 0 && !thresh.empty()) buffers[kThresh][first] = thresh[0];
    const std::vector<float> signalBefore = buffers[kSignal];
    const std::vector<float> threshBefore = buffers[kThresh];
    *rig.variable(kSignal) = buffers[kSignal].data();
    *rig.variable(kThresh) = buffers[kThresh].data();
    std::vector<float>& out = inPlace ? buffers[kSignal] : buffers[kOutput];
    *rig.variable(kOutput) = out.data();

    rig.process(offset, static_cast<int32_t>(count));

    for (size_t s = 0; s < size; ++s) {
        const bool inBlock = s >= first && s < first + count;
        // In place, the samples around the block hold the Signal sentinel, not the Output one.
        if (!inBlock && bitsOf(out[s]) != bitsOf(inPlace ? signalBefore[s] : floatOf(kSentinel[kOutput]))) {
            verdict.fail("%s: wrote output sample %lld, outside the block of %zu", what.c_str(),
                         static_cast<long long>(s) - offset, count);
            break;
        }
        // Not checked in place, where an unwritten sample still holds its input instead of a
        // sentinel.
        if (inBlock && !inPlace && bitsOf(out[s]) == kSentinel[kOutput]) {
            verdict.fail("%s: left output sample %zu unwritten", what.c_str(), s - first);
            break;
        }
    }
    if (!inPlace) {
        for (size_t s = 0; s < size; ++s)
            if (bitsOf(buffers[kSignal][s]) != bitsOf(signalBefore[s])) {
                verdict.fail("%s: changed the Signal input", what.c_str());
                break;
            }
    }
    for (size_t s = 0; s < size; ++s)
        if (bitsOf(buffers[kThresh][s]) != bitsOf(threshBefore[s])) {
            verdict.fail("%s: changed the Thresh input", what.c_str());
            break;
        }
    return std::vector<float>(out.begin() + static_cast<std::ptrdiff_t>(first),
                              out.begin() + static_cast<std::ptrdiff_t>(first + count));
}

std::vector<float> SaturatorRig::constant(float x, float t, int32_t count, Verdict& verdict, const std::string& what) {
    return process(std::vector<float>(static_cast<size_t>(count), x), std::vector<float>(static_cast<size_t>(count), t), 8,
                   false, verdict, what);
}

}  // namespace vorlix_tool
