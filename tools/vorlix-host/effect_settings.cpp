/*
 * Turns the four effect options into parameter values, each checked against the adapter's
 * parameter table, and those values into effect chain settings or text. readEffectSettings starts
 * from default-constructed values and replaces only what the command line names. The same table
 * supplies the ranges and choices in the error messages and help lines, so a change there shows in
 * all of them.
 */
#include "effect_settings.h"

#include "parameter_text.h"

namespace vorlix_tool {

namespace a = vorlix_adapter;

namespace {

// The option of each setting.
const char* optionOf(uint32_t id) {
    // Mix is the default branch, so a further setting needs its own case here or it would be read
    // from --mix.
    switch (id) {
        case a::kQuality: return "quality";
        case a::kDrive: return "drive";
        case a::kOutput: return "output";
        default: return "mix";
    }
}

std::string valueText(uint32_t id, double value) {
    char text[32];
    // A value the table's writer refuses shows as "?". The text is copied into the returned string
    // before the buffer goes.
    return a::writeParameterText(id, value, text, sizeof text) ? text : "?";
}

// "exact, 2x, 4x or 8x", lower case as typed on a command line.
std::string choicesText() {
    std::string text;
    const a::Parameter& quality = a::parameter(a::kQuality);
    // steps is the index of the last choice, not their count: with steps at 3 there are four,
    // joined by nothing, ", ", ", " and " or ".
    for (uint32_t k = 0; k <= quality.steps; ++k) {
        std::string choice = quality.choices[k];
        for (char& c : choice) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        text += (k == 0 ? "" : k == quality.steps ? " or " : ", ") + choice;
    }
    return text;
}

std::string rangeText(uint32_t id) {
    const a::Parameter& p = a::parameter(id);
    return valueText(id, p.minimum) + " to " + valueText(id, p.maximum) + " " + p.unit;
}

// A number of the setting's range, in the table's units; refused outside.
double numberInRange(const Options& options, uint32_t id) {
    const a::Parameter& p = a::parameter(id);
    const std::string name = optionOf(id);
    const double value = options.number(name, p.defaultValue);
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(value >= static_cast<double>(p.minimum) && value <= static_cast<double>(p.maximum)))
        throw UsageError("--" + name + " wants a number from " + rangeText(id) + ", not \"" + options.text(name) + "\"");
    return value + 0.0;  // -0 is 0
}

}  // namespace

EffectSettings readEffectSettings(const Options& options) {
    EffectSettings settings;
    for (uint32_t id : {a::kQuality, a::kDrive, a::kOutput, a::kMix}) {
        // An option left out keeps its default. One typed with its default value still sets given,
        // so given and atDefaults() can both be true.
        if (!options.has(optionOf(id))) continue;
        settings.given = true;
        if (id == a::kQuality) {
            double choice = 0.0;
            // Quality is a named choice, so its text goes through the table's reader; the value is
            // stored only once that has accepted it.
            if (!a::readParameterText(id, options.text("quality").c_str(), choice))
                throw UsageError("--quality wants " + choicesText() + ", not \"" + options.text("quality") + "\"");
            settings.values.set(id, choice);
        } else {
            settings.values.set(id, numberInRange(options, id));
        }
    }
    return settings;
}

// As the plug-ins' core hands them on (format_adapter/saturator_core.cpp);
// the tests hold render to that core's samples.
void EffectSettings::applyTo(vorlix_effect::EffectChain& chain) const {
    chain.setFactor(factor());
    chain.setDrive(values.drive);
    chain.setOutput(values.output);
    // Mix alone is converted on the way, by mixShareOf; drive and output go in the table's own
    // units.
    chain.setMix(a::mixShareOf(values.mix));
}

bool EffectSettings::atDefaults() const {
    const a::ParameterValues defaults;
    for (uint32_t id : {a::kQuality, a::kDrive, a::kOutput, a::kMix})
        if (values.get(id) != defaults.get(id)) return false;
    return true;
}

std::string EffectSettings::text(uint32_t id) const {
    const std::string unit = a::parameter(id).unit;
    // A setting without a unit gets no trailing space.
    return valueText(id, values.get(id)) + (unit.empty() ? "" : " " + unit);
}

const char* effectOptionHelp(uint32_t id) {
    // These strings are static because the caller gets a bare pointer into them, which must
    // outlive the call. All four are built on the first call, whichever id it asks for.
    static const std::string quality =
        choicesText() + ": exact (the default) runs the module at the file's rate and gives its samples bit for bit, "
        "the others oversampled that many times";
    static const std::string drive = "the gain before the module, " + rangeText(a::kDrive) + " (default " +
                                     valueText(a::kDrive, a::parameter(a::kDrive).defaultValue) + ")";
    static const std::string output = "the gain after the module, " + rangeText(a::kOutput) + " (default " +
                                      valueText(a::kOutput, a::parameter(a::kOutput).defaultValue) + ")";
    static const std::string mix = "the share of the module's signal, the rest the input's, " + rangeText(a::kMix) +
                                   " (default " + valueText(a::kMix, a::parameter(a::kMix).defaultValue) + ")";
    switch (id) {
        case a::kQuality: return quality.c_str();
        case a::kDrive: return drive.c_str();
        case a::kOutput: return output.c_str();
        default: return mix.c_str();
    }
}

}  // namespace vorlix_tool
