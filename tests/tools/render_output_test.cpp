// What render does to the thing OUT names: a plain file is replaced whole
// (keeping its permission bits), a link keeps leading where it led, a pipe or
// a device is written into and stays what it was, and what cannot take audio
// is refused before anything is written. An interrupted render leaves no
// hidden part file behind, and the next render of OUT removes the one a
// killed render left. The same render twice gives the same bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "audio_fixture.h"
#include "tool_runner.h"

namespace tool_test {
namespace {

std::string expand(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, dir);
    return text;
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

struct TargetCase {
    const char* what;
    const char* setup;    // shell, in $D; "mknod" cases are skipped where nodes cannot be made
    const char* out;      // OUT, and what else the command line needs
    int status;
    const char* message;  // part of standard error; empty: nothing is expected there
    const char* after;    // shell test of what must hold afterwards
    const char* audio;    // a file that must then hold the whole render, or null
};

std::ostream& operator<<(std::ostream& out, const TargetCase& c) { return out << c.what; }

class RenderOutputTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RenderOutputTarget, KeepsWhatOutIs) {
    const TargetCase& c = GetParam();
    const std::string dir = scratchDirectory("target");
    AudioData in;
    in.samples.assign(4410, 0.25f);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    if (!shell("cd '" + dir + "' && " + expand(c.setup, dir) + " 2>/dev/null")) {
        if (std::string(c.setup).find("mknod") != std::string::npos) GTEST_SKIP() << "cannot make device nodes here";
        FAIL() << "setup failed: " << c.setup;
    }
    std::string command = "'" + std::string(VORLIX_HOST_TOOL) + "' render in.wav " + expand(c.out, dir) +
                          " --quiet --lib " + VORLIX_LIBRARY_PATH;
    // A FIFO needs a reader, started before the writer opens it.
    if (std::string(c.setup).find("mkfifo") != std::string::npos && c.status == 0)
        command = "timeout 20 cat fifo.au >got.au & " + command + "; s=$?; wait; exit $s";
    const ToolRun run = runCommand("cd '" + dir + "' && { " + command + "; }");
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    if (*c.message == '\0') EXPECT_EQ(run.err, "") << c.what;
    else EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_TRUE(shell("cd '" + dir + "' && " + expand(c.after, dir))) << c.what << ": " << c.after;
    for (const std::string& name : filesIn(dir)) EXPECT_EQ(name.find(".part-"), std::string::npos) << c.what << " left " << name;
    if (c.audio != nullptr) {
        AudioData out;
        ASSERT_TRUE(readAudioFile(dir + "/" + c.audio, out)) << c.what;
        EXPECT_EQ(out.frames(), 4410u) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RenderOutputTarget,
    ::testing::Values(
        TargetCase{"link to a file", "echo old >target.au && ln -s target.au link.au", "link.au", 0, "",
                   "test -L link.au && test \"$(readlink link.au)\" = target.au", "target.au"},
        TargetCase{"dangling link", "ln -s made.au link.au", "link.au", 0, "", "test -L link.au && test -f made.au",
                   "made.au"},
        TargetCase{"link to /dev/null", "ln -s /dev/null null.au", "null.au", 0, "",
                   "test -L null.au && test -c /dev/null", nullptr},
        TargetCase{"character device", "mknod null c 1 3", "null --format au", 0, "", "test -c null && test ! -s null",
                   nullptr},
        TargetCase{"fifo with a reader", "mkfifo fifo.au", "fifo.au", 0, "", "test -p fifo.au", "got.au"},
        TargetCase{"file of mode 0600", "echo old >own.wav && chmod 600 own.wav", "own.wav", 0, "",
                   "test \"$(stat -c %a own.wav)\" = 600", "own.wav"},
        TargetCase{"fifo with a type that seeks", "mkfifo fifo.wav", "fifo.wav", 2,
                   "WAV (Microsoft) cannot be written to fifo.wav", "test -p fifo.wav", nullptr},
        TargetCase{"full device, FLAC", "true", "/dev/full --format flac", 1,
                   "cannot write /dev/full: the samples could not be written (the FLAC encoder failed: No space left",
                   "test -c /dev/full", nullptr},
        TargetCase{"full device, AU", "true", "/dev/full --format au", 1,
                   "cannot write /dev/full: libsndfile cannot begin the file (System error : No space left on device.)",
                   "test -c /dev/full", nullptr},
        TargetCase{"directory", "mkdir dir.wav", "dir.wav", 1, "cannot write dir.wav: it is a directory",
                   "test -d dir.wav", nullptr},
        TargetCase{"block device", "mknod disk.au b 7 250", "disk.au", 1, "it is a block device", "test -b disk.au",
                   nullptr},
        TargetCase{"link to a directory", "mkdir sub && ln -s sub sub.wav", "sub.wav", 1, "it is a directory",
                   "test -L sub.wav && test -d sub", nullptr}),
    [](const ::testing::TestParamInfo<TargetCase>& param) {
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// An AU header of unknown length: the tool reads its standard input until
// the writer of the pipe closes it.
std::string endlessAuHeader() {
    const unsigned char header[24] = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0, 0, 0, 6,  // 32-bit float
                                      0, 0, 0xAC, 0x44, 0, 0, 0, 1};
    return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

class RenderInterrupted : public ::testing::TestWithParam<int> {};

// The render is stopped while it writes: the part file beside OUT goes, OUT
// never appears, and the program ends by the signal it was sent.
TEST_P(RenderInterrupted, RemovesThePartFile) {
    const int signal = GetParam();
    const std::string dir = scratchDirectory("interrupted");
    int feed[2];
    ASSERT_EQ(pipe(feed), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(signal, SIG_DFL);  // a signal ignored here would stay ignored in the tool
        dup2(feed[0], STDIN_FILENO);
        close(feed[0]);
        close(feed[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        const std::string out = dir + "/out.wav";
        execl(VORLIX_HOST_TOOL, VORLIX_HOST_TOOL, "render", "-", out.c_str(), "--lib", VORLIX_LIBRARY_PATH,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(feed[0]);
    ::signal(SIGPIPE, SIG_IGN);  // a tool that ended early must fail the test, not end it
    const std::string header = endlessAuHeader();
    ASSERT_EQ(write(feed[1], header.data(), header.size()), static_cast<ssize_t>(header.size()));
    const std::vector<char> samples(4 * 44100, 0);
    bool partSeen = false;
    for (int round = 0; round < 500 && !partSeen; ++round) {
        if (write(feed[1], samples.data(), samples.size()) != static_cast<ssize_t>(samples.size())) break;
        for (const std::string& name : filesIn(dir)) partSeen = partSeen || name.find(".out.wav.part-") == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(partSeen) << "no part file appeared while writing";
    kill(child, signal);
    close(feed[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderInterrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) { return std::string(sigabbrev_np(param.param)); });

// A PID that no process has now: a child's, once it has ended.
pid_t endedPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// SIGKILL cannot be caught, so the render it ends leaves its part file; the
// next render of the same OUT removes it.
TEST(RenderPartFiles, TheNextRenderRemovesTheOneAKilledRenderLeft) {
    const std::string dir = scratchDirectory("killed");
    AudioData in;
    in.samples.assign(4410, 0.25f);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    int feed[2];
    ASSERT_EQ(pipe(feed), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(feed[0], STDIN_FILENO);
        close(feed[0]);
        close(feed[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        const std::string out = dir + "/out.wav";
        execl(VORLIX_HOST_TOOL, VORLIX_HOST_TOOL, "render", "-", out.c_str(), "--lib", VORLIX_LIBRARY_PATH,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(feed[0]);
    ::signal(SIGPIPE, SIG_IGN);
    const std::string header = endlessAuHeader();
    ASSERT_EQ(write(feed[1], header.data(), header.size()), static_cast<ssize_t>(header.size()));
    const std::vector<char> samples(4 * 44100, 0);
    const std::string part = ".out.wav.part-" + std::to_string(child);
    bool partSeen = false;
    for (int round = 0; round < 500 && !partSeen; ++round) {
        if (write(feed[1], samples.data(), samples.size()) != static_cast<ssize_t>(samples.size())) break;
        const std::vector<std::string> names = filesIn(dir);
        partSeen = std::find(names.begin(), names.end(), part) != names.end();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(partSeen) << "no part file appeared while writing";
    kill(child, SIGKILL);
    close(feed[1]);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    std::vector<std::string> left = filesIn(dir);
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left, (std::vector<std::string>{part, "in.wav"}));

    const ToolRun next = runTool("render in.wav out.wav --quiet --lib " + std::string(VORLIX_LIBRARY_PATH), dir);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    left = filesIn(dir);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.wav", "out.wav"}));
}

// Only render's own part files of the same OUT whose writer is surely gone
// are removed: not one whose PID runs, nor one whose writer holds its lock
// (a render whose PID means nothing here: another PID namespace, another
// machine), nor anything named otherwise.
TEST(RenderPartFiles, OnlyThoseWhoseWriterIsGoneAreRemoved) {
    const std::string dir = scratchDirectory("stale");
    AudioData in;
    in.samples.assign(441, 0.25f);
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const std::string gone = std::to_string(endedPid());
    const std::string lockedPid = std::to_string(endedPid());
    const std::string linkedPid = std::to_string(endedPid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".out.wav.part-" + gone, true},
        {".out.wav.part-" + std::to_string(getpid()), false},  // this test runs
        {".out.wav.part-1", false},                             // so does init
        {".out.wav.part-" + lockedPid, false},                  // locked below
        {".out.wav.part-" + linkedPid, false},                  // a link, made below
        {".other.wav.part-" + gone, false},
        {"out.wav.part-" + gone, false},
        {".out.wav.part-" + gone + "x", false},
        {".out.wav.part-", false},
        {".out.wav.part-99999999999", false},
    };
    for (const auto& c : cases)
        if (c.name.find(linkedPid) == std::string::npos) std::ofstream(dir + "/" + c.name) << "part\n";
    ASSERT_EQ(symlink("in.wav", (dir + "/.out.wav.part-" + linkedPid).c_str()), 0);
    const int held = open((dir + "/.out.wav.part-" + lockedPid).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const ToolRun run = runTool("render in.wav out.wav --quiet --lib " + std::string(VORLIX_LIBRARY_PATH), dir);
    close(held);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> names = filesIn(dir);
    for (const auto& c : cases)
        EXPECT_EQ(std::find(names.begin(), names.end(), c.name) == names.end(), c.removed) << c.name;
    EXPECT_NE(std::find(names.begin(), names.end(), "out.wav"), names.end());
}

// The same input and options give the same bytes, in every type; libsndfile
// stamps the PEAK chunk of a float WAV or AIFF with the time of writing,
// which render clears, keeping the peaks.
TEST(RenderOutputBytes, AreTheSameForTheSameRender) {
    const std::string dir = scratchDirectory("same-bytes");
    AudioData in;
    in.channels = 2;
    for (int k = 0; k < 2 * 3000; ++k) in.samples.push_back(0.9f * std::sin(0.01f * static_cast<float>(k)));
    ASSERT_TRUE(writeAudioFile(dir + "/in.wav", in));
    const struct {
        const char* name;
        const char* format;
        bool peakChunk;
    } cases[] = {{"wav", "wav:float", true},   {"wav", "wav:double", true}, {"aiff", "aiff:float", true},
                 {"aiff", "aiff:double", true}, {"rf64", "rf64:float", false}, {"w64", "w64:float", false},
                 {"caf", "caf:float", false},   {"wav", "wav:pcm16", false}, {"flac", "flac", false}};
    auto render = [&](const std::string& prefix) {
        for (size_t k = 0; k < std::size(cases); ++k) {
            const std::string out = prefix + std::to_string(k) + "." + cases[k].name;
            const ToolRun run = runTool("render in.wav " + out + " --format " + cases[k].format + " --thresh 0.5 --quiet --lib " +
                                        VORLIX_LIBRARY_PATH, dir);
            ASSERT_EQ(run.status, 0) << cases[k].format << ": " << run.err;
        }
    };
    render("first");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the stamp counts seconds
    render("second");
    for (size_t k = 0; k < std::size(cases); ++k) {
        const std::string suffix = std::to_string(k) + "." + cases[k].name;
        const ToolRun same = runCommand("cmp '" + dir + "/first" + suffix + "' '" + dir + "/second" + suffix + "'");
        EXPECT_EQ(same.status, 0) << cases[k].format << ": " << same.out;
        if (!cases[k].peakChunk) continue;
        SF_INFO info{};
        SNDFILE* file = sf_open((dir + "/second" + suffix).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << cases[k].format;
        double peak = 0.0;
        EXPECT_EQ(sf_command(file, SFC_GET_SIGNAL_MAX, &peak, sizeof peak), SF_TRUE) << cases[k].format;
        EXPECT_NEAR(peak, 0.495, 0.005) << cases[k].format;  // 0.9 - 0.9 * 0.9 / (4 * 0.5)
        sf_close(file);
    }
}

// On a terminal a render that takes more than a second shows a progress
// line on standard error, wiped at the end, unless it is --quiet; the input
// here is slow to come.
TEST(RenderProgress, ShownOnATerminalOnlyAndNotWhenQuiet) {
    const std::string dir = scratchDirectory("progress");
    std::ofstream(dir + "/head.au", std::ios::binary) << endlessAuHeader();
    std::ofstream(dir + "/body", std::ios::binary) << std::string(4 * 44100, '\0');
    // The FIFO is made before its writer starts; the writer gives up after a
    // while should the render never open it.
    const std::string feed = "rm -f in.au && mkfifo in.au && "
                             "{ timeout 20 sh -c 'exec >in.au; cat head.au body; sleep 1.5; cat body body' & } && ";
    const std::string render = "'" + std::string(VORLIX_HOST_TOOL) + "' render in.au out.wav --lib " + VORLIX_LIBRARY_PATH;
    const ToolRun terminal = runCommand("cd '" + dir + "' && { " + feed + "script -qec \"" + render + "\" /dev/null; }");
    EXPECT_EQ(terminal.status, 0) << terminal.out << terminal.err;
    EXPECT_NE(terminal.out.find("\rrendering "), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("\r            "), std::string::npos) << "not wiped: " << terminal.out;
    EXPECT_NE(terminal.out.find("wrote      out.wav"), std::string::npos) << terminal.out;
    const ToolRun quiet = runCommand("cd '" + dir + "' && { " + feed + "script -qec \"" + render + " --quiet\" /dev/null; }");
    EXPECT_EQ(quiet.status, 0) << quiet.out << quiet.err;
    EXPECT_EQ(quiet.out, "") << "--quiet printed on a terminal";
    const ToolRun plain = runCommand("cd '" + dir + "' && { " + feed + render + "; wait; }");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
}

}  // namespace
}  // namespace tool_test
