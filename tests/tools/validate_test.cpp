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
                              "PASS  vorlix.state-events", "PASS  vorlix.settle", "PASS  fp-environment",
                              "PASS  open.huge-counts.0x0924924a", "PASS  open.huge-counts.0x7fffffff",
                              "PASS  events.run-routine: the object arrived as the first argument"})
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
    const char* detail;         // part of the failure line
    const char* onlyIn = nullptr;  // when set, every failing check's name begins with it
};

std::ostream& operator<<(std::ostream& out, const BrokenCase& c) { return out << c.library << " / " << c.failingCheck; }

class ValidateBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ValidateBroken, FailsOnTheCheckThatNamesTheFault) {
    const BrokenCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' shadow memory leaves no room to bound the library's
    // allocations, so the huge counts are not run there.
    if (std::strcmp(c.library, "pin_count_wraps") == 0) GTEST_SKIP() << "huge counts are not run under the sanitizer";
#endif
    const ToolRun run = runTool("validate --seed 7 --lib " + brokenLibrary(c.library));
    EXPECT_NE(run.status, 0) << run.out;
    bool found = false;
    for (const std::string& line : run.outLines())
        if (line.compare(0, 6 + std::strlen(c.failingCheck) + 1, std::string("FAIL  ") + c.failingCheck + ":") == 0) {
            found = true;
            EXPECT_NE(line.find(c.detail), std::string::npos) << line;
        }
    EXPECT_TRUE(found) << "no FAIL line for " << c.failingCheck << "\n" << run.out;
    if (c.onlyIn != nullptr)
        for (const std::string& line : run.outLines())
            if (line.compare(0, 6, "FAIL  ") == 0) {
                EXPECT_EQ(line.compare(6, std::strlen(c.onlyIn), c.onlyIn), 0) << line;
            }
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
                      BrokenCase{"no_entry_points", "exports", "getModuleProperties is not exported"},
                      // The faults that only the newer checks catch, each by one check alone.
                      BrokenCase{"routine_on_record", "events.run-routine", "the object arrived neither", "events.run-routine"},
                      BrokenCase{"flush_to_zero_left_on", "fp-environment",
                                 "dispatch(OP_OPEN) left MXCSR 0x1F80 -> 0x9FC0 (FZ set, DAZ set)", "fp-environment"},
                      BrokenCase{"fp_state_reset", "fp-environment",
                                 "host in FZ+DAZ: dispatch(OP_OPEN) left MXCSR 0x9FC0 -> 0x1F80 (FZ cleared, DAZ cleared)",
                                 "fp-environment"},
                      BrokenCase{"flush_to_zero_in_kernel", "vorlix.kernel.edges",
                                 "T=0.5 x=1.40129846e-45 gave 0 (0x00000000), not 1.40129846e-45", "vorlix.kernel."},
                      BrokenCase{"pin_count_wraps", "open.huge-counts.0x40000000", "crashed", "open.huge-counts."},
                      BrokenCase{"settled_before_output", "vorlix.settle",
                                 "call 4 sent HOST_SETTLED before output sample 0 was written", "vorlix.settle"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) {
        std::string name = std::string(param.param.library) + "_" + param.param.failingCheck;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Running EVENT_RUN_ROUTINE's routine as a member operation is as faithful
// as running it as a plain function.
TEST(Validate, PassesALibraryThatRunsRoutinesAsMemberOperations) {
    const ToolRun run = runTool("validate --seed 7 --lib " + brokenLibrary("routine_as_member"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(hasLine(run, "PASS  events.run-routine")) << run.out;
}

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

// What a library prints while it loads goes to standard error: the report,
// a JSON one too, stays whole.
TEST(Validate, LibraryOutputStaysOutOfTheReport) {
    const std::string library = brokenLibrary("prints_on_load");
    const ToolRun json = runCommand("{ '" + std::string(VORLIX_HOST_TOOL) + "' validate --json --seed 7 --only exports,close --lib '" +
                                    library + "' | python3 -m json.tool; }");
    EXPECT_EQ(json.status, 0) << json.out << json.err;
    EXPECT_NE(json.out.find("\"name\": \"close\""), std::string::npos) << json.out;
    const ToolRun text = runTool("validate --seed 7 --only exports --lib " + library);
    EXPECT_EQ(text.out.find("loading, step"), std::string::npos) << text.out;
    EXPECT_NE(text.err.find("loading, step 33"), std::string::npos) << text.err;
}

// A library that hangs while loading would hang every check for the whole
// timeout: after the first, the others are reported as not run.
TEST(Validate, LibraryThatHangsWhileLoadingIsWaitedForOnce) {
    const ToolRun run = runTool("validate --seed 7 --timeout 2 --only properties.refused,make.refused,close --lib " +
                                brokenLibrary("hang_on_load"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("the library did not finish loading within 2 s"), std::string::npos) << run.out;
    for (const char* check : {"properties.refused", "make.refused", "close"})
        EXPECT_TRUE(hasLine(run, std::string("SKIP  ") + check + ": not run: the library did not finish loading within 2 s"))
            << check << "\n" << run.out;
    EXPECT_TRUE(hasLine(run, "0 passed, 0 failed, 3 not run")) << run.out;
    const ToolRun json = runCommand("{ '" + std::string(VORLIX_HOST_TOOL) + "' validate --json --seed 7 --timeout 2 --only close --lib '" +
                                    brokenLibrary("hang_on_load") + "' | python3 -m json.tool; }");
    EXPECT_NE(json.out.find("\"run\": false"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"not_run\": 1"), std::string::npos) << json.out;
}

// --only given twice runs the checks of both; --list --json is JSON.
TEST(Validate, RepeatedOnlyAndListAsJson) {
    const ToolRun run = runTool(std::string("validate --seed 7 --only exports --only close --lib ") + VORLIX_LIBRARY_PATH);
    EXPECT_TRUE(hasLine(run, "PASS  exports")) << run.out;
    EXPECT_TRUE(hasLine(run, "PASS  close")) << run.out;
    EXPECT_TRUE(hasLine(run, "2 passed, 0 failed")) << run.out;
    const ToolRun list = runCommand("{ '" + std::string(VORLIX_HOST_TOOL) + "' validate --list --json | python3 -m json.tool; }");
    EXPECT_EQ(list.status, 0) << list.out << list.err;
    EXPECT_NE(list.out.find("\"name\": \"vorlix.kernel.edges\""), std::string::npos) << list.out;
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
