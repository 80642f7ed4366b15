/*
 * Turns a short name such as wrong_magic into VORLIX_BROKEN_DIR/broken_wrong_magic.so.
 */
#include "tool_runner.h"

namespace tool_test {

std::string brokenLibrary(const std::string& name) { return std::string(VORLIX_BROKEN_DIR) + "/broken_" + name + ".so"; }

}  // namespace tool_test
