// info shows what the library says about itself; curve is the library's own
// transfer curve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "saturate_kernel.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

TEST(Info, ShowsPropertiesPinsAndExports) {
    const ToolRun run = runTool(std::string("info --lib ") + VORLIX_LIBRARY_PATH);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string tool = std::string("tool       vorlix-host ") + VORLIX_VERSION + "\n";
    // rfind with position 0 can match only at the start, so the tool's version line must come
    // first.
    EXPECT_EQ(run.out.rfind(tool, 0), 0u) << run.out;
    // The runs of spaces belong to the expected text, so a change in the column layout fails here
    // as well.
    for (const char* text : {"name       qz:Vorlix", "interface  2230", "Parabolic saturation.",
                             "Signal     in   audio   default \"0\"", "Thresh     in   audio   default \"5\"",
                             "Output     out  audio   default (none)", "exports    getModuleProperties makeModule\n"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

TEST(Info, FindsTheLibraryBesideTheTool) {
    // Without --lib the tool has to locate the library by itself.
    const ToolRun run = runTool("info");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("qz:Vorlix"), std::string::npos);
}

TEST(Curve, IsTheKernelsOwnCurve) {
    // std::to_string writes six decimals, which hold these values exactly, as in "-0.250000". A
    // threshold like 1e-7 would be passed as zero.
    for (float threshold : {0.5f, 2.0f, -0.25f}) {
        const ToolRun run =
            runTool("curve --points 33 --range 3 --thresh " + std::to_string(threshold) + " --lib " + VORLIX_LIBRARY_PATH);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = run.outLines();
        // 33 points and the header line. Fatal, because the rows are indexed next.
        ASSERT_EQ(lines.size(), 34u);
        EXPECT_EQ(lines[0], "input,output");
        for (size_t k = 1; k < lines.size(); ++k) {
            std::stringstream row(lines[k]);
            std::string in, out;
            std::getline(row, in, ',');
            std::getline(row, out);
            // The reference is fed the input as printed, so the printed digits must identify the
            // float the tool really used.
            const float x = std::strtof(in.c_str(), nullptr);
            float want = 0.0f;
            vorlix::saturateSpanReference(&x, &want, 1, threshold);
            // An exact comparison without tolerance: an output printed with too few digits fails.
            EXPECT_EQ(std::strtof(out.c_str(), nullptr), want) << lines[k];
        }
    }
}

TEST(Curve, WantsAThreshold) {
    EXPECT_TRUE(isUsageError(runTool(std::string("curve --lib ") + VORLIX_LIBRARY_PATH), "curve needs --thresh V", "curve"));
}

}  // namespace
}  // namespace tool_test
