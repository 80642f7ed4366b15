// Runs vorlix-host as a separate program and keeps what it printed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tool_test {

struct ToolRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
    std::vector<std::string> outLines() const;
    std::vector<std::string> errLines() const;
};

// `arguments` are appended to the tool's path as they are (shell words);
// the tool runs in `directory` when one is given.
ToolRun runTool(const std::string& arguments, const std::string& directory = "");
// Any command line, run by the shell.
ToolRun runCommand(const std::string& command);

// A usage error: exit status 2, nothing on stdout, and two lines on stderr:
// the message (`message` part of the first) and "see 'vorlix-host help
// COMMAND'" for `command` ("COMMAND": the bare "see 'vorlix-host help'").
::testing::AssertionResult isUsageError(const ToolRun& run, const std::string& message, const std::string& command);

// A fresh empty directory for one test's files.
std::string scratchDirectory(const std::string& name);
std::vector<std::string> filesIn(const std::string& directory);

// One of the deliberately broken libraries (broken_library.cpp).
std::string brokenLibrary(const std::string& name);

}  // namespace tool_test
