/*
 * Keeps the program's commands as one table of data and prints the usage texts from it, so a
 * command's entry is both what is looked up and what is shown. The table is built on first use,
 * when the shared --lib and --help options are appended to the entries' own, and it stays
 * unchanged afterwards. findCommand() and both printers read that one table. Help text flows from
 * an entry through printOption() to printWrapped(), which relies on its caller to say at which
 * column the line already stands.
 */
#include "command_table.h"

#include <cctype>
#include <cstring>
#include <string>

#include "commands.h"
#if VORLIX_HOST_WITH_SNDFILE
#include "effect_settings.h"
#endif
#include "module_library.h"

namespace vorlix_tool {

namespace {

// Where the library loaded by default is looked for, in the order
// defaultLibraryPath() tries (library_path.h).
const char* defaultLibraryText() {
    // Static because the caller receives a bare pointer into the string, which has to outlive this
    // call. The text is put together once, with the install folder joined in only where the build
    // defines one.
    static const std::string text = "default: " + vorlix_host::ModuleLibrary::defaultPath() +
                                    " in this program's folder, else in ../plugin/ as built"
#if defined(VORLIX_INSTALLED_LIBRARY_DIR)
                                    ", else in " VORLIX_INSTALLED_LIBRARY_DIR "/ as installed"
#endif
        ;
    return text.c_str();
}

// The --lib help within a command's own usage. It adds the rule about names with no slash, which
// the overview's shorter text leaves out. The static string keeps the returned pointer valid for
// as long as the table uses it.
const char* libHelp() {
    static const std::string text = std::string("the module library to load (") + defaultLibraryText() +
                                    "); a name with no slash is looked for in the current folder first";
    return text.c_str();
}

const char* overviewLibHelp() {
    static const std::string text = std::string("the module library a command loads (") + defaultLibraryText() + ")";
    return text.c_str();
}

// One entry shared by the commands: makeTable() appends a copy to each of them.
const KnownOption kHelpOption = {"help", nullptr, "this usage (also -h)"};
const char kFormatHelp[] =
    "the output's file type and sample type, e.g. flac, wav:float, :pcm24 (default: the type OUT's extension names, "
    "with the input's sample type where that type can hold it)";

// Entries are filled by position: name, arguments, summary, details, options, the function to run,
// then whether the overview lists it and whether it loads the library. Swapping the last two flags
// would still compile. The order here is the order of the overview, and the commands that need
// libsndfile are present only in builds that have it.
std::vector<CommandEntry> makeTable() {
    std::vector<CommandEntry> table = {
        {"info", "", "the module's properties, pins and the names the library exports", nullptr, {}, runInfo, true, true},
        {"curve", "", "the transfer curve as CSV (input,output), computed by the library", nullptr,
         {{"thresh", "V", "the threshold T (required)"},
          {"points", "N", "how many inputs, evenly spaced, 2 to 16777216 (default 201)"},
          {"range", "X", "inputs from -X to X (default 3|T|, past the clip point 2T)"}},
         runCurve, true, true},
#if VORLIX_HOST_WITH_SNDFILE
        {"render", "IN OUT", "an audio file through the library, one instance per channel",
         "IN is any file libsndfile reads, - for standard input; through a pipe it reads every type but FLAC, CAF "
         "and RF64, which it must seek in. OUT's format follows its extension (wav, flac, ogg, aiff, au, caf, w64, "
         "rf64 and every other type libsndfile writes) unless --format says otherwise, and the report names the file "
         "type and sample type written. OUT - writes to standard output, in a type that can be written front to back "
         "(au, flac, ogg, raw, ...), and the report goes to standard error. Each channel runs through the plug-ins' "
         "effect around its instance: --quality, --drive, --output and --mix are their Quality, Drive, Output and "
         "Mix, and give their samples bit for bit at thresholds in their range (0.01 to 10); the latency of 2x, 4x "
         "or 8x is taken off the front and run out with silence at the end, so OUT lines up with IN and has its "
         "length. After the last block a static Signal state is sent and silence runs, not written, until every "
         "instance reports that it settled. The file is "
         "rendered block by block in constant memory and read to its real end. A plain OUT (or the file a link leads "
         "to) is replaced only once the new one is complete, keeping its permissions, and hidden part files that "
         "killed renders of it left are removed; a FIFO or character device is written into as a stream; a "
         "directory or block device is refused. Integer output is rounded to the nearest step.",
         {{"thresh", "V", "the threshold (default: the Thresh pin's default text, 5)"},
          {"thresh-file", "F",
           "the threshold from a mono file at the input's rate; the first sample of each block counts, and the last "
           "one holds past its end"},
          {"block", "N", "samples per processing call, 1 to 16777216 (default 1024)"},
          {"random-blocks", "SEED", "call sizes drawn from 1 to N, repeatably, with this seed (0 to 4294967295)"},
          {"rate", "HZ", "the sample rate sent to the module (default: the file's; OUT keeps the file's rate)"},
          {"quality", "Q", effectOptionHelp(vorlix_adapter::kQuality)},
          {"drive", "DB", effectOptionHelp(vorlix_adapter::kDrive)},
          {"output", "DB", effectOptionHelp(vorlix_adapter::kOutput)},
          {"mix", "PERCENT", effectOptionHelp(vorlix_adapter::kMix)},
          {"format", "TYPE[:SAMPLE]", kFormatHelp},
          {"quiet", nullptr, "no report and no progress line"}},
         runRender, true, true},
#endif
        {"validate", "", "a conformance run of the library, as a strict host would make it",
         "One line per check (PASS name, or FAIL name: what went wrong), then \"N passed, M failed\"; the exit status "
         "is 1 on any failure. Every check runs in a child process that loads the library afresh, so a crash or a hang "
         "fails that check and keeps what it had found before.",
         {{"seed", "S", "repeat a run with this seed, 0 to 4294967295 (default: from the clock; printed)"},
          {"json", nullptr, "the results as one JSON object, with the reason when the library cannot be loaded"},
          {"only", "NAME[,NAME]", "only these checks, by name or by prefix (vorlix.kernel)"},
          {"timeout", "S", "seconds a check may take before it counts as hung, 1 to 86400 (default 120)"},
          {"list", nullptr, "every check with a one-line description, and no run"}},
         runValidate, true, true},
#if VORLIX_HOST_WITH_SNDFILE
        {"synth", "OUT", "utility: a test signal, a sine rising from quiet to a peak, then silence",
         "OUT's format follows its extension unless --format says otherwise (16-bit by default); - writes to "
         "standard output.",
         {{"seconds", "S", "the sine's length (default 3)"},
          {"silence", "S", "the silence after it (default 1); both together at most 3600"},
          {"rate", "HZ", "the sample rate, 1 to 1000000 (default 44100)"},
          {"freq", "HZ", "the sine's frequency (default 110)"},
          {"peak", "A", "the level it rises to (default 0.9)"},
          {"start", "A", "the level it starts at (default 0.02)"},
          {"format", "TYPE[:SAMPLE]", "the file type and sample type (default: from OUT's extension, pcm16)"}},
         runSynth, true, false},
        {"samples", "FILE", "utility: a waveform's envelope as CSV (seconds,min,max) of its first channel", nullptr,
         {{"buckets", "N", "how many stretches of time, 1 to 16777216 (default 2000)"}}, runSamples, true, false},
#endif
        {"__validate-child", "", "", nullptr, {{"seed", "S", ""}, {"check", "NAME", ""}}, runValidateChild, false, true},
    };
    // Runs after the entries' own options are in place, so --lib and --help come last in each
    // usage. synth and samples load no library and get --help alone.
    for (CommandEntry& command : table) {
        if (command.loadsLibrary) command.options.push_back({"lib", "PATH", libHelp()});
        command.options.push_back(kHelpOption);
    }
    return table;
}

// Writes `text` from column `indent` on, wrapped before column 80, the
// first line continuing wherever the caller left off (`column`).
void printWrapped(FILE* to, const std::string& text, size_t indent, size_t column) {
    // The last column a line may fill. `column` is the number of characters already on the current
    // line, including what the caller printed, and must be kept in step with each write below.
    const size_t width = 79;
    size_t start = 0;
    bool firstWord = true;
    while (start < text.size()) {
        // Words end at single spaces. The last one has no space after it and runs to the end of
        // the text.
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word: at column 70 a word of 8 letters ends at 79 and
        // stays, one of 9 wraps. The first word is never wrapped, so a word too long for the line
        // runs over instead of leaving an empty line.
        if (!firstWord && column + 1 + word.size() > width) {
            // Pads an empty string to `indent` characters, which prints nothing more when the
            // indent is 0.
            std::fprintf(to, "\n%*s", static_cast<int>(indent), "");
            column = indent;
        } else if (!firstWord) {
            std::fputc(' ', to);
            ++column;
        }
        std::fputs(word.c_str(), to);
        column += word.size();
        firstWord = false;
        // Steps over the space. After the last word this lands one past the text's size, which
        // ends the loop.
        start = end + 1;
    }
    // Printed for an empty text as well, so callers can count on the line being ended.
    std::fputc('\n', to);
}

// "  --name VALUE" in a column of its own, then the help.
void printOption(FILE* to, const KnownOption& option) {
    // An option without a name comes out as a bare "--", which is how the end-of-options line is
    // made.
    const std::string left = std::string("--") + option.name + (option.value ? std::string(" ") + option.value : "");
    // Two spaces and a field of 22 bring the help to column 24. A left part of 21 characters still
    // leaves one space before it; "--format TYPE[:SAMPLE]" has 22 and would touch the help, so it
    // gets a line to itself and the help starts at column 24 of the next.
    if (left.size() > 21) std::fprintf(to, "  %s\n%24s", left.c_str(), "");
    else std::fprintf(to, "  %-22s", left.c_str());
    printWrapped(to, option.help, 24, 24);
}

}  // namespace

// The static is built on the first call and lives until the program ends, so references to it and
// pointers to its entries stay valid.
const std::vector<CommandEntry>& commandTable() {
    static const std::vector<CommandEntry> table = makeTable();
    return table;
}

// Matches the whole name, case included, and also finds entries the overview hides. The result
// points into the shared table and is null for an unknown name; the caller does not own it.
const CommandEntry* findCommand(const char* name) {
    for (const CommandEntry& command : commandTable())
        if (std::strcmp(command.name, name) == 0) return &command;
    return nullptr;
}

void printOverview(FILE* to) {
    std::fprintf(to, "Usage: vorlix-host COMMAND [OPTION]... [ARGUMENT]...\n");
    printWrapped(to, "Loads a module library of this host's interface the way the host does, and shows, renders "
                     "through or checks it.", 0, 0);
    std::fprintf(to, "\nCommands:\n");
    for (const CommandEntry& command : commandTable()) {
        // Keeps the internal child command out of the list, though findCommand() still returns it.
        if (!command.listed) continue;
        // Two spaces and a field of 10 make the 12 columns given to printWrapped(). A command name
        // longer than 10 letters would put its count off.
        std::fprintf(to, "  %-10s", command.name);
        printWrapped(to, command.summary, 12, 12);
    }
    // help has no entry in the table, so its line is written by hand.
    std::fprintf(to, "  %-10s", "help");
    printWrapped(to, "help COMMAND: that command's arguments and options", 12, 12);
    std::fprintf(to, "\nOptions:\n");
    const KnownOption general[] = {
        {"lib", "PATH", overviewLibHelp()},
        {"help", nullptr, "this text, or with a command that command's usage (also -h)"},
        {"version", nullptr, "the program's version"}};
    for (const KnownOption& option : general) printOption(to, option);
    printOption(to, {"", nullptr, "ends the options: every later word is an argument"});
    std::fprintf(to, "\n");
    printWrapped(to, "Exit status: 0 on success, 1 when the command could not do its work (or validate found a "
                     "failure), 2 for a mistake on the command line.", 0, 0);
}

void printUsage(FILE* to, const CommandEntry& command) {
    // Tests for an empty string, not for null, so a command without arguments must carry "". The
    // test keeps a stray space off the end of the line.
    std::fprintf(to, "Usage: vorlix-host %s [OPTION]...%s%s\n", command.name, *command.arguments ? " " : "",
                 command.arguments);
    // Summaries are stored in lower case without a full stop, as the overview shows them, and
    // become a sentence here. The added stop also means there is a first character to change when
    // the summary is empty.
    std::string sentence = std::string(command.summary) + ".";
    // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast.
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    printWrapped(to, sentence, 0, 0);
    std::fprintf(to, "\nOptions:\n");
    for (const KnownOption& option : command.options) printOption(to, option);
    printOption(to, {"", nullptr, "ends the options"});
    // Null marks a command with nothing more to say, and the blank line before the details is then
    // left out too.
    if (command.details != nullptr) {
        std::fputc('\n', to);
        printWrapped(to, command.details, 0, 0);
    }
}

}  // namespace vorlix_tool
