// vorlix-host: loads a module library of this host interface and shows,
// renders through or checks it from the command line.
#include <cstdio>
#include <cstring>
#include <exception>

#include "commands.h"
#include "errors.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* usage;  // null: not listed
};

const Command kCommands[] = {
    {"info", vorlix_tool::runInfo, "info [--lib PATH]                  the module's properties, pins and exports"},
    {"curve", vorlix_tool::runCurve,
     "curve --thresh V [--points N] [--range X]\n"
     "                                          the transfer curve as CSV, computed by the library"},
#if VORLIX_HOST_WITH_SNDFILE
    {"render", vorlix_tool::runRender,
     "render IN OUT [--thresh V | --thresh-file F] [--block N] [--random-blocks SEED]\n"
     "              [--rate HZ] [--format TYPE[:SAMPLE]] [--quiet]\n"
     "                                          an audio file through the library"},
#endif
    {"validate", vorlix_tool::runValidate,
     "validate [--seed S] [--json] [--only NAME]  conformance checks, as a strict host"},
#if VORLIX_HOST_WITH_SNDFILE
    {"synth", vorlix_tool::runSynth,
     "synth OUT [--seconds S] [--silence S] [--peak A] [--freq HZ]\n"
     "                                          utility: a rising sine, then silence"},
    {"samples", vorlix_tool::runSamples, "samples FILE [--buckets N]         utility: a waveform's envelope as CSV"},
#endif
    {"__validate-child", vorlix_tool::runValidateChild, nullptr},
};

void usage(FILE* to) {
    std::fprintf(to, "usage: vorlix-host COMMAND [options]   (every command takes --lib PATH)\n");
    for (const Command& command : kCommands)
        if (command.usage != nullptr) std::fprintf(to, "  %s\n", command.usage);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        try {
            return command.run(argc, argv);
        } catch (const vorlix_tool::UsageError& error) {
            std::fprintf(stderr, "vorlix-host %s: %s\n", command.name, error.what());
            return 2;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "vorlix-host %s: %s\n", command.name, error.what());
            return 1;
        }
    }
    std::fprintf(stderr, "vorlix-host: unknown command \"%s\" (try vorlix-host help)\n", argv[1]);
    return 2;
}
