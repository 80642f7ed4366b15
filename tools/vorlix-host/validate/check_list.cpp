#include "check.h"

namespace vorlix_tool {

std::vector<Check> genericChecks() {
    std::vector<Check> checks;
    addEntryChecks(checks);
    addPinInfoChecks(checks);
    addDispatchChecks(checks);
    addHugeCountChecks(checks);
    addProcessChecks(checks);
    addEventChecks(checks);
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

}  // namespace vorlix_tool
