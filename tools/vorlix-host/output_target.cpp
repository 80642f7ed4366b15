/*
 * Decides from the path what kind of target is being written, then carries it through open and
 * commit. Streams are written directly; for plain files, open creates a hidden file that commit
 * renames over the destination. The hidden_ member marks that such a file is still pending: the
 * destructor's abandon removes it unless commit has cleared the name. Callers open first, finish
 * writing, and then commit.
 */
#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "interrupt_cleanup.h"
#include "part_files.h"

namespace vorlix_tool {

namespace {

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The path a chain of symbolic links ends at, whether that exists or not.
std::string followLinks(const std::string& path) {
    std::string at = path;
    // The cap ends a loop such as a -> b -> a, which would otherwise be followed forever.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        char target[4096];
        const ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
        if (length <= 0) return at;
        target[length] = '\0';
        // A relative target counts from the link's own folder: /out/a.wav pointing to "b.wav"
        // leads to /out/b.wav.
        at = target[0] == '/' ? std::string(target) : directoryOf(at) + target;
    }
    throw ToolError("cannot write " + path + ": too many levels of symbolic links");
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file, pipe or character device";
}

}  // namespace

OutputTarget::OutputTarget(const std::string& path) : name_(path) {
    if (path == "-") {
        name_ = "standard output";
        stream_ = toStdout_ = true;
        return;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {  // follows links
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
            stream_ = true;
            streamPath_ = path;
            return;
        }
        if (!S_ISREG(info.st_mode))
            throw ToolError("cannot write " + path + ": it is " + kindOf(info.st_mode) +
                            "; render writes files, pipes and character devices");
        replacesFile_ = true;
        // Keeps the permission bits together with set-user-ID, set-group-ID and sticky, and drops
        // the file type bits.
        mode_ = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw ToolError("cannot write " + path + ": " + std::strerror(errno));
    }
    // Reached for a plain file and for a path where stat found nothing, which includes a dangling
    // link.
    destination_ = followLinks(path);
}

OutputTarget::~OutputTarget() { abandon(); }

int OutputTarget::open() {
    if (toStdout_) {
        // Writes through the descriptor bypass stdio's buffer, so text already waiting there must
        // go out first to keep its place. fd_ stays -1 for standard output.
        std::fflush(stdout);
        return STDOUT_FILENO;
    }
    if (stream_) {
        // No O_CREAT, no O_TRUNC: a pipe or a device is written into as it is.
        fd_ = ::open(streamPath_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw ToolError("cannot write " + name_ + ": " + std::strerror(errno));
        return fd_;
    }
    // Must come before the exclusive open below: a leftover from an earlier process with this same
    // PID has the same name and would make O_EXCL fail.
    removeStalePartFiles(destination_);
    hidden_ = partFileFor(destination_);
    // Registered before the file is created, so there is no moment at which it exists and a signal
    // would leave it behind.
    removeOnInterrupt(hidden_);
    // Read and write: the writer looks back at the header once the file is finished.
    fd_ = ::open(hidden_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // Saved at once, since the calls that follow may change errno.
        const int error = errno;
        forgetOnInterrupt();
        // Without this, abandon would later unlink a file that this object did not create.
        hidden_.clear();
        throw ToolError("cannot write " + name_ + ": " + std::strerror(error));
    }
    // Another run's clean-up tries for this lock and leaves the file alone while it is held.
    lockPartFile(fd_);
    // The mode given to open is cut by the umask, so the old file's bits are set explicitly
    // afterwards.
    if (replacesFile_) fchmod(fd_, static_cast<mode_t>(mode_));
    return fd_;
}

void OutputTarget::commit() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) {
        // close can be the first call to report a failed write, so its result decides whether the
        // rename may happen. fd_ is reset before abandon can run, so the descriptor is not closed
        // twice.
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) {
            const int error = errno;
            abandon();
            throw ToolError("cannot write " + name_ + ": " + std::strerror(error));
        }
    }
    if (hidden_.empty()) return;
    // Both names are in one folder, so the rename swaps the file in as a single step.
    if (std::rename(hidden_.c_str(), destination_.c_str()) != 0) {
        const int error = errno;
        abandon();
        throw ToolError("cannot write " + name_ + ": renaming the finished file into place failed (" +
                        std::strerror(error) + ")");
    }
    hidden_.clear();
    forgetOnInterrupt();
}

// Can be called repeatedly: it resets what it has dealt with, so the destructor finds nothing left
// after a failed commit.
void OutputTarget::abandon() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    fd_ = -1;
    if (!hidden_.empty()) {
        unlink(hidden_.c_str());
        hidden_.clear();
        forgetOnInterrupt();
    }
}

}  // namespace vorlix_tool
