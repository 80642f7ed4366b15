// Runs one check where the library cannot take the validator down with it:
// in a forked child on Linux, in a child process of this same program on
// Windows. The child loads the library itself, so even a crash in its load
// notifications or static constructors stays there, and every check starts
// from a freshly loaded library. A crash, a hang or an escaped exception
// becomes a failed verdict.
#pragma once

#include <string>

#include "check.h"

namespace vorlix_tool {

struct IsolationSettings {
    std::string libraryPath;  // for a child that loads the library afresh
    uint32_t seed = 0;        // the run's seed, before mixing with the name
    int timeoutSeconds = 60;
};

Verdict runIsolated(const Check& check, const IsolationSettings& settings);

// What a child's verdict.data starts with when it could not load the library.
constexpr char kUnloadable[] = "unloadable";
constexpr char kNoEntryPoints[] = "no-entry-points";

// The child's side: loads the library, then runs the check here.
Verdict runInChild(const Check& check, const std::string& libraryPath, uint32_t seed);

// The check's own seed: the run's seed mixed with its name, so that one
// check's draws do not depend on which others ran.
uint32_t seedFor(const char* name, uint32_t seed);

// Runs the check in this process, turning escaped exceptions into failures.
Verdict runHere(const Check& check, const vorlix_host::ModuleLibrary& library, uint32_t seed);

// The verdict as one text the child hands back, and its reading.
std::string encodeVerdict(const Verdict& verdict);
Verdict decodeVerdict(const std::string& text, bool& complete);

}  // namespace vorlix_tool
