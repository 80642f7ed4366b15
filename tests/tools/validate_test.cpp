// validate passes the real library, fails each broken one on the check that
// names its fault, and survives a library that crashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>

#include "tool_runner.h"

namespace tool_test {
namespace {

bool hasLine(const ToolRun& run, const std::string& prefix) {
    for (const std::string& line : run.outLines())
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

TEST(Validate, PassesTheRealLibraryWithEveryCheck) {
    const ToolRun run = runTool(std::string("validate --seed 7 --lib ") + VORLIX_LIBRARY_PATH);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = run.outLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("[0-9]+ passed, 0 failed"))) << lines.back();
    for (const char* check : {"PASS  exports", "PASS  process.nan", "PASS  events.all-types", "PASS  vorlix.kernel.worked",
                              "PASS  vorlix.state-events", "PASS  vorlix.settle"})
        EXPECT_TRUE(hasLine(run, check)) << check << "\n" << run.out;
}

TEST(Validate, JsonReportsEveryCheck) {
    const ToolRun run = runTool(std::string("validate --json --seed 7 --only vorlix.kernel --lib ") + VORLIX_LIBRARY_PATH);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"module\": \"qz:Vorlix\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("{\"name\": \"vorlix.kernel.worked\", \"passed\": true"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"passed\": 3, \"failed\": 0}"), std::string::npos) << run.out;
}

struct BrokenCase {
    const char* library;
    const char* failingCheck;
    const char* detail;  // part of the failure line
};

std::ostream& operator<<(std::ostream& out, const BrokenCase& c) { return out << c.library << " / " << c.failingCheck; }

class ValidateBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ValidateBroken, FailsOnTheCheckThatNamesTheFault) {
    const BrokenCase& c = GetParam();
    const ToolRun run = runTool("validate --seed 7 --lib " + brokenLibrary(c.library));
    EXPECT_NE(run.status, 0) << run.out;
    bool found = false;
    for (const std::string& line : run.outLines())
        if (line.compare(0, 6 + std::strlen(c.failingCheck) + 1, std::string("FAIL  ") + c.failingCheck + ":") == 0) {
            found = true;
            EXPECT_NE(line.find(c.detail), std::string::npos) << line;
        }
    EXPECT_TRUE(found) << "no FAIL line for " << c.failingCheck << "\n" << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("[0-9]+ passed, [1-9][0-9]* failed"))) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, ValidateBroken,
    ::testing::Values(BrokenCase{"wrong_magic", "record", "magic 0xFB3BF88A"},
                      BrokenCase{"single_precision", "vorlix.kernel.worked", "T=0.5 x=0.200000003"},
                      BrokenCase{"single_precision", "vorlix.kernel.random", "gave"},
                      // It reads Thresh even for a call of 0 samples: the crash says where.
                      BrokenCase{"single_precision", "vorlix.kernel.edges",
                                 " during calls of 0 samples with null buffers"},
                      BrokenCase{"write_past_count", "process.noise", "wrote output sample"},
                      BrokenCase{"write_past_count", "vorlix.kernel.worked", "outside the block"},
                      BrokenCase{"process_changed_always", "vorlix.state-events", "3 host calls, not 2"},
                      BrokenCase{"process_changed_always", "events.all-types",
                                 "HOST_PROCESS_CHANGED sent while record.process had not changed"},
                      BrokenCase{"crash_on_unknown_event", "events.all-types", "crashed"},
                      BrokenCase{"no_entry_points", "exports", "getModuleProperties is not exported"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) {
        std::string name = std::string(param.param.library) + "_" + param.param.failingCheck;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Validate, RunsNoCodeOfAFileWithoutEntryPoints) {
    // The probe child loads the file and finds no entries; the exports
    // check that follows reads the file without loading it again.
    const std::string log = scratchDirectory("load-log") + "/loads";
    ASSERT_EQ(setenv("VORLIX_LOAD_LOG", log.c_str(), 1), 0);
    const ToolRun run = runTool("validate --seed 7 --lib " + brokenLibrary("no_entry_points"));
    unsetenv("VORLIX_LOAD_LOG");
    EXPECT_TRUE(hasLine(run, "FAIL  exports: getModuleProperties is not exported")) << run.out;
    std::ifstream loads(log);
    int lines = 0;
    for (std::string line; std::getline(loads, line);) ++lines;
    EXPECT_EQ(lines, 1) << "loaded by the probe child only";
}

TEST(Validate, CrashingLibraryStillGetsEveryLine) {
    const ToolRun run = runTool("validate --seed 7 --lib " + brokenLibrary("crash_on_unknown_event"));
    // The checks after the crashing one still ran and passed.
    EXPECT_TRUE(hasLine(run, "PASS  vorlix.settle")) << run.out;
}

TEST(Validate, LibraryThatCrashesWhileLoadingFailsEveryCheck) {
    const ToolRun run = runTool("validate --seed 7 --lib " + brokenLibrary("crash_on_load"));
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(hasLine(run, "FAIL  properties: crashed: signal")) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n0 passed, [1-9][0-9]* failed\n"))) << run.out;
}

TEST(Validate, HangingLibraryFailsOnTheTimeout) {
    const ToolRun run = runTool("validate --seed 7 --timeout 2 --only events --lib " + brokenLibrary("hang_on_forward_event"));
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(hasLine(run, "FAIL  events.all-types: did not finish within 2 s")) << run.out;
    EXPECT_TRUE(hasLine(run, "PASS  events.run-routine")) << run.out;
}

TEST(Validate, JsonNamesACrash) {
    const ToolRun run = runTool("validate --json --seed 7 --only events.all-types --lib " + brokenLibrary("crash_on_unknown_event"));
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\{"name": "events.all-types", "passed": false, "detail": "crashed: signal [0-9]+)")))
        << run.out;
    EXPECT_NE(run.out.find("\"passed\": 0, \"failed\": 1}"), std::string::npos) << run.out;
}

// --list names every check a run makes, each with a description, and loads
// no library.
TEST(Validate, ListsEveryCheckWithADescription) {
    const ToolRun list = runTool("validate --list --lib /nonexistent/library.so");
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> listed;
    for (const std::string& line : list.outLines()) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, std::regex("([a-z0-9.-]+) +([^ ].{10,})"))) << "no description: " << line;
        EXPECT_EQ(line.find("(no description)"), std::string::npos) << line;
        listed.push_back(parts[1]);
    }
    const ToolRun run = runTool(std::string("validate --seed 7 --lib ") + VORLIX_LIBRARY_PATH);
    std::vector<std::string> ran;
    for (const std::string& line : run.outLines()) {
        std::smatch parts;
        if (std::regex_match(line, parts, std::regex("(PASS|FAIL)  ([^:]+)(:.*)?"))) ran.push_back(parts[2]);
    }
    EXPECT_EQ(listed, ran);
}

TEST(Validate, UnloadableLibraryIsAnErrorWithOneLine) {
    for (const std::string& path : {std::string("/nonexistent/library.so"), std::string(VORLIX_HOST_TOOL)}) {
        const ToolRun run = runTool("validate --lib '" + path + "'");
        EXPECT_NE(run.status, 0) << path;
        EXPECT_EQ(run.errLines().size(), 1u) << run.err;
    }
}

}  // namespace
}  // namespace tool_test
