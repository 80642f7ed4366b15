// Every subcommand with its arguments and options: the one source of the
// parser's rules, the usage texts (and the manual page made from them).
#pragma once

#include <cstdio>
#include <vector>

#include "options.h"

namespace vorlix_tool {

struct CommandEntry {
    const char* name;
    const char* arguments;  // after the options in the usage line ("IN OUT")
    const char* summary;    // one line
    const char* details;    // a paragraph after the options, or null
    std::vector<KnownOption> options;  // with the shared ones (--lib, --help) added
    int (*run)(const Options& options);
    bool listed;        // false: an internal command
    bool loadsLibrary;  // takes --lib
};

const std::vector<CommandEntry>& commandTable();
const CommandEntry* findCommand(const char* name);

// "vorlix-host --help": every command in a line, the shared options.
void printOverview(FILE* to);
// "vorlix-host help COMMAND" and "COMMAND --help".
void printUsage(FILE* to, const CommandEntry& command);

}  // namespace vorlix_tool
