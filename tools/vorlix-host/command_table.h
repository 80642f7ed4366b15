// Every subcommand with its arguments and options: the one source of the
// parser's rules, the usage texts (and the manual page made from them).
#pragma once

#include <cstdio>
#include <vector>

#include "options.h"

namespace vorlix_tool {

struct CommandSpec {
    const char* name;
    const char* arguments;  // after the options in the usage line ("IN OUT")
    const char* summary;    // one line
    const char* details;    // a paragraph after the options, or null
    std::vector<OptionSpec> options;  // with the shared ones (--lib, --help) added
    int (*run)(const Options& options);
    bool listed;  // false: an internal command
};

const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(const char* name);

// "vorlix-host --help": every command in a line, the shared options.
void printOverview(FILE* to);
// "vorlix-host help COMMAND" and "COMMAND --help".
void printUsage(FILE* to, const CommandSpec& command);

}  // namespace vorlix_tool
