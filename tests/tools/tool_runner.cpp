/*
 * Runs command lines through the shell for the tests and hands back exit status, standard output
 * and standard error. runTool builds the command, runCommand redirects both streams into files of
 * a new scratch directory and reads them back. Scratch directories share one prefix per process
 * and a running number, and an exit handler deletes them together.
 */
#include "tool_runner.h"

#include <dirent.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tool_test {

namespace {

// A file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final newline adds no empty line: "a\nb\n" gives two.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> ToolRun::outLines() const { return linesOf(out); }
std::vector<std::string> ToolRun::errLines() const { return linesOf(err); }

ToolRun runTool(const std::string& arguments, const std::string& directory) {
    // With &&, a failed cd keeps the tool from running elsewhere.
    const std::string place = directory.empty() ? "" : "cd '" + directory + "' && ";
    return runCommand(place + "'" + VORLIX_HOST_TOOL + "' " + arguments);
}

ToolRun runCommand(const std::string& command) {
    const std::string base = scratchDirectory("run");
    // Empty standard input keeps a command from waiting on the terminal.
    const std::string redirected = command + " >'" + base + "/out' 2>'" + base + "/err' </dev/null";
    ToolRun run;
    const int raw = std::system(redirected.c_str());
    // Otherwise status keeps ToolRun's initial value.
    if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    run.out = slurp(base + "/out");
    run.err = slurp(base + "/err");
    return run;
}

namespace {

// Every scratch directory of this test process, removed when it exits.
std::string scratchPrefix() {
    const char* root = std::getenv("TMPDIR");
    // The process id keeps parallel test processes apart.
    return std::string(root != nullptr ? root : "/tmp") + "/vorlix-tool-test-" + std::to_string(getpid());
}

void removeScratch() {
    const int removed = std::system(("rm -rf '" + scratchPrefix() + "'").c_str());
    (void)removed;
}

}  // namespace

std::string scratchDirectory(const std::string& name) {
    static int serial = 0;
    // Registered on the first call only, while the number is still 0.
    if (serial == 0) std::atexit(removeScratch);
    const std::string path = scratchPrefix() + "/" + name + "-" + std::to_string(serial++);
    // Clears leftovers of an earlier process that had the same id.
    const int made = std::system(("rm -rf '" + path + "' && mkdir -p '" + path + "'").c_str());
    (void)made;
    return path;
}

std::vector<std::string> filesIn(const std::string& directory) {
    // Order is whatever readdir gives; an unreadable directory gives an empty list.
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

::testing::AssertionResult isUsageError(const ToolRun& run, const std::string& message, const std::string& command) {
    const std::vector<std::string> lines = run.errLines();
    if (run.status != 2) return ::testing::AssertionFailure() << "exit status " << run.status << ", not 2\n" << run.err;
    if (!run.out.empty()) return ::testing::AssertionFailure() << "stdout not empty: " << run.out;
    if (lines.empty() || lines[0].find(message) == std::string::npos)
        return ::testing::AssertionFailure() << "first line does not say \"" << message << "\":\n" << run.err;
    // "COMMAND" stands for no particular command: "render" expects 'vorlix-host help render',
    // "COMMAND" just 'vorlix-host help'.
    const std::string pointer = "see 'vorlix-host help" + (command == "COMMAND" ? "" : " " + command) + "'";
    if (lines.size() != 2 || lines[1] != pointer)
        return ::testing::AssertionFailure() << "not the one line and \"" << pointer << "\":\n" << run.err;
    return ::testing::AssertionSuccess();
}

}  // namespace tool_test
