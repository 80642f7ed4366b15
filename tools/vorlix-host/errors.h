// The two ways a subcommand gives up. main prints the message as one line
// prefixed with the tool's name.
#pragma once

#include <stdexcept>

namespace vorlix_tool {

// A mistake on the command line: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something the command could not do (a file, the library): exit status 1.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace vorlix_tool
