// The hidden file a render writes beside OUT until it is complete:
// ".NAME.part-PID", locked by its writer while it is open.
//
// A render that ends without its cleanup (SIGKILL, a crash, a power cut)
// leaves its part file behind. The next render of the same OUT removes each
// such file whose writer is surely gone: no process holds its lock (locks
// end with their process, however it ends), and the PID in its name is no
// running process, or is this one, before it has made its own part file
// (the PID of a gone process, given again). A file whose PID runs is kept,
// even if that process is no render: a PID is only a hint, and a file kept
// costs less than one removed under a live writer. The lock covers a writer
// whose PID means nothing here (another PID namespace, another machine on a
// shared folder).
#pragma once

#include <string>

namespace vorlix_tool {

// The part file for `destination` written by this process.
std::string partFileFor(const std::string& destination);

// Takes the writer's lock on the part file open as `fd` (a file system
// without locks is not an error: the PID then does alone).
void lockPartFile(int fd);

// Removes the stale part files of `destination`, as above; call it before
// this process makes its own. Silent: a file that cannot be looked at or
// removed is left as it is.
void removeStalePartFiles(const std::string& destination);

}  // namespace vorlix_tool
