// The effect's settings as render takes them from its command line:
// --quality, --drive, --output and --mix, with the plug-ins' names, ranges
// and texts, so that a render gives what a plug-in at the same settings
// gives. A value outside its range is refused, not held to it.
#pragma once

#include <string>

#include "effect_chain.h"
#include "options.h"

namespace vorlix_tool {

struct EffectSettings {
    std::string quality = "Exact";  // the plug-ins' text for it
    int factor = 1;
    float drive = 0.0f;   // dB
    float output = 0.0f;  // dB
    float mix = 100.0f;   // %
    bool given = false;   // any of the four options given

    // The chain's settings, before its first run.
    void applyTo(vorlix_effect::EffectChain& chain) const;
    // Exact, 0 dB, 0 dB, 100 %: the module's samples themselves.
    bool atIdentity() const;

    // A setting as the plug-ins show it, with its unit ("6 dB", "50 %").
    enum Setting { kDrive, kOutput, kMix };
    std::string text(Setting setting) const;
};

// Throws UsageError for a value that is not one of the setting's.
EffectSettings readEffectSettings(const Options& options);

}  // namespace vorlix_tool
