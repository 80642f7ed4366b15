/*
 * Builds the lists of checks by letting each group append to one vector, so the order of the calls
 * is the running order. The generic groups come first, and the module's own follow only for a
 * matching id or when all are asked for.
 */
#include "check.h"
#include "module_reference.h"

namespace vorlix_tool {

namespace {

std::vector<Check> genericChecks() {
    std::vector<Check> checks;
    addEntryChecks(checks);
    addPinInfoChecks(checks);
    addDispatchChecks(checks);
    addHugeCountChecks(checks);
    addProcessChecks(checks);
    addEventChecks(checks);
    // Adds nothing in a build that cannot place the stack, so the list's length depends on the
    // build.
    addAbiStackChecks(checks);
    addFpEnvironmentChecks(checks);
    return checks;
}

std::vector<Check> vorlixChecks() {
    std::vector<Check> checks;
    addVorlixPropertyChecks(checks);
    addVorlixKernelChecks(checks);
    addVorlixStateChecks(checks);
    return checks;
}

std::vector<Check> withVorlixChecks(std::vector<Check> checks) {
    for (const Check& check : vorlixChecks()) checks.push_back(check);
    return checks;
}

}  // namespace

std::vector<Check> checksFor(const std::string& moduleId) {
    return moduleId == vorlix_host::kVorlixModuleName ? withVorlixChecks(genericChecks()) : genericChecks();
}

std::vector<Check> allChecks() { return withVorlixChecks(genericChecks()); }

}  // namespace vorlix_tool
