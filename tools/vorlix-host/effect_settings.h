// The effect's settings as render takes them from its command line:
// --quality, --drive, --output and --mix are the plug-ins' Quality, Drive,
// Output and Mix, with the names, ranges and texts of their parameter
// table (format_adapter/parameters.h), and reach the effect chain as the
// plug-ins' core hands them on, so that a render gives what a plug-in at
// the same settings gives. A value outside its range is refused, not held
// to it.
#pragma once

#include <cstdint>
#include <string>

#include "effect_chain.h"
#include "options.h"
#include "parameters.h"

namespace vorlix_tool {

struct EffectSettings {
    vorlix_adapter::ParameterValues values;  // the threshold's is not used: render has its own
    bool given = false;  // any of the four options given

    int factor() const { return vorlix_adapter::factorOfQuality(values.quality); }
    // The chain's settings, before its first run.
    void applyTo(vorlix_effect::EffectChain& chain) const;
    // Exact, 0 dB, 0 dB, 100 %: the module's samples themselves.
    bool atDefaults() const;
    // A value as the plug-ins show it, with its unit ("6 dB", "50 %", "4x").
    std::string text(uint32_t id) const;
};

// Throws UsageError for a value that is not one of the setting's.
EffectSettings readEffectSettings(const Options& options);

// The options' help lines, from the table.
const char* effectOptionHelp(uint32_t id);

}  // namespace vorlix_tool
