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
    // A check still without its description; validate --list shows the gap.
    Check(const char* checkName, Run work) : Check(checkName, nullptr, work) {}

    const char* name;
    const char* description;  // one line, for validate --list
    Run run;
};

// Checks every library of this interface must pass, in running order.
std::vector<Check> genericChecks();
// The contract of the module "qz:Vorlix".
std::vector<Check> vorlixChecks();

// The check groups, one per file.
void addEntryChecks(std::vector<Check>& checks);
void addPinInfoChecks(std::vector<Check>& checks);
void addDispatchChecks(std::vector<Check>& checks);
void addProcessChecks(std::vector<Check>& checks);
void addEventChecks(std::vector<Check>& checks);
void addVorlixPropertyChecks(std::vector<Check>& checks);
void addVorlixKernelChecks(std::vector<Check>& checks);
void addVorlixStateChecks(std::vector<Check>& checks);

// The exports check on the file alone: reads its export table and runs none
// of its code, so the validator may run it in its own process.
void checkExportTable(const std::string& path, Verdict& verdict);

// Reads getModuleProperties(0)'s id into verdict.data (run isolated too).
void identifyModule(CheckContext& context, Verdict& verdict);

}  // namespace vorlix_tool
