// Where an output file goes, decided from what OUT names before anything is
// written:
// - nothing yet, or a plain file: the audio is written to a hidden file
//   beside it and renamed over it once complete, so a failed or interrupted
//   render leaves the old file as it was; a replaced file keeps its
//   permission bits; the hidden files of earlier renders of it that were
//   killed are removed first (part_files.h);
// - a symbolic link: the same for the file it leads to (created if the link
//   dangles), so the link stays a link;
// - a pipe (FIFO) or a character device (/dev/null, a terminal): written
//   into as a stream, never replaced;
// - "-": standard output, as a stream;
// - a directory, block device, socket or anything else: refused.
#pragma once

#include <string>

namespace vorlix_tool {

class OutputTarget {
public:
    // Looks at `path` ("-" for standard output); throws ToolError for a
    // target that is refused.
    explicit OutputTarget(const std::string& path);
    ~OutputTarget();  // an uncommitted hidden file is removed

    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Whether the target can only be written front to back (stdout, a pipe,
    // a device): the file type must then be one that streams.
    bool isStream() const { return stream_; }
    // What messages call it: the path as given, or "standard output".
    const std::string& name() const { return name_; }

    // Opens the target for writing (a plain file for reading too) and answers
    // a file descriptor the caller hands to libsndfile (it stays owned
    // here). Throws ToolError.
    int open();
    // The written file takes OUT's place (a rename for plain files). Throws
    // ToolError; the hidden file is then removed.
    void commit();

private:
    void abandon();

    std::string name_;
    std::string destination_;  // the plain file finally replaced, links followed
    std::string hidden_;       // the file written beside it, while it exists
    std::string streamPath_;   // a pipe or device opened as it is
    bool stream_ = false;
    bool toStdout_ = false;
    bool replacesFile_ = false;  // destination_ exists and its mode is kept
    unsigned mode_ = 0;
    int fd_ = -1;
};

}  // namespace vorlix_tool
