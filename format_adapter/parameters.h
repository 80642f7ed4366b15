// The plug-ins' parameters, described once: every format's parameter info
// and the LV2 bundle's control ports are made from this table, and every
// value a host sends is held to its range here (heldToRange).
//
// Ids and their order are fixed for good: hosts store them in sessions (the
// ids in CLAP and VST3, the LV2 ports by index and symbol, in this order
// after the audio ports). A parameter added later goes at the end, with a
// default that keeps the sound a session saved before it had.
//
// Values are in the table's units: the threshold as the module takes it,
// Drive and Output in dB, Mix in percent, Quality the index of its choice
// (0 Exact, 1 2x, 2 4x, 3 8x), Bypass 0 or 1.
#pragma once

#include <cmath>
#include <cstdint>

#include "effect_chain.h"

namespace vorlix_adapter {

enum ParameterId : uint32_t {
    kThreshold = 0,
    kDrive = 1,
    kOutput = 2,
    kMix = 3,
    kQuality = 4,
    kBypass = 5,
};
constexpr uint32_t kParameterCount = 6;

// How a host that sees a position 0..1 (VST3's normalized values) moves
// along the range, and what kind of control a host shows.
enum class Scale {
    logarithmic,  // equal steps of the position are equal ratios of the value
    linear,       // equal steps of the position are equal steps of the value
    choice,       // one of `steps + 1` named values, minimum + index
    toggle,       // off (minimum) or on (maximum)
};

// Flags, ored.
constexpr uint32_t kAutomatable = 1u << 0;
constexpr uint32_t kChoiceList = 1u << 1;      // a list of named choices (`choices`)
constexpr uint32_t kChangesLatency = 1u << 2;  // a change of value changes latency()
constexpr uint32_t kHostBypass = 1u << 3;      // the host's own bypass switch (LV2: the enabled port, 1 - value)

struct Parameter {
    uint32_t id;
    const char* name;    // as hosts show it
    const char* symbol;  // the LV2 port's symbol
    const char* unit;    // "" for none
    float minimum;
    float maximum;
    float defaultValue;
    Scale scale;
    uint32_t steps;  // 0 for a continuous value, else the number of steps from minimum to maximum
    uint32_t flags;
    const char* const* choices;  // steps + 1 names for a choice, else null
};

constexpr const char* kQualityChoices[] = {"Exact", "2x", "4x", "8x"};
constexpr const char* kBypassChoices[] = {"Off", "On"};

// The threshold as a musician sets it on full-scale (-1..1) audio: at 0.5 a
// full-scale peak lands exactly where the curve turns flat, so the whole
// parabola is used and nothing within full scale is hard-clipped.
// Drive's and Output's ranges are the effect chain's, which holds its
// settings to them too.
constexpr Parameter kParameters[kParameterCount] = {
    {kThreshold, "Threshold", "thresh", "", 0.01f, 10.0f, 0.5f, Scale::logarithmic, 0, kAutomatable, nullptr},
    {kDrive, "Drive", "drive", "dB", vorlix_effect::kDriveMinDecibels, vorlix_effect::kDriveMaxDecibels, 0.0f,
     Scale::linear, 0, kAutomatable, nullptr},
    {kOutput, "Output", "output", "dB", vorlix_effect::kOutputMinDecibels, vorlix_effect::kOutputMaxDecibels, 0.0f,
     Scale::linear, 0, kAutomatable, nullptr},
    {kMix, "Mix", "mix", "%", 0.0f, 100.0f, 100.0f, Scale::linear, 0, kAutomatable, nullptr},
    {kQuality, "Quality", "quality", "", 0.0f, 3.0f, 0.0f, Scale::choice, 3, kAutomatable | kChoiceList | kChangesLatency,
     kQualityChoices},
    {kBypass, "Bypass", "enabled", "", 0.0f, 1.0f, 0.0f, Scale::toggle, 1, kAutomatable | kHostBypass, kBypassChoices},
};

constexpr bool isParameter(uint32_t id) { return id < kParameterCount; }
// The row of `id`; the threshold's for an id that is no parameter.
constexpr const Parameter& parameter(uint32_t id) { return kParameters[isParameter(id) ? id : kThreshold]; }

// The threshold's, as names of their own for the code that has only it.
constexpr const char* kThresholdName = kParameters[kThreshold].name;
constexpr float kThresholdMinimum = kParameters[kThreshold].minimum;
constexpr float kThresholdDefault = kParameters[kThreshold].defaultValue;
constexpr float kThresholdMaximum = kParameters[kThreshold].maximum;

// The value the plug-in runs at for a value a host sent, the one place that
// holds values to the table: a NaN is the default, a value outside the
// range its nearer end, a stepped value the nearest step (a half away from
// the minimum). The module itself would take any threshold; the range is
// what the plug-ins promise. The default for an id that is no parameter's.
float heldToRange(uint32_t id, double value) noexcept;

// The threshold held to its range, as heldToRange(kThreshold, value).
inline float usableThreshold(double value) noexcept { return heldToRange(kThreshold, value); }

// The value at a position 0..1 of a host that keeps positions (VST3's
// normalized values), and back. A position outside 0..1 is held to it, a
// NaN is the default's position; the ends are exact.
//
// Logarithmic (the threshold): minimum * (maximum / minimum)^position,
// rounded to five significant digits. The rounding is what lets a host that
// keeps positions in single precision (Ardour 7 does) land on the value it
// shows: a float position is off by up to 2e-7 of the value, a fifth digit
// step is at least 1e-5 of it. So every threshold of five digits or fewer
// (0.25, 0.7071, 3) survives a trip through a position, in double or in
// float, exactly.
// Linear (Drive, Output, Mix): minimum + position * (maximum - minimum),
// rounded to 1/10000 of the unit for the same reason (a float position is
// off by up to 1e-5 dB over Drive's 60 dB), so 6 dB or 33.3 % survive it.
// Stepped (Quality, Bypass): step k of n is the position k / n, and a
// position p is step floor(p * (n + 1)), the last at 1, as VST3 hosts map
// their discrete parameters.
double valueAtPosition(uint32_t id, double position) noexcept;
double positionOfValue(uint32_t id, double value) noexcept;

// The oversampling factor of a Quality value: 1 (Exact), 2, 4 or 8.
int factorOfQuality(double value) noexcept;

// Mix as the effect chain takes it, the processed signal's share 0..1 of a
// percentage: the plug-ins and render both hand it on from here, so that at
// the same setting the chain gets the same float from each.
float mixShareOf(float percent) noexcept;

// The six values, in the table's units, each held to its range by set().
struct ParameterValues {
    float threshold = kParameters[kThreshold].defaultValue;
    float drive = kParameters[kDrive].defaultValue;
    float output = kParameters[kOutput].defaultValue;
    float mix = kParameters[kMix].defaultValue;
    float quality = kParameters[kQuality].defaultValue;
    float bypass = kParameters[kBypass].defaultValue;

    // The value of `id`; the threshold's for an id that is no parameter.
    float get(uint32_t id) const noexcept;
    // `value` held to the range of `id`; nothing for an id that is no parameter.
    void set(uint32_t id, double value) noexcept;

    bool operator==(const ParameterValues& other) const noexcept;
    bool operator!=(const ParameterValues& other) const noexcept { return !(*this == other); }
};

}  // namespace vorlix_adapter
