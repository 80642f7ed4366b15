/*
 * Makes what plug-in tests feed in and what they expect back. Noise from edgyNoise fills the
 * Buffers a plug-in processes, moduleOutput computes the wanted samples from the same input, and
 * firstDifference compares the two by index. For saved states, stateOf writes the bytes of one
 * threshold or of a whole Values, valuesOfState reads either length back, and the case lists pair
 * such bytes with the values a plug-in must hold after loading them.
 */
#include "samples.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "host_instance.h"
#include "module_library.h"
#include "module_pins.h"
#include "sample_reference.h"

namespace plugin_test {

// Takes at most two channels, since the pointer arrays have two entries. Seeds 7 and 8 give the
// channels different noise, so swapped channels show, and the sentinel shows samples left
// unwritten.
Buffers::Buffers(int channels, size_t frames, float threshold) {
    for (int c = 0; c < channels; ++c) {
        in.push_back(edgyNoise(frames, threshold, 7u + static_cast<uint32_t>(c)));
        out.emplace_back(frames, -1234.5f);
    }
    // These pointers lead into the vectors' own storage: resizing a channel may leave them
    // dangling, and a copied Buffers would still point at the original's samples.
    for (int c = 0; c < channels; ++c) {
        inputPointers[c] = in[static_cast<size_t>(c)].data();
        outputPointers[c] = out[static_cast<size_t>(c)].data();
    }
}

std::vector<float> edgyNoise(size_t frames, float threshold, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-3.0f * threshold, 3.0f * threshold);
    const float oddities[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e-41f, 2.0f * threshold,
                              -2.0f * threshold, std::nextafter(2.0f * threshold, 10.0f * threshold)};
    std::vector<float> samples(frames);
    for (size_t k = 0; k < frames; ++k) {
        // Oddities sit at frames 5, 18, 31 and so on, one in 13, taken in turn. The eighth comes
        // at frame 96, so a block needs at least 97 frames to hold all of them.
        samples[k] = k % 13 == 5 ? oddities[(k / 13) % (sizeof oddities / sizeof oddities[0])] : values(random);
    }
    return samples;
}

std::vector<float> moduleOutput(const std::vector<float>& input, float threshold) {
#if !VORLIX_COMPARE_WITH_LIBRARY
    // No module library of this processor to load: its samples as written
    // out in host/sample_reference.h, which the library's own tests hold it
    // to, bit for bit.
    std::vector<float> result(input.size());
    for (size_t k = 0; k < input.size(); ++k) result[k] = vorlix_host::literalSaturate(input[k], threshold);
    return result;
#else
    static vorlix_host::ModuleLibrary library(VORLIX_LIBRARY_PATH);
    // A library that did not load gives -1 throughout at the input's length. Empty input returns
    // here too, before any buffer is touched.
    if (!library.loaded() || input.empty()) return std::vector<float>(input.size(), -1.0f);
    vorlix_host::HostInstance instance(library);
    instance.create();
    instance.connectAudioPins(input.size());
    instance.setSampleRate(48000.0f);
    instance.open();
    std::memcpy(instance.buffer(vorlix_host::kSignalPin), input.data(), input.size() * sizeof(float));
    // Only the first element of the threshold pin is written; one value serves the whole call.
    instance.buffer(vorlix_host::kThreshPin)[0] = threshold;
    instance.process(0, static_cast<int32_t>(input.size()));
    const float* output = instance.buffer(vorlix_host::kOutputPin);
    // Copied out while the instance is still open, because the pointer leads into its buffer.
    std::vector<float> result(output, output + input.size());
    instance.close();
    return result;
#endif
}

// Each stretch is a separate moduleOutput call, and the results are joined in list order. Frames
// between stretches are dropped, so indices match the input only when the stretches follow on from
// frame 0, as [0, 100) then [100, 480) do. Bounds are not checked: from <= to <= input.size() must
// hold.
std::vector<float> moduleOutput(const std::vector<float>& input, const std::vector<Stretch>& stretches) {
    std::vector<float> result;
    for (const Stretch& s : stretches) {
        const auto from = input.begin() + static_cast<std::ptrdiff_t>(s.from);
        const auto to = input.begin() + static_cast<std::ptrdiff_t>(s.to);
        const std::vector<float> out = moduleOutput(std::vector<float>(from, to), s.threshold);
        result.insert(result.end(), out.begin(), out.end());
    }
    return result;
}

long firstDifference(const std::vector<float>& got, const std::vector<float>& want) {
    // Different lengths are reported at the shorter one's end without looking at the samples: 96
    // against 100 gives 96.
    if (got.size() != want.size()) return static_cast<long>(got.size() < want.size() ? got.size() : want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        if (!vorlix_host::sameSample(got[k], want[k])) return static_cast<long>(k);
    }
    return -1;
}

// In the crossed cases, a plug-in that finishes one channel before reading the other would
// overwrite input it still needs.
const Sharing kSharings[5] = {
    {"mono in place", 1, {0, 0}},
    {"stereo, each in place", 2, {0, 1}},
    {"stereo, left writes over the right input", 2, {1, -1}},
    {"stereo, right writes over the left input", 2, {-1, 0}},
    {"stereo, swapped", 2, {1, 0}},
};

// Tag, version and the float's bits take four bytes each, low byte first on any machine: 1.0f ends
// the state with 00 00 80 3F. The tag must have at least four characters.
std::vector<uint8_t> stateOf(float threshold, uint32_t version, const char* tag) {
    std::vector<uint8_t> bytes(12);
    std::memcpy(bytes.data(), tag, 4);
    uint32_t bits = 0;
    std::memcpy(&bits, &threshold, sizeof bits);
    for (int k = 0; k < 4; ++k) {
        bytes[static_cast<size_t>(4 + k)] = static_cast<uint8_t>(version >> (8 * k));
        bytes[static_cast<size_t>(8 + k)] = static_cast<uint8_t>(bits >> (8 * k));
    }
    return bytes;
}

float Values::get(uint32_t id) const {
    switch (id) {
        case kDrive: return drive;
        case kOutput: return output;
        case kMix: return mix;
        case kQuality: return quality;
        case kBypass: return bypass;
        default: return threshold;
    }
}

// Returns itself so a case can be written in one expression, as Values{}.set(kQuality, 1.0f). An
// unknown id changes nothing, whereas get answers it with the threshold.
Values& Values::set(uint32_t id, float value) {
    switch (id) {
        case kThreshold: threshold = value; break;
        case kDrive: drive = value; break;
        case kOutput: output = value; break;
        case kMix: mix = value; break;
        case kQuality: quality = value; break;
        case kBypass: bypass = value; break;
        default: break;
    }
    return *this;
}

// Compares bits, so a NaN equals the same NaN, while 0.0f and -0.0f differ.
bool Values::operator==(const Values& other) const {
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        const float a = get(id), b = other.get(id);
        if (std::memcmp(&a, &b, sizeof a) != 0) return false;
    }
    return true;
}

// Parameter id starts at byte 8 + 4 * id, so Quality (4) takes bytes 24 to 27.
std::vector<uint8_t> stateOf(const Values& values, uint32_t version) {
    std::vector<uint8_t> bytes(8 + 4 * kParameterCount);
    std::memcpy(bytes.data(), "VXTH", 4);
    for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(4 + k)] = static_cast<uint8_t>(version >> (8 * k));
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        const float value = values.get(id);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int k = 0; k < 4; ++k) bytes[8 + 4 * id + static_cast<size_t>(k)] = static_cast<uint8_t>(bits >> (8 * k));
    }
    return bytes;
}

Values valuesOfState(const std::vector<uint8_t>& bytes) {
    Values values;
    // The length alone decides how many values are read: 12 bytes give the threshold and leave the
    // rest at their defaults, 32 give all six. Under 8 bytes the unsigned subtraction would wrap,
    // hence the test.
    const size_t count = bytes.size() < 8 ? 0 : (bytes.size() - 8) / 4;
    for (uint32_t id = 0; id < kParameterCount && id < count; ++id) {
        uint32_t bits = 0;
        // Widened before the shift, since a high byte of 0x80 or more would not fit a signed int
        // once shifted by 24.
        for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(bytes[8 + 4 * id + static_cast<size_t>(k)]) << (8 * k);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        values.set(id, value);
    }
    return values;
}

std::vector<StateCase> stateCases() {
    std::vector<uint8_t> longer = stateOf(1.0f);
    longer.push_back(0);
    std::vector<uint8_t> shorter = stateOf(1.0f);
    shorter.pop_back();
    const float inf = std::numeric_limits<float>::infinity();
    // A wrong length, tag or version, or a NaN, is refused and leaves 3. Other numbers, infinities
    // included, are accepted and held to 0.01..10, so 20 becomes 10 and -0.0f becomes 0.01.
    return {
        {"in range", stateOf(1.0f), true, 1.0f},
        {"the lowest", stateOf(0.01f), true, 0.01f},
        {"empty", {}, false, 3.0f},
        {"a byte short", shorter, false, 3.0f},
        {"a byte long", longer, false, 3.0f},
        {"another tag", stateOf(1.0f, 1, "VXTX"), false, 3.0f},
        {"version 0", stateOf(1.0f, 0), false, 3.0f},
        {"version 2, but 12 bytes", stateOf(1.0f, 2), false, 3.0f},
        {"NaN", stateOf(std::numeric_limits<float>::quiet_NaN()), false, 3.0f},
        {"above the range", stateOf(20.0f), true, 10.0f},
        {"infinite", stateOf(inf), true, 10.0f},
        {"below the range", stateOf(1e-9f), true, 0.01f},
        {"negative", stateOf(-1.0f), true, 0.01f},
        {"negative zero", stateOf(-0.0f), true, 0.01f},
    };
}

// Every value differs from its default and from those in fullStateCases' `some`, so a refused load
// that still changed or reset a parameter shows up.
const Values kValuesBefore = {3.0f, 6.0f, -6.0f, 50.0f, 2.0f, 1.0f};

std::vector<FullStateCase> fullStateCases() {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Values some = {0.25f, 12.5f, -3.0f, 33.0f, 3.0f, 0.0f};
    std::vector<uint8_t> longer = stateOf(some);
    longer.push_back(0);
    std::vector<uint8_t> shorter = stateOf(some);
    shorter.pop_back();
    std::vector<uint8_t> anotherTag = stateOf(some);
    anotherTag[3] = 'X';
    // Continuous values out of range are held to the nearest end (Drive 100 becomes 36), but
    // Quality and Bypass must be exactly one of their steps, or the whole state is refused.
    std::vector<FullStateCase> cases = {
        {"all six", stateOf(some), true, some},
        {"the defaults", stateOf(Values{}), true, Values{}},
        {"every end of every range", stateOf(Values{0.01f, -24.0f, 24.0f, 0.0f, 3.0f, 1.0f}), true,
         Values{0.01f, -24.0f, 24.0f, 0.0f, 3.0f, 1.0f}},
        {"the other ends", stateOf(Values{10.0f, 36.0f, -36.0f, 100.0f, 0.0f, 0.0f}), true,
         Values{10.0f, 36.0f, -36.0f, 100.0f, 0.0f, 0.0f}},
        {"each Quality: 2x", stateOf(Values{}.set(kQuality, 1.0f)), true, Values{}.set(kQuality, 1.0f)},
        {"continuous values beyond their ranges, held",
         stateOf(Values{20.0f, 100.0f, -inf, 150.0f, 1.0f, 1.0f}), true,
         Values{10.0f, 36.0f, -36.0f, 100.0f, 1.0f, 1.0f}},
        {"below their ranges, held", stateOf(Values{-1.0f, -30.0f, -40.0f, -5.0f, 0.0f, 0.0f}), true,
         Values{0.01f, -24.0f, -36.0f, 0.0f, 0.0f, 0.0f}},
        {"a byte short", shorter, false, kValuesBefore},
        {"a byte long", longer, false, kValuesBefore},
        {"another tag", anotherTag, false, kValuesBefore},
        {"version 3", stateOf(some, 3), false, kValuesBefore},
        {"version 1, but 32 bytes", stateOf(some, 1), false, kValuesBefore},
        {"Quality between its steps", stateOf(Values{}.set(kQuality, 1.5f)), false, kValuesBefore},
        {"Quality beyond its steps", stateOf(Values{}.set(kQuality, 4.0f)), false, kValuesBefore},
        {"Quality below its steps", stateOf(Values{}.set(kQuality, -1.0f)), false, kValuesBefore},
        {"Bypass half on", stateOf(Values{}.set(kBypass, 0.5f)), false, kValuesBefore},
        {"Bypass 2", stateOf(Values{}.set(kBypass, 2.0f)), false, kValuesBefore},
    };
    // One case for each parameter, the names in the order of the ids. The other five values are
    // defaults, so the NaN alone must cause the refusal.
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        static const char* const names[] = {"a NaN threshold", "a NaN Drive",   "a NaN Output",
                                            "a NaN Mix",       "a NaN Quality", "a NaN Bypass"};
        cases.push_back({names[id], stateOf(Values{}.set(id, nan)), false, kValuesBefore});
    }
    return cases;
}

}  // namespace plugin_test
