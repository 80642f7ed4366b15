// The subcommands. Each parses its own options from argv[2] on, prints its
// results on stdout and returns the exit status; errors are thrown as
// UsageError or ToolError.
#pragma once

namespace vorlix_tool {

int runInfo(int argc, char** argv);
int runCurve(int argc, char** argv);
int runValidate(int argc, char** argv);
#if VORLIX_HOST_WITH_SNDFILE
int runRender(int argc, char** argv);
int runSynth(int argc, char** argv);
int runSamples(int argc, char** argv);
#endif
// The hidden child side of validate on hosts without fork.
int runValidateChild(int argc, char** argv);

}  // namespace vorlix_tool
