#include "effect_settings.h"

#include <cctype>
#include <cstdio>

namespace vorlix_tool {

namespace {

struct QualityChoice {
    const char* text;
    int factor;
};
const QualityChoice kQualities[] = {{"Exact", 1}, {"2x", 2}, {"4x", 4}, {"8x", 8}};

bool sameWord(const std::string& a, const char* b) {
    size_t k = 0;
    for (; k < a.size() && b[k] != '\0'; ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
    return k == a.size() && b[k] == '\0';
}

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

float inRange(const Options& options, const char* name, float fallback, float least, float most, const char* unit) {
    const double value = options.number(name, fallback);
    if (!(value >= least && value <= most))
        throw UsageError(std::string("--") + name + " wants a number from " + numberText(least) + " to " +
                         numberText(most) + " (" + unit + "), not \"" + options.text(name) + "\"");
    return static_cast<float>(value) + 0.0f;  // -0 is 0
}

}  // namespace

EffectSettings readEffectSettings(const Options& options) {
    EffectSettings settings;
    settings.given = options.has("quality") || options.has("drive") || options.has("output") || options.has("mix");
    if (options.has("quality")) {
        const std::string text = options.text("quality");
        const QualityChoice* found = nullptr;
        for (const QualityChoice& choice : kQualities)
            if (sameWord(text, choice.text)) found = &choice;
        if (found == nullptr) throw UsageError("--quality wants exact, 2x, 4x or 8x, not \"" + text + "\"");
        settings.quality = found->text;
        settings.factor = found->factor;
    }
    settings.drive = inRange(options, "drive", 0.0f, vorlix_effect::kDriveMinDecibels,
                             vorlix_effect::kDriveMaxDecibels, "dB");
    settings.output = inRange(options, "output", 0.0f, vorlix_effect::kOutputMinDecibels,
                              vorlix_effect::kOutputMaxDecibels, "dB");
    settings.mix = inRange(options, "mix", 100.0f, 0.0f, 100.0f, "%");
    return settings;
}

void EffectSettings::applyTo(vorlix_effect::EffectChain& chain) const {
    chain.setFactor(factor);
    chain.setDrive(drive);
    chain.setOutput(output);
    chain.setMix(mix / 100.0f);
}

std::string EffectSettings::text(Setting setting) const {
    const float value = setting == kDrive ? drive : setting == kOutput ? output : mix;
    return numberText(value) + (setting == kMix ? " %" : " dB");
}

bool EffectSettings::atIdentity() const { return factor == 1 && drive == 0.0f && output == 0.0f && mix == 100.0f; }

}  // namespace vorlix_tool
