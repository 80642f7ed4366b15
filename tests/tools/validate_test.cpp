// validate passes the real library, fails each broken one on the check that
// names its fault, and survives a library that crashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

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

// One line of broken/expectations.txt.
struct BrokenCase {
    std::string library;
    std::string failingCheck;
    std::string detail;  // a regular expression found in the FAIL line
    std::string onlyIn;  // when set, every failing check's name begins with it
};

std::ostream& operator<<(std::ostream& out, const BrokenCase& c) { return out << c.library << " / " << c.failingCheck; }

// The lines for this build: "library | check | detail | only or - | builds".
std::vector<BrokenCase> brokenCases() {
    std::vector<BrokenCase> cases;
    std::ifstream file(VORLIX_BROKEN_EXPECTATIONS);
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            const size_t bar = line.find(" | ", at);
            fields.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 3;
        }
        if (fields.size() != 5 || fields[4] == "win32") continue;
        cases.push_back({fields[0], fields[1], fields[2], fields[3] == "-" ? "" : fields[3]});
    }
    return cases;
}

TEST(ValidateBrokenList, IsReadAndGivesEachCaseADetail) {
    const std::vector<BrokenCase> cases = brokenCases();
    ASSERT_FALSE(cases.empty()) << VORLIX_BROKEN_EXPECTATIONS;
    for (const BrokenCase& c : cases) EXPECT_FALSE(c.detail.empty()) << c;
}

class ValidateBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ValidateBroken, FailsOnTheCheckThatNamesTheFault) {
    const BrokenCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' shadow memory leaves no room to bound the library's
    // allocations, so the huge counts are not run there.
    if (c.library == "pin_count_wraps") GTEST_SKIP() << "huge counts are not run under the sanitizer";
#endif
    const ToolRun run = runTool("validate --seed 7 --lib " + brokenLibrary(c.library));
    EXPECT_NE(run.status, 0) << run.out;
    const std::string prefix = "FAIL  " + c.failingCheck + ":";
    const std::regex detail(c.detail);
    bool found = false;
    for (const std::string& line : run.outLines())
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found = true;
            EXPECT_TRUE(std::regex_search(line, detail)) << line << "\nlacks " << c.detail;
        }
    EXPECT_TRUE(found) << "no FAIL line for " << c.failingCheck << "\n" << run.out;
    if (!c.onlyIn.empty())
        for (const std::string& line : run.outLines())
            if (line.compare(0, 6, "FAIL  ") == 0) {
                EXPECT_EQ(line.compare(6, c.onlyIn.size(), c.onlyIn), 0) << line;
            }
    EXPECT_TRUE(std::regex_search(run.out, std::regex("[0-9]+ passed, [1-9][0-9]* failed"))) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Libraries, ValidateBroken, ::testing::ValuesIn(brokenCases()),
                         [](const ::testing::TestParamInfo<BrokenCase>& param) {
                             std::string name = param.param.library + "_" + param.param.failingCheck;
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

// A script that reads --json gets one document whatever happens: a library
// that cannot be loaded gives one with the reason, and exit status 1.
TEST(Validate, JsonOfALibraryThatCannotLoadSaysWhy) {
    const std::string dir = scratchDirectory("json-unloadable");
    std::ofstream(dir + "/text.so") << "not a library\n";
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{dir + "/missing.so", "No such file"}, {dir + "/text.so", "text.so"}, {dir, "cannot load"}};
    for (const auto& c : cases) {
        const ToolRun run = runTool("validate --json --seed 7 --lib '" + c.path + "'");
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_EQ(run.errLines().size(), 1u) << run.err;
        std::ofstream(dir + "/report.json") << run.out;
        const ToolRun read = runCommand("python3 -c 'import json, sys\nd = json.load(open(sys.argv[1]))\n"
                                        "print(d[\"error\"]); print(d[\"library\"], d[\"seed\"], d[\"checks\"], "
                                        "d[\"passed\"], d[\"failed\"])' '" + dir + "/report.json'");
        ASSERT_EQ(read.status, 0) << c.path << ": not one JSON document:\n" << run.out << read.err;
        const std::vector<std::string> lines = read.outLines();
        ASSERT_EQ(lines.size(), 2u) << read.out;
        EXPECT_EQ(lines[0].rfind("cannot load module library: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], c.path + " 7 [] 0 0");
    }
}

// A file that loads but is not a module library: the report names the file,
// and for a bare name the one the system's loader found, and says what it
// lacks rather than that the export table could not be read.
TEST(Validate, NamesAFileThatIsNoModuleLibrary) {
    const std::string path = brokenLibrary("no_entry_points");
    const ToolRun run = runTool("validate --seed 7 --lib " + path);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(hasLine(run, "validating " + path + " (not a module library, seed 7)")) << run.out;
    // libc is loaded into every process, and lies on the loader's search path.
    const ToolRun bare = runTool("validate --seed 7 --lib libc.so.6", scratchDirectory("bare-libc"));
    EXPECT_EQ(bare.status, 1);
    EXPECT_TRUE(std::regex_search(bare.out, std::regex("\nFAIL  exports: getModuleProperties is not exported by that exact "
                                                       "name; makeModule is not exported by that exact name; the file is "
                                                       "/[^ ]*/libc[.]so[.]6, which the system's loader found for "
                                                       "libc[.]so[.]6\n")))
        << bare.out;
    EXPECT_TRUE(std::regex_search(bare.out, std::regex("^validating /[^ ]*/libc[.]so[.]6 [(]not a module library")))
        << bare.out;
}

// --only names checks: one that no check has is a mistake on the command
// line, found before the library is loaded; the module's own checks of a
// library whose module is another (here: unknown, as it crashes while
// loading) are no mistake of the command line, and --json says why none ran.
TEST(Validate, OnlyOfNoCheck) {
    EXPECT_TRUE(isUsageError(runTool("validate --only nosuch --lib /nonexistent/library.so"),
                             "--only nosuch selects no check", "validate"));
    const std::string library = brokenLibrary("crash_on_load");
    const ToolRun text = runTool("validate --seed 7 --only vorlix.kernel --lib " + library);
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("--only vorlix.kernel selects no check of module unknown"), std::string::npos) << text.err;
    const ToolRun json = runCommand("{ '" + std::string(VORLIX_HOST_TOOL) + "' validate --json --seed 7 --only vorlix.kernel "
                                    "--lib '" + library + "' | python3 -c 'import json, sys; print(json.load(sys.stdin)[\"error\"])'; }");
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, "--only vorlix.kernel selects no check of module unknown\n");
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
