// vorlix-host: loads a module library of this host interface and shows,
// renders through or checks it from the command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "command_table.h"
#include "errors.h"

#ifndef VORLIX_VERSION
#error "the build defines VORLIX_VERSION, the project's version"
#endif

namespace {

using vorlix_tool::CommandEntry;

bool is(const char* word, const char* name) { return std::strcmp(word, name) == 0; }

// The one line that says what was wrong, and where the usage is: the
// command's own, or the list of commands.
int usageError(const char* context, const char* message, const CommandEntry* command) {
    // With context "help" the line starts "vorlix-host help: "; with a null context the name and
    // its leading space both drop out.
    std::fprintf(stderr, "vorlix-host%s%s: %s\n", context ? " " : "", context ? context : "", message);
    std::fprintf(stderr, "see 'vorlix-host help%s%s'\n", command ? " " : "", command ? command->name : "");
    return 2;
}

// "help" and "help COMMAND".
int runHelp(int argc, char** argv) {
    if (argc == 2) {
        vorlix_tool::printOverview(stdout);
        return 0;
    }
    // argv[2] exists here, since main only calls this with at least two words and the case of
    // exactly two has returned above.
    const CommandEntry* command = vorlix_tool::findCommand(argv[2]);
    // A command that is not listed is answered as unknown here, although main still runs it when
    // it is named directly.
    if (argc > 3 || command == nullptr || !command->listed) {
        const std::string message = argc > 3 ? "help takes one command" : "unknown command \"" + std::string(argv[2]) + "\"";
        return usageError("help", message.c_str(), nullptr);
    }
    vorlix_tool::printUsage(stdout, *command);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usageError(nullptr, "which command? (vorlix-host help lists them)", nullptr);
    if (is(argv[1], "--help") || is(argv[1], "-h")) {
        vorlix_tool::printOverview(stdout);
        return 0;
    }
    if (is(argv[1], "--version")) {
        std::printf("vorlix-host %s\n", VORLIX_VERSION);
        return 0;
    }
    if (is(argv[1], "help")) return runHelp(argc, argv);
    const CommandEntry* command = vorlix_tool::findCommand(argv[1]);
    if (command == nullptr) {
        const std::string message = "unknown command \"" + std::string(argv[1]) + "\"";
        return usageError(nullptr, message.c_str(), nullptr);
    }
    try {
        // Parsing starts at 2, past the program's name and the command's. It happens before the
        // help check, so an unknown option is an error even next to --help.
        const vorlix_tool::Options options(argc, argv, 2, command->options);
        // Checked before run, so asking for help works without the arguments the command would
        // otherwise need.
        if (options.helpRequested()) {
            vorlix_tool::printUsage(stdout, *command);
            return 0;
        }
        return command->run(options);
    } catch (const vorlix_tool::UsageError& error) {
        // Usage mistakes exit with 2 and failures while running with 1, so a script can tell them
        // apart.
        return usageError(command->name, error.what(), command);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must stay ahead of the general
        // one. It prints fixed text and builds no string, as memory has just run out.
        std::fprintf(stderr, "vorlix-host %s: out of memory\n", command->name);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorlix-host %s: %s\n", command->name, error.what());
        return 1;
    }
}
