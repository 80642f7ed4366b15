#include "part_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace vorlix_tool {

namespace {

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string prefixFor(const std::string& destination) { return "." + baseOf(destination) + ".part-"; }

// The PID in a part file's name: its digits after `prefix`; 0 when the name
// is not of that form.
pid_t pidIn(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const long long pid = std::strtoll(digits.c_str(), nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool runs(pid_t pid) {
    if (pid == getpid()) return false;  // not yet this process's file: left by an earlier one of this PID
    return kill(pid, 0) == 0 || errno != ESRCH;  // EPERM: it runs, as another user
}

// Removes `path` if no process holds its lock and it is still the plain
// file it was when looked at.
void removeIfUnlocked(const std::string& path) {
    struct stat before {};
    if (lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    if (fstat(fd, &opened) == 0 && opened.st_dev == before.st_dev && opened.st_ino == before.st_ino &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat now {};
        if (lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino)
            unlink(path.c_str());
    }
    close(fd);  // and with it the lock
}

}  // namespace

std::string partFileFor(const std::string& destination) {
    return directoryOf(destination) + prefixFor(destination) + std::to_string(getpid());
}

void lockPartFile(int fd) { (void)flock(fd, LOCK_EX | LOCK_NB); }

void removeStalePartFiles(const std::string& destination) {
    const std::string directory = directoryOf(destination);
    const std::string prefix = prefixFor(destination);
    DIR* folder = opendir(directory.empty() ? "." : directory.c_str());
    if (folder == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        const pid_t pid = pidIn(name, prefix);
        if (pid != 0 && !runs(pid)) stale.push_back(directory + name);
    }
    closedir(folder);
    for (const std::string& path : stale) removeIfUnlocked(path);
}

}  // namespace vorlix_tool
