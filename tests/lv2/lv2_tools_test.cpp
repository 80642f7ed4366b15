// The bundles through Debian's LV2 tools, as a user runs them with LV2_PATH
// naming the build's lv2/ folder (and lv2-cv/, the CV plug-in's bundle):
// lv2ls and lv2info find the plug-ins and their ports, and lv2apply renders
// a file exactly as vorlix-host render does through the module library, also
// under memcheck.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

#include "audio_fixture.h"
#include "sample_reference.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

// Builds shell commands for the LV2 command-line tools and GStreamer, runs them with a plug-in
// path chosen by each test, and checks the exit status, the printed text or the audio file that
// results. Every such command goes through runLv2Tool. The listing tests reduce the printed text
// to short strings and compare them with tables. The rendering tests write generated noise into a
// scratch directory, send it once through the plug-in and once through vorlix-host render, and
// compare the two results sample by sample.
const std::string kPrefix = "https://vorlix.example/lv2/";

// Our main bundle's folder alone; `withSystem` adds Debian's, where the LV2
// definitions (and so the plug-in classes) are, and `withCv` the CV
// plug-in's bundle.
ToolRun runLv2Tool(const std::string& command, bool withSystem = false, bool withCv = false) {
    // The assignment stands in front of the command, so it holds for that command and its children
    // alone. With both flags set the path reads main:cv:/usr/lib/lv2. The command may itself begin
    // with another assignment, which runGst relies on.
    return runCommand(std::string("LV2_PATH='") + VORLIX_LV2_PATH + (withCv ? std::string(":") + VORLIX_LV2_CV_PATH : "") +
                      (withSystem ? ":/usr/lib/lv2" : "") + "' " + command);
}

// The main bundle holds the plug-ins every host can use; the CV plug-in is
// found only where its own bundle is on the path.
TEST(Lv2Tools, Lv2lsFindsThePlugins) {
    const ToolRun run = runLv2Tool("lv2ls");
    ASSERT_EQ(run.status, 0) << run.err;
    // The comparison is exact and ordered, so an extra plug-in fails it as surely as a missing
    // one. The system folder is left off the path to keep other plug-ins out of the list.
    EXPECT_EQ(run.outLines(), (std::vector<std::string>{kPrefix + "vorlix", kPrefix + "vorlix-stereo"}));
    const ToolRun withCv = runLv2Tool("lv2ls", false, true);
    ASSERT_EQ(withCv.status, 0) << withCv.err;
    EXPECT_EQ(withCv.outLines(), (std::vector<std::string>{kPrefix + "vorlix", kPrefix + "vorlix-cv", kPrefix + "vorlix-stereo"}));
}

// One row holds what lv2info must print for one plug-in. The plugin field is only the tail of the
// URI and is joined to kPrefix when the command is built.
struct Listed {
    const char* plugin;
    const char* name;
    const char* bundle;              // the bundle's folder and binary
    std::vector<std::string> ports;  // "symbol type direction [designation]", in index order
};

// GoogleTest prints parameters with this operator, so a failure names the plug-in instead of
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Listed& listed) { return out << listed.plugin; }

class Lv2info : public ::testing::TestWithParam<Listed> {};

// lv2info prints a port's two types in either order.
std::string portLine(const std::string& block) {
    // Searching the whole block makes the order of the types irrelevant. A block with the symbol
    // in, both AudioPort and InputPort, and the designation center becomes "in audio in center".
    const auto has = [&](const char* what) { return block.find(std::string("lv2core#") + what) != std::string::npos; };
    std::smatch symbol;
    std::regex_search(block, symbol, std::regex("Symbol: +(\\S+)"));
    // A failed search leaves the match empty, and "?" then keeps the line's shape, so the
    // comparison shows which part was absent.
    std::string line = symbol.size() > 1 ? symbol[1].str() : "?";
    line += has("AudioPort") ? " audio" : has("ControlPort") ? " control" : has("CVPort") ? " cv" : " ?";
    line += has("InputPort") ? " in" : has("OutputPort") ? " out" : " ?";
    std::smatch designation;
    // Only designations from the port-groups namespace are added. The enabled and latency ports
    // have theirs in the LV2 core namespace, so their lines end after the direction.
    if (std::regex_search(block, designation, std::regex("Designation: +http://lv2plug.in/ns/ext/port-groups#(\\S+)")))
        line += " " + designation[1].str();
    return line;
}

TEST_P(Lv2info, NameFeaturesAndPorts) {
    const Listed listed = GetParam();
    // The system folder is needed for the readable class name checked below, and the CV folder
    // because one of the rows is the CV plug-in.
    const ToolRun run = runLv2Tool("lv2info " + kPrefix + listed.plugin, true, true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("Name:              ") + listed.name + "\n"), std::string::npos) << run.out;
    const std::string bundle = listed.bundle;
    EXPECT_NE(run.out.find("Bundle:            file://" + bundle + "/\n"), std::string::npos) << run.out;
    // Takes the folder's name without its extension: in /x/vorlix-cv.lv2 the last slash is at 2
    // and .lv2 at 12, so 12 - 2 - 1 = 9 characters give vorlix-cv, and the binary is vorlix-cv.so.
    const std::string binary = bundle.substr(bundle.rfind('/') + 1, bundle.rfind(".lv2") - bundle.rfind('/') - 1) + ".so";
    EXPECT_NE(run.out.find("Binary:            file://" + bundle + "/" + binary + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Class:             Waveshaper Plugin\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Author Email:      mailto:vorlix@example.org\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Optional Features: http://lv2plug.in/ns/lv2core#hardRTCapable"), std::string::npos) << run.out;
    // This and the next text must be absent. A required feature would shut out hosts that lack it,
    // and inPlaceBroken would forbid a host to use one buffer as both input and output.
    EXPECT_EQ(run.out.find("Required Features"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("inPlaceBroken"), std::string::npos) << run.out;

    std::vector<std::string> ports;
    std::vector<std::string> blocks;
    const std::regex start("\n\tPort [0-9]+:\n");
    // With -1 the iterator yields the text between the matches. blocks[0] is therefore everything
    // before the first port, and port n is in blocks[n + 1].
    for (std::sregex_token_iterator it(run.out.begin(), run.out.end(), start, -1), end; it != end; ++it) blocks.push_back(*it);
    ASSERT_FALSE(blocks.empty());
    for (size_t b = 1; b < blocks.size(); ++b) ports.push_back(portLine(blocks[b]));
    EXPECT_EQ(ports, listed.ports);
    // lilv shows a range for control ports only.
    const auto at = std::find(listed.ports.begin(), listed.ports.end(), "thresh control in");
    // The CV plug-in lists its threshold as "thresh cv in", so the search finds nothing and the
    // test ends here for it.
    if (at == listed.ports.end()) return;
    // The extra 1 skips the heading block: mono has its threshold at port 2, so its text is
    // blocks[3].
    const std::string& threshold = blocks[static_cast<size_t>(at - listed.ports.begin()) + 1];
    EXPECT_NE(threshold.find("Minimum:     0.010000"), std::string::npos) << threshold;
    EXPECT_NE(threshold.find("Maximum:     10.000000"), std::string::npos) << threshold;
    EXPECT_NE(threshold.find("Default:     0.500000"), std::string::npos) << threshold;
}

// The bundle paths are joined to the macros as adjacent literals, so each macro must expand to a
// string literal. The last argument names the tests and turns dashes into underscores, because
// GoogleTest does not accept dashes in a parameter's name.
INSTANTIATE_TEST_SUITE_P(
    Bundle, Lv2info,
    ::testing::Values(
        Listed{"vorlix", "qz:Vorlix", VORLIX_LV2_PATH "/vorlix.lv2",
               {"in audio in center", "out audio out center", "thresh control in", "drive control in",
                "output control in", "mix control in", "quality control in", "enabled control in",
                "latency control out"}},
        Listed{"vorlix-stereo", "qz:Vorlix Stereo", VORLIX_LV2_PATH "/vorlix.lv2",
               {"in_l audio in left", "in_r audio in right", "out_l audio out left", "out_r audio out right",
                "thresh control in", "drive control in", "output control in", "mix control in", "quality control in",
                "enabled control in", "latency control out"}},
        Listed{"vorlix-cv", "qz:Vorlix CV", VORLIX_LV2_CV_PATH "/vorlix-cv.lv2",
               {"in audio in center", "out audio out center", "thresh cv in", "drive control in", "output control in",
                "mix control in", "quality control in", "enabled control in", "latency control out"}}),
    [](const auto& test) { return std::regex_replace(test.param.plugin, std::regex("-"), "_"); });

// A 32-bit float WAV of noise, with zeros and infinities among it.
AudioData noiseFile(int channels, size_t frames, uint32_t seed) {
    AudioData audio;
    audio.channels = channels;
    // The fixed seed makes every run of a test work on the same samples.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-2.5f, 2.5f);
    audio.samples.resize(frames * static_cast<size_t>(channels));
    for (size_t k = 0; k < audio.samples.size(); ++k) {
        const float oddities[] = {0.0f, -0.0f, 1e30f, -1e30f};
        // Every 97th sample is special, starting at 3: k = 3 gives 0, 100 gives -0, 197 gives
        // 1e30, 294 gives -1e30, and 391 starts over with 0. The large values are finite.
        audio.samples[k] = k % 97 == 3 ? oddities[(k / 97) % 4] : values(random);
    }
    return audio;
}

// The two thresholds are separate because equal sound can need different text: an empty control
// has to match a render at 0.5. Both stay strings, as they are pasted into command lines.
struct Rendering {
    const char* plugin;
    int channels;
    const char* control;  // lv2apply's -c thresh value; "" for the port's default
    const char* thresh;   // vorlix-host render's --thresh for the same samples
};

std::ostream& operator<<(std::ostream& out, const Rendering& r) {
    return out << r.plugin << " at " << (*r.control != '\0' ? r.control : "default");
}

class Lv2apply : public ::testing::TestWithParam<Rendering> {};

std::string lv2applyCommand(const Rendering& r, const std::string& in, const std::string& out) {
    std::string command = "lv2apply -i '" + in + "' -o '" + out + "'";
    // Without -c the port keeps its default, which is what an empty control is there to test.
    if (*r.control != '\0') command += std::string(" -c thresh ") + r.control;
    return command + " " + kPrefix + r.plugin;
}

TEST_P(Lv2apply, RendersTheSameSamplesAsTheModuleLibrary) {
    const Rendering r = GetParam();
    const std::string dir = scratchDirectory("lv2apply");
    const AudioData in = noiseFile(r.channels, 20000, 5);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));

    // Both tools read the same in.wav and write to files of their own, so neither result can stand
    // in for the other.
    const ToolRun applied = runLv2Tool(lv2applyCommand(r, dir + "/in.wav", dir + "/lv2.wav"));
    ASSERT_EQ(applied.status, 0) << applied.err;
    const ToolRun rendered = runTool("render '" + dir + "/in.wav' '" + dir + "/host.wav' --thresh " + r.thresh + " --lib " +
                                     VORLIX_LIBRARY_PATH);
    ASSERT_EQ(rendered.status, 0) << rendered.err;

    AudioData viaLv2, viaHost;
    ASSERT_TRUE(readAudioFile(dir + "/lv2.wav", viaLv2));
    ASSERT_TRUE(readAudioFile(dir + "/host.wav", viaHost));
    EXPECT_EQ(viaLv2.channels, r.channels);
    // An integer format would round the samples, and the bit comparison below needs them as the
    // plug-in wrote them.
    EXPECT_EQ(viaLv2.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Equal sizes are asserted before the loop because it indexes all three vectors with the same
    // k.
    ASSERT_EQ(viaLv2.samples.size(), in.samples.size());
    ASSERT_EQ(viaHost.samples.size(), in.samples.size());
    // The assertion ends the test at the first difference, instead of printing a message for each
    // of thousands of samples.
    for (size_t k = 0; k < in.samples.size(); ++k)
        ASSERT_TRUE(vorlix_host::sameSample(viaLv2.samples[k], viaHost.samples[k]))
            << "sample " << k << ": lv2apply " << viaLv2.samples[k] << ", render " << viaHost.samples[k];
}

// The rows cover the default, both ends of the range and a value beyond it: 100 given to the
// plug-in must sound like 10 given to render.
INSTANTIATE_TEST_SUITE_P(Bundle, Lv2apply,
                         ::testing::Values(Rendering{"vorlix", 1, "", "0.5"}, Rendering{"vorlix", 1, "0.25", "0.25"},
                                           Rendering{"vorlix", 1, "5", "5"}, Rendering{"vorlix", 1, "0.01", "0.01"},
                                           Rendering{"vorlix", 1, "100", "10"},
                                           Rendering{"vorlix-stereo", 2, "", "0.5"},
                                           Rendering{"vorlix-stereo", 2, "0.1", "0.1"},
                                           Rendering{"vorlix-stereo", 2, "10", "10"}));

// GStreamer's LV2 elements, with a registry of the test's own: the stereo
// plug-in is one two-channel filter (its ports one stereo group in, one
// out), and a pipeline through it gives render's samples bit for bit.
ToolRun runGst(const std::string& dir, const std::string& command) {
    // GStreamer caches what it finds in its registry. A registry inside the test's directory makes
    // it scan under this LV2_PATH, without reading or changing the user's own.
    return runLv2Tool("GST_REGISTRY='" + dir + "/registry.bin' " + command);
}

TEST(Lv2GStreamer, ListsEveryPluginAndTheStereoOneAsTwoChannels) {
    const std::string dir = scratchDirectory("gst-inspect");
    const ToolRun all = runGst(dir, "gst-inspect-1.0 lv2");
    ASSERT_EQ(all.status, 0) << all.err;
    // The line break ends each text, so the mono name cannot be satisfied by the line for the
    // stereo one.
    for (const char* element : {"vorlix-example-lv2-vorlix: qz:Vorlix\n", "vorlix-example-lv2-vorlix-stereo: qz:Vorlix Stereo\n"})
        EXPECT_NE(all.out.find(element), std::string::npos) << element << all.out;
    // The CV bundle is not on the path here, so no element may come from it.
    EXPECT_EQ(all.out.find("vorlix-cv"), std::string::npos) << all.out;
    const ToolRun stereo = runGst(dir, "gst-inspect-1.0 vorlix-example-lv2-vorlix-stereo");
    ASSERT_EQ(stereo.status, 0) << stereo.err;
    // [^]* also matches line breaks, which a dot does not, so the pattern can span the listing. It
    // expects the sink template before the source template.
    EXPECT_TRUE(std::regex_search(stereo.out, std::regex("SINK template: 'sink'[^]*channels: 2[^]*SRC template: 'src'[^]*channels: 2")))
        << stereo.out;
}

TEST(Lv2GStreamer, StereoPipelineGivesRendersSamples) {
    const std::string dir = scratchDirectory("gst-launch");
    const AudioData in = noiseFile(2, 20000, 7);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    for (const char* thresh : {"0.25", "2"}) {
        // The first format filter makes the plug-in receive 32-bit float stereo, and the one after
        // it keeps wavenc from being handed integers, either of which would spoil a bit-for-bit
        // comparison.
        const ToolRun launched = runGst(dir, "gst-launch-1.0 -q filesrc location='" + dir + "/in.wav' ! wavparse ! "
                                             "audioconvert ! audio/x-raw,format=F32LE,channels=2 ! "
                                             "vorlix-example-lv2-vorlix-stereo thresh=" + thresh + " ! audioconvert ! "
                                             "audio/x-raw,format=F32LE ! wavenc ! filesink location='" + dir + "/gst.wav'");
        ASSERT_EQ(launched.status, 0) << launched.err;
        const ToolRun rendered = runTool("render '" + dir + "/in.wav' '" + dir + "/host.wav' --quiet --thresh " + thresh +
                                         " --lib " + VORLIX_LIBRARY_PATH);
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        AudioData viaGst, viaHost;
        ASSERT_TRUE(readAudioFile(dir + "/gst.wav", viaGst));
        ASSERT_TRUE(readAudioFile(dir + "/host.wav", viaHost));
        EXPECT_EQ(viaGst.channels, 2);
        // The pipeline may neither drop nor add frames, and the loop below relies on this length.
        ASSERT_EQ(viaGst.samples.size(), in.samples.size()) << thresh;
        for (size_t k = 0; k < in.samples.size(); ++k)
            ASSERT_TRUE(vorlix_host::sameSample(viaGst.samples[k], viaHost.samples[k]))
                << thresh << ", sample " << k << ": GStreamer " << viaGst.samples[k] << ", render " << viaHost.samples[k];
    }
}

// Memcheck over the whole of lv2apply loading, running and unloading the
// plug-in: no invalid access, no decision on uninitialised memory, and no
// block lost that the plug-in allocated.
TEST(Lv2applyMemcheck, MonoAndStereo) {
    for (int channels : {1, 2}) {
        const std::string dir = scratchDirectory("memcheck");
        ASSERT_TRUE(writeAudioFile(dir + "/in.wav", noiseFile(channels, 3000, 9)));
        // The last field is empty because lv2applyCommand never reads it, and nothing is rendered
        // for comparison here.
        const Rendering r{channels == 1 ? "vorlix" : "vorlix-stereo", channels, "0.3", ""};
        // Valgrind normally passes on the program's own exit status, so --error-exitcode is what
        // turns a memory error into a failure. Only definite leaks count as errors; blocks still
        // reachable at exit do not.
        const ToolRun run = runLv2Tool(std::string("'") + VORLIX_VALGRIND +
                                       "' --tool=memcheck --error-exitcode=1 --leak-check=full"
                                       " --errors-for-leak-kinds=definite --show-leak-kinds=definite"
                                       " --track-origins=yes " +
                                       lv2applyCommand(r, dir + "/in.wav", dir + "/out.wav"));
        EXPECT_EQ(run.status, 0) << run.err;
        // The summary shows that memcheck itself ran to its end, which a zero status alone would
        // not prove.
        EXPECT_NE(run.err.find("ERROR SUMMARY: 0 errors"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace tool_test
