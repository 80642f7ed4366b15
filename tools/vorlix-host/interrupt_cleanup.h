// A half-written output file must not outlive an interrupted render: while
// one is registered, SIGINT, SIGTERM and SIGHUP remove it before the signal
// ends the program as it would have anyway (the shell then shows 128+N).
#pragma once

#include <string>

namespace vorlix_tool {

// Registers `path` for removal on those signals (installing the handlers on
// first use; a signal the program was started ignoring stays ignored).
void removeOnInterrupt(const std::string& path);
// Forgets the registered path; the file is kept or removed by the caller.
void forgetOnInterrupt();

}  // namespace vorlix_tool
