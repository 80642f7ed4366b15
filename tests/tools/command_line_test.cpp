// The command line as users of such tools expect it: help in every usual
// form, the version, usage errors in one line and where the usage is, "--"
// and "-", numbers that do not fit, and --lib by a bare name.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>

#include "tool_runner.h"

namespace tool_test {
namespace {

struct HelpCase {
    const char* arguments;
    // Only the start of the first output line, so text after it, such as the operands, may differ.
    const char* firstLine;
    // May be empty: the short forms of a help request check only the status, the first line and
    // the line widths.
    std::vector<const char*> mentions;  // options its usage must list
};

TEST(CommandLine, HelpInEveryFormGoesToStdoutWithStatus0) {
    // The row "curve -h --thresh nonsense" holds a value that would be a usage error by itself, so
    // it shows that a request for help wins over bad options beside it.
    const HelpCase cases[] = {
        {"--help", "Usage: vorlix-host COMMAND", {"info", "curve", "render", "validate", "synth", "samples", "--version"}},
        {"-h", "Usage: vorlix-host COMMAND", {}},
        {"help", "Usage: vorlix-host COMMAND", {}},
        {"help render", "Usage: vorlix-host render [OPTION]... IN OUT",
         {"--thresh V", "--thresh-file F", "--block N", "--random-blocks SEED", "--rate HZ", "--format TYPE[:SAMPLE]",
          "--quiet", "--lib PATH"}},
        {"render --help", "Usage: vorlix-host render", {}},
        {"info --help", "Usage: vorlix-host info", {"--lib PATH"}},
        {"curve -h --thresh nonsense", "Usage: vorlix-host curve", {"--thresh V", "--points N", "--range X"}},
        {"validate --help", "Usage: vorlix-host validate",
         {"--seed S", "--json", "--only NAME", "--timeout S", "--list"}},
        {"synth --help", "Usage: vorlix-host synth [OPTION]... OUT",
         {"--seconds S", "--silence S", "--rate HZ", "--freq HZ", "--peak A", "--start A", "--format"}},
        {"samples -h", "Usage: vorlix-host samples [OPTION]... FILE", {"--buckets N"}},
    };
    for (const HelpCase& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.err;
        // Help that was asked for is normal output, so nothing at all may reach standard error.
        EXPECT_EQ(run.err, "") << c.arguments;
        // Fatal, because the next check indexes the first line and must not do so on empty output.
        ASSERT_FALSE(run.outLines().empty()) << c.arguments;
        // Compares only as many characters as firstLine has, which makes it a prefix test; a line
        // shorter than the prefix fails too.
        EXPECT_EQ(run.outLines()[0].compare(0, std::strlen(c.firstLine), c.firstLine), 0) << c.arguments << "\n" << run.out;
        for (const char* option : c.mentions) EXPECT_NE(run.out.find(option), std::string::npos) << c.arguments << ": " << option;
        // Each line of the help must fit an 80-column terminal; the width is counted in bytes.
        for (const std::string& line : run.outLines()) EXPECT_LE(line.size(), 80u) << c.arguments << ": " << line;
    }
}

TEST(CommandLine, VersionIsTheProjects) {
    const ToolRun run = runTool("--version");
    EXPECT_EQ(run.status, 0);
    // regex_match must consume the whole output, final newline included: "vorlix-host 1.2" and
    // "vorlix-host 1.2.3" pass, while a suffix such as "-beta" or a second line fails.
    EXPECT_TRUE(std::regex_match(run.out, std::regex("vorlix-host [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"))) << run.out;
}

struct UsageCase {
    const char* arguments;
    const char* message;
    const char* usageOf;  // whose usage the error points to: a command's, or "COMMAND" for the list of them
};

TEST(CommandLine, UsageErrorsSayWhatWasWrongAndWhereTheUsageIs) {
    // Gives the synth rows a folder of their own, so that the check at the end can tell whether
    // any of them left a file.
    const std::string dir = scratchDirectory("usage");
    // Several values sit just outside what a type can hold. 1e40 is above the largest float, about
    // 3.4e38, and 1e-46 and 1e-50 are below the smallest subnormal, about 1.4e-45. For doubles,
    // 1e309 overflows and is reported as not finite, while 1e-400 underflows and is reported as
    // not fitting. In the same way 99999999999 exceeds the 32-bit seed limit of 4294967295.
    const UsageCase cases[] = {
        {"", "which command?", "COMMAND"},
        {"nosuch", "unknown command \"nosuch\"", "COMMAND"},
        {"help nosuch", "unknown command \"nosuch\"", "COMMAND"},
        {"info --bogus", "unknown option --bogus", "info"},
        {"info -x", "unknown option -x", "info"},
        {"info extra", "info takes no arguments", "info"},
        {"info --lib=", "--lib needs a path, not an empty one", "info"},
        {"validate --lib ''", "--lib needs a path", "validate"},
        {"curve --thresh", "--thresh needs a value", "curve"},
        {"curve --thresh 1e40", "--thresh must fit a 32-bit float", "curve"},
        {"curve --thresh 0.5 --range 1e40", "--range must fit a 32-bit float", "curve"},
        {"curve --thresh 0.5 --range -1", "--range must be a positive number", "curve"},
        {"curve --thresh 1e-50", "--thresh must fit a 32-bit float (from 1.4e-45 to 3.4e38 either way, or 0)", "curve"},
        {"curve --thresh 0x10", "--thresh wants a decimal number, not \"0x10\"", "curve"},
        {"curve --thresh 0.5 --range 1e-46", "--range must fit a 32-bit float", "curve"},
        {"curve --thresh 0.5 --range 0x1p1", "--range wants a decimal number, not \"0x1p1\"", "curve"},
        {"curve --thresh 0,5", "--thresh wants a decimal number", "curve"},
        {"curve --thresh ''", "--thresh wants a decimal number, not \"\"", "curve"},
        {"curve --thresh NaN", "--thresh wants a finite number, not \"NaN\"", "curve"},
        {"curve --thresh 0.5 --points -5", "--points wants a whole number from 2 to 16777216, not \"-5\"", "curve"},
        {"curve --thresh 0.5 --points 4.5", "--points wants a whole number", "curve"},
        {"validate --seed 99999999999", "--seed wants a whole number from 0 to 4294967295, not \"99999999999\"", "validate"},
        {"validate --seed -1", "--seed wants a whole number from 0", "validate"},
        {"validate --timeout 0", "--timeout wants a whole number from 1 to 86400", "validate"},
        {"validate --timeout 99999999999", "--timeout wants a whole number from 1 to 86400", "validate"},
        {"validate --json=yes", "--json takes no value", "validate"},
        {"samples x.wav --buckets -1", "--buckets wants a whole number from 1", "samples"},
        {"synth DIR/tone.wav --seconds 1e309", "--seconds wants a finite number", "synth"},
        {"synth DIR/tone.wav --seconds 4000", "at most 3600", "synth"},
        {"synth DIR/tone.wav --rate 0", "--rate wants a whole number from 1 to 1000000", "synth"},
        {"synth DIR/tone.wav --peak inf", "--peak wants a finite number", "synth"},
        {"synth DIR/tone.wav --seconds 1e-400", "--seconds must fit a 64-bit float", "synth"},
        {"synth DIR/tone.wav --freq 0x100", "--freq wants a decimal number", "synth"},
    };
    for (const UsageCase& c : cases) {
        std::string arguments = c.arguments;
        // Replaces each DIR with the scratch path, so "synth DIR/tone.wav --rate 0" names a file
        // inside it. Every search starts again from the beginning, so the path itself must not
        // contain "DIR", or the loop would not end.
        for (size_t at; (at = arguments.find("DIR")) != std::string::npos;) arguments.replace(at, 3, dir);
        EXPECT_TRUE(isUsageError(runTool(arguments), c.message, c.usageOf)) << c.arguments;
    }
    // Checked after all the rows: a synth command with a bad option must be refused before its
    // output file is created.
    EXPECT_TRUE(filesIn(dir).empty());
}

// Numbers are read as the plug-ins read a typed threshold: every decimal
// spelling of a number, and a float too small for a normal one kept as the
// subnormal it is.
TEST(CommandLine, NumbersAreReadAsThePluginsReadThem) {
    // Begins with a space because it is appended directly to the threshold's text. Five points
    // keep the compared output short.
    const std::string common = " --points 5 --range 1 --lib " + std::string(VORLIX_LIBRARY_PATH);
    const ToolRun plain = runTool("curve --thresh 0.25" + common);
    // Fatal, since the other spellings are compared with this output and would prove nothing
    // against a failed run.
    ASSERT_EQ(plain.status, 0) << plain.err;
    // All of these equal 0.25. The last has 21 digits, 2.5e20, too large for a 64-bit integer, and
    // its exponent of -21 brings it back to 0.25. The inner quotes keep the spaces of " 0.25 "
    // within one argument.
    for (const char* text : {".25", "+2.5e-1", "25E-2", "0.2500", "' 0.25 '", "250000000000000000000e-21"}) {
        const ToolRun run = runTool("curve --thresh " + std::string(text) + common);
        EXPECT_EQ(run.status, 0) << text << ": " << run.err;
        // Compares the complete text, so each spelling must lead to the same printed curve as the
        // plain one, not merely to a close value.
        EXPECT_EQ(run.out, plain.out) << text;
    }
    // 1e-40 lies below the smallest normal float, about 1.2e-38, but above the smallest subnormal,
    // so it is accepted where 1e-50 is a usage error.
    const ToolRun tiny = runTool("curve --thresh 1e-40" + common);
    EXPECT_EQ(tiny.status, 0) << tiny.err;
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
    const std::string dir = scratchDirectory("dashes");
    EXPECT_TRUE(isUsageError(runTool("synth --odd.wav", dir), "unknown option --odd.wav", "synth"));
    const ToolRun run = runTool("synth --seconds 0.1 -- --odd.wav", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    // The exact list proves two things: the refused run above wrote nothing, and the second run
    // used the name unchanged, relative to the folder it ran in.
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"--odd.wav"});
    // After "--", even "--help" is a file name.
    EXPECT_EQ(runTool("samples -- --help", dir).status, 1);
}

// The loader would look for a bare name only on its search path.
TEST(CommandLine, BareLibraryNameIsTriedInTheCurrentFolderFirst) {
    const std::string dir = scratchDirectory("bare-lib");
    std::ifstream source(VORLIX_LIBRARY_PATH, std::ios::binary);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // copy before the tool tries to load it.
    std::ofstream(dir + "/here.so", std::ios::binary) << source.rdbuf();
    const ToolRun info = runTool("info --lib here.so", dir);
    EXPECT_EQ(info.status, 0) << info.err;
    // The "./" matters: the system loader takes a name with a slash as a path and does not search
    // for it.
    EXPECT_NE(info.out.find("library    ./here.so"), std::string::npos) << info.out;
    const ToolRun validate = runTool("validate --only exports,vorlix.texts --lib here.so", dir);
    EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
    // The count shows that both names in the comma-separated list were selected and run.
    EXPECT_NE(validate.out.find("2 passed, 0 failed"), std::string::npos) << validate.out;
    // Not in the folder: the loader's own search, and its reason.
    const ToolRun missing = runTool("info --lib absent-library.so", dir);
    EXPECT_EQ(missing.status, 1);
    // Only the tool's own words are checked here, because the reason the loader gives differs
    // between systems.
    EXPECT_NE(missing.err.find("cannot load module library"), std::string::npos) << missing.err;
    // Found by that search, and no module library: the file it found, named.
    const ToolRun other = runTool("info --lib libc.so.6", dir);
    EXPECT_EQ(other.status, 1);
    // The folder part is left open, as it depends on the system: /lib/x86_64-linux-gnu/libc.so.6
    // matches, for instance. The bracketed characters are literal dots and parentheses.
    EXPECT_TRUE(std::regex_search(other.err, std::regex("^vorlix-host info: cannot load module library: libc[.]so[.]6 "
                                                        "[(]which the system's loader found as /[^ ]*/libc[.]so[.]6[)] is "
                                                        "not a module library: it does not export getModuleProperties "
                                                        "and makeModule\n$")))
        << other.err;
}

}  // namespace
}  // namespace tool_test
