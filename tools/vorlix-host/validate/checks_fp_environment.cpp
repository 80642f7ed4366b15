// The floating-point control state across every call into the library.
// Every check already makes its calls through the validator's one caller,
// which puts the state back whenever a call changed it, so each check sees
// only its own faults. This check runs the other checks' calls again and
// reports every change, naming the check, the entry and the bits.
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "library_calls.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vorlix_tool {

namespace {

const char kVorlixId[] = "qz:Vorlix";
const char kSelf[] = "fp-environment";

// The checks whose calls are run again: all but this one, those that hand
// the library counts meant to make it fail its allocation, and the stack
// residues (the same calls as the others, from another stack pointer).
std::vector<Check> sweptChecks(CheckContext& context) {
    Verdict identity;
    identifyModule(context, identity);
    std::vector<Check> checks = genericChecks();
    if (identity.data == kVorlixId)
        for (const Check& check : vorlixChecks()) checks.push_back(check);
    std::vector<Check> swept;
    for (const Check& check : checks)
        if (std::strcmp(check.name, kSelf) != 0 && std::strncmp(check.name, "open.huge-counts", 16) != 0 &&
            std::strcmp(check.name, "abi.stack") != 0)
            swept.push_back(check);
    return swept;
}

// Runs one check's calls here; answers the changes they made.
std::vector<std::string> changesOf(const Check& check, CheckContext& context) {
    LibraryCalls& calls = libraryCalls();
    calls.clearFpChanges();
    calls.callingCheck = check.name;
    Verdict ignored;
    CheckContext own{context.library, context.seed};
    try {
        check.run(own, ignored);
    } catch (...) {
        // That check reports its own escaped exception.
    }
    calls.callingCheck.clear();
    return calls.fpChanges();
}

#if !defined(_WIN32)

// Each check in a child of its own, so that one that crashes or hangs
// (which it reports itself) does not end this one.
std::vector<std::string> isolatedChangesOf(const Check& check, CheckContext& context) {
    int channel[2];
    if (pipe(channel) != 0) return changesOf(check, context);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return changesOf(check, context);
    }
    if (child == 0) {
        close(channel[0]);
        alarm(20);
        std::string message;
        for (const std::string& change : changesOf(check, context)) message += change + "\n";
        size_t sent = 0;
        while (sent < message.size()) {
            const ssize_t n = write(channel[1], message.data() + sent, message.size() - sent);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::vector<std::string> changes;
    for (size_t start = 0, end; (end = message.find('\n', start)) != std::string::npos; start = end + 1)
        changes.push_back(message.substr(start, end - start));
    return changes;
}

#else

// Windows has no fork: the calls run in this child, and a check that
// crashes ends this one too.
std::vector<std::string> isolatedChangesOf(const Check& check, CheckContext& context) {
    return changesOf(check, context);
}

#endif

void fpEnvironmentCheck(CheckContext& context, Verdict& verdict) {
    for (const Check& check : sweptChecks(context))
        for (const std::string& change : isolatedChangesOf(check, context)) verdict.fail("%s", change.c_str());
}

}  // namespace

void addFpEnvironmentChecks(std::vector<Check>& checks) { checks.push_back({kSelf, fpEnvironmentCheck}); }

}  // namespace vorlix_tool
