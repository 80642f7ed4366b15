// Runs one check where the library cannot take the validator down with it:
// in a forked child on Linux, in a child process of this same program on
// Windows. The child loads the library itself, so even a crash in its load
// notifications or static constructors stays there, and every check starts
// from a freshly loaded library. A crash, a hang or an escaped exception
// becomes a failed verdict, which keeps the failures the check had recorded
// before: the child passes each one on as it is recorded.
#pragma once

#include <functional>
#include <string>

#include "check.h"

namespace vorlix_tool {

struct IsolationSettings {
    std::string libraryPath;  // for a child that loads the library afresh
    uint32_t seed = 0;        // the run's seed, before mixing with the name
    int timeoutSeconds = 60;
};

Verdict runIsolated(const Check& check, const IsolationSettings& settings);

// What a child's verdict.data is when it could not load the library; for a
// file that loads but lacks an entry point, a space and the file the
// system's loader opened follow.
constexpr char kUnloadable[] = "unloadable";
constexpr char kNoEntryPoints[] = "no-entry-points";
// What the verdict's data is when the child was still loading the library
// when its time ran out: the next child would hang the same way.
constexpr char kHungWhileLoading[] = "hung-while-loading";
// The step a child is at until the library has loaded.
constexpr char kLoadingStep[] = "loading the library";

// The child's side: loads the library, runs the check here, and hands
// `send` each failure as it is recorded, then the verdict. Whatever the
// library prints is the caller's to keep off the report's stream.
void runInChild(const Check& check, const std::string& libraryPath, uint32_t seed,
                const std::function<void(const std::string& bytes)>& send);

// The check's own seed: the run's seed mixed with its name, so that one
// check's draws do not depend on which others ran.
uint32_t seedFor(const char* name, uint32_t seed);

// Runs the check in this process, turning escaped exceptions into failures;
// `listener` becomes the verdict's.
Verdict runHere(const Check& check, const vorlix_host::ModuleLibrary& library, uint32_t seed,
                std::function<void(char kind, const char* text)> listener = nullptr);

// What a child hands back: records of a kind letter, the length in decimal,
// a colon and the bytes. "f" is one failure as it was recorded, "s" the
// check's latest step, "v" the verdict at the end.
std::string childRecord(char kind, const std::string& bytes);
std::string verdictRecord(const Verdict& verdict);

// What a child handed back: its verdict, or when it ended before its "v"
// record (`finished` false) the failures it had recorded and its last step.
struct ChildReport {
    Verdict verdict;
    bool finished = false;
    std::string step;
};
ChildReport readChildRecords(const std::string& bytes);

// The verdict of a child that crashed or hung (`reason`), with where it was
// and what it had recorded before.
Verdict endedEarly(const std::string& reason, const ChildReport& report);

}  // namespace vorlix_tool
