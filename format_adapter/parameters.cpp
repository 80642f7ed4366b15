/*
 * Holds values to the parameter table and converts them to and from host positions. heldToRange is
 * the base: positionOfValue, factorOfQuality and ParameterValues::set all pass their input through
 * it. The table row's scale then picks the logarithmic, linear or stepped formula. Since
 * parameter(id) falls back to the threshold's row, a row can be fetched before the id is checked.
 */
#include "parameters.h"

namespace vorlix_adapter {

namespace {

double clampedPosition(double position) { return position < 0.0 ? 0.0 : position > 1.0 ? 1.0 : position; }

// minimum * (maximum / minimum)^position to five significant digits, for a
// range whose ends are powers of ten. The value lies in [minimum, maximum):
// scaled by a power of ten that is an
// exact double, the rounding divides back into the nearest double of the
// decimal.
double logarithmicAt(const Parameter& p, double position) {
    const double low = static_cast<double>(p.minimum);
    const double high = static_cast<double>(p.maximum);
    const double exact = low * std::pow(high / low, position);
    // The decades of the range's ends bound it, should the power round past them.
    const int lowest = static_cast<int>(std::round(std::log10(low)));
    // Rounding matters because the float 0.01 is slightly below 0.01 as a double, and a floor
    // would put it in decade -3. The top is one decade less than the maximum's, as values here
    // stay below it: for 0.01 to 10 the decades run from -2 to 0.
    const int highest = static_cast<int>(std::round(std::log10(high))) - 1;
    int decade = static_cast<int>(std::floor(std::log10(exact)));
    decade = decade < lowest ? lowest : decade > highest ? highest : decade;
    double scale = 1.0;
    // Scales the value to five digits before the point. Position 0.5 of the threshold is 0.316228,
    // decade -1, so the scale is 100000 and 31622.8 rounds to 31623, giving 0.31623.
    for (int k = decade; k < 4; ++k) scale *= 10.0;
    for (int k = 4; k < decade; ++k) scale /= 10.0;
    return std::round(exact * scale) / scale;
}

// minimum + position * span, to 1/10000 of the unit.
double linearAt(const Parameter& p, double position) {
    const double low = static_cast<double>(p.minimum);
    const double span = static_cast<double>(p.maximum) - low;
    // Mix at the float nearest 0.333 comes within 0.02 of 333000 before rounding, so it lands on
    // 33.3.
    return std::round((low + position * span) * 10000.0) / 10000.0;
}

}  // namespace

float heldToRange(uint32_t id, double value) noexcept {
    const Parameter& p = parameter(id);
    if (!isParameter(id) || std::isnan(value)) return p.defaultValue;
    // Returning the table's own floats keeps the ends exact and takes infinities too.
    if (value <= static_cast<double>(p.minimum)) return p.minimum;
    if (value >= static_cast<double>(p.maximum)) return p.maximum;
    if (p.steps > 0) {
        const double step = (static_cast<double>(p.maximum) - static_cast<double>(p.minimum)) / p.steps;
        // Quality 1.5 gives floor(1.5 + 0.5) = 2, while 1.49 gives 1.
        const double index = std::floor((value - static_cast<double>(p.minimum)) / step + 0.5);
        return static_cast<float>(static_cast<double>(p.minimum) + index * step);
    }
    // Narrowing to float cannot leave the range, because both ends are floats themselves.
    return static_cast<float>(value);
}

double valueAtPosition(uint32_t id, double position) noexcept {
    const Parameter& p = parameter(id);
    if (!isParameter(id) || std::isnan(position)) return static_cast<double>(p.defaultValue);
    if (!(position > 0.0)) return static_cast<double>(p.minimum);
    if (position >= 1.0) return static_cast<double>(p.maximum);
    switch (p.scale) {
        case Scale::logarithmic:
            return logarithmicAt(p, position);
        case Scale::linear:
            return linearAt(p, position);
        case Scale::choice:
        case Scale::toggle:
            break;
    }
    // Cuts 0..1 into steps + 1 equal bands: Quality at 0.3 gives floor(1.2) = 1, "2x". A choice or
    // toggle row needs steps above 0, or the division below has no meaning.
    const double index = std::floor(position * (p.steps + 1));
    const double step = (static_cast<double>(p.maximum) - static_cast<double>(p.minimum)) / p.steps;
    return static_cast<double>(p.minimum) + (index < p.steps ? index : p.steps) * step;
}

double positionOfValue(uint32_t id, double value) noexcept {
    const Parameter& p = parameter(id);
    const double low = static_cast<double>(p.minimum);
    const double high = static_cast<double>(p.maximum);
    const double held = static_cast<double>(heldToRange(id, value));
    if (held <= low) return 0.0;
    if (held >= high) return 1.0;
    // The inverse of the power in logarithmicAt: threshold 0.5 gives log(50) / log(1000), about
    // 0.566. It needs a minimum above 0.
    if (p.scale == Scale::logarithmic) return clampedPosition(std::log(held / low) / std::log(high / low));
    return clampedPosition((held - low) / (high - low));
}

int factorOfQuality(double value) noexcept {
    const float index = heldToRange(kQuality, value);
    return index >= 3.0f ? 8 : index >= 2.0f ? 4 : index >= 1.0f ? 2 : 1;
}

float mixShareOf(float percent) noexcept { return percent / 100.0f; }

float ParameterValues::get(uint32_t id) const noexcept {
    switch (id) {
        case kDrive: return drive;
        case kOutput: return output;
        case kMix: return mix;
        case kQuality: return quality;
        case kBypass: return bypass;
        default: return threshold;
    }
}

void ParameterValues::set(uint32_t id, double value) noexcept {
    // Held before it is stored, so set() never puts a NaN in a field; operator== would find a NaN
    // unequal even to itself.
    const float held = heldToRange(id, value);
    switch (id) {
        case kThreshold: threshold = held; break;
        case kDrive: drive = held; break;
        case kOutput: output = held; break;
        case kMix: mix = held; break;
        case kQuality: quality = held; break;
        case kBypass: bypass = held; break;
        default: break;
    }
}

bool ParameterValues::operator==(const ParameterValues& other) const noexcept {
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        if (get(id) != other.get(id)) return false;
    }
    return true;
}

}  // namespace vorlix_adapter
