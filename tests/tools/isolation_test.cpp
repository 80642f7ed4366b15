// A check that crashes or hangs in its child keeps the failures it had
// recorded, and the faults its host side had seen, and says what it was
// doing: the child hands each one over as it is recorded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <regex>

#include "isolation.h"
#include "rig.h"

namespace vorlix_tool {
namespace {

void failThenCrash(CheckContext&, Verdict& verdict) {
    verdict.fail("first fault");
    verdict.fail("second fault");
    verdict.step("the fatal call");
    std::raise(SIGSEGV);
}

void failThenHang(CheckContext&, Verdict& verdict) {
    verdict.fail("before the hang");
    verdict.step("waiting forever");
    for (;;) pause();
}

void failManyThenCrash(CheckContext&, Verdict& verdict) {
    for (int k = 0; k < 5000; ++k) verdict.fail("fault %d", k);
    std::raise(SIGSEGV);
}

// A fault the host side saw, before the check moved it into its verdict.
void rigFaultThenCrash(CheckContext& context, Verdict&) {
    Rig rig(context.library);
    rig.fault("a protocol fault");
    std::raise(SIGSEGV);
}

void rigFaultReportedThenCrash(CheckContext& context, Verdict& verdict) {
    Rig rig(context.library);
    rig.fault("reported once");
    rig.report(verdict);
    std::raise(SIGSEGV);
}

void failAndFinish(CheckContext&, Verdict& verdict) {
    verdict.step("a step that is no longer news");
    verdict.fail("only fault");
}

IsolationSettings settings(int timeout) {
    IsolationSettings s;
    s.libraryPath = VORLIX_LIBRARY_PATH;
    s.seed = 1;
    s.timeoutSeconds = timeout;
    return s;
}

TEST(Isolation, ChildEndingEarlyKeepsWhatItRecorded) {
    // A crash ends the child on the signal, or, under a sanitizer that
    // catches it, with the sanitizer's exit status (1 for AddressSanitizer,
    // 66 for ThreadSanitizer).
    const std::string crashed = "(crashed: signal 11 \\(Segmentation fault\\)|ended without a verdict \\(exit status (1|66)\\))";
    const struct {
        Check check;
        int timeout;
        std::string detail;  // a regular expression
    } cases[] = {
        {{"crash", "", failThenCrash}, 60, crashed + " during the fatal call, after recording: first fault; second fault"},
        {{"hang", "", failThenHang}, 1, "did not finish within 1 s during waiting forever, after recording: before the hang"},
        {{"many", "", failManyThenCrash}, 60, crashed + ", after recording: fault 0; fault 1; fault 2; and 4997 more"},
        {{"rig", "", rigFaultThenCrash}, 60, crashed + ", after recording: a protocol fault"},
        {{"rig-reported", "", rigFaultReportedThenCrash}, 60, crashed + ", after recording: reported once"},
        {{"finished", "", failAndFinish}, 60, "only fault"},
    };
    for (const auto& c : cases) {
        const Verdict verdict = runIsolated(c.check, settings(c.timeout));
        EXPECT_FALSE(verdict.passed()) << c.check.name;
        EXPECT_TRUE(std::regex_match(verdict.detail(), std::regex(c.detail))) << c.check.name << ": " << verdict.detail();
    }
}

// Records cut off by the child's end are dropped, not misread.
TEST(Isolation, RecordsCutShortAreDropped) {
    const std::string whole = childRecord('f', "kept") + childRecord('s', "a step");
    for (const std::string& tail : {childRecord('f', "cut off").substr(0, 5), std::string("f9999999999999:x"),
                                    std::string("fx:"), childRecord('v', "Pno line feed")}) {
        const ChildReport report = readChildRecords(whole + tail);
        EXPECT_FALSE(report.finished) << tail;
        EXPECT_EQ(report.verdict.detail(), "kept") << tail;
        EXPECT_EQ(report.step, "a step") << tail;
    }
}

}  // namespace
}  // namespace vorlix_tool
