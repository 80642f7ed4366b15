// One conformance check: a name for its line, and the work, run in a child
// process so that a library that crashes or hangs fails the check instead of
// ending the validator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module_library.h"
#include "verdict.h"

namespace vorlix_tool {

struct CheckContext {
    const vorlix_host::ModuleLibrary& library;
    uint32_t seed;  // already mixed with the check's name
};

struct Check {
    using Run = void (*)(CheckContext& context, Verdict& verdict);
    Check(const char* checkName, const char* checkDescription, Run work)
        : name(checkName), description(checkDescription), run(work) {}

    const char* name;
    const char* description;  // one line, for validate --list
    Run run;
};

// The checks of a library whose module has `moduleId`, in running order:
// those every library of this interface must pass, then the module's own
// contract where validate knows it (qz:Vorlix's). Every check there is:
// allChecks().
std::vector<Check> checksFor(const std::string& moduleId);
std::vector<Check> allChecks();

// The check groups, one per file.
void addEntryChecks(std::vector<Check>& checks);
void addPinInfoChecks(std::vector<Check>& checks);
void addDispatchChecks(std::vector<Check>& checks);
void addHugeCountChecks(std::vector<Check>& checks);
void addProcessChecks(std::vector<Check>& checks);
void addEventChecks(std::vector<Check>& checks);
void addAbiStackChecks(std::vector<Check>& checks);
void addFpEnvironmentChecks(std::vector<Check>& checks);
void addVorlixPropertyChecks(std::vector<Check>& checks);
void addVorlixKernelChecks(std::vector<Check>& checks);
void addVorlixStateChecks(std::vector<Check>& checks);

// The exports check on the file alone: reads its export table and runs none
// of its code, so the validator may run it in its own process.
void checkExportTable(const std::string& path, Verdict& verdict);

// Reads getModuleProperties(0)'s id into verdict.data (run isolated too).
void identifyModule(CheckContext& context, Verdict& verdict);

}  // namespace vorlix_tool
