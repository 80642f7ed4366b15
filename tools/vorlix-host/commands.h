// The subcommands. main parses each one's command line against its entry in
// the command table, then runs it; it prints its results on stdout and
// returns the exit status; errors are thrown as UsageError or ToolError.
#pragma once

#include "options.h"

namespace vorlix_tool {

int runInfo(const Options& options);
int runCurve(const Options& options);
int runValidate(const Options& options);
#if VORLIX_HOST_WITH_SNDFILE
int runRender(const Options& options);
int runSynth(const Options& options);
int runSamples(const Options& options);
#endif
// The hidden child side of validate on hosts without fork.
int runValidateChild(const Options& options);

}  // namespace vorlix_tool
