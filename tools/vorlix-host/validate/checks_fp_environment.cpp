// The floating-point control state across every call into the library.
// Every check already makes its calls through the validator's one caller,
// which puts the state back whenever a call changed it, so each check sees
// only its own faults. This check runs the other checks' calls again and
// reports every change, naming the check, the entry and the bits: once from
// the default state, and once from a host that computes with flush-to-zero
// and denormals-are-zero on and another x87 precision, where a library that
// resets the state to the default shows as well.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "fp_control.h"
#include "library_calls.h"
#include "rig.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vorlix_tool {

namespace {

const char kSelf[] = "fp-environment";

// The checks whose calls are run again: all but this one, those that hand
// the library counts meant to make it fail its allocation, and the stack
// residues (the same calls as the others, from another stack pointer).
std::vector<Check> sweptChecks(CheckContext& context) {
    Verdict identity;
    identifyModule(context, identity);
    std::vector<Check> swept;
    for (const Check& check : checksFor(identity.data))
        if (std::strcmp(check.name, kSelf) != 0 && std::strncmp(check.name, "open.huge-counts", 16) != 0 &&
            std::strcmp(check.name, "abi.stack") != 0)
            swept.push_back(check);
    return swept;
}

// The state each pass starts from.
struct Start {
    const char* label;  // "" for the default
    bool hostsOwn;
};
const Start kStarts[] = {{"", false}, {"host in FZ+DAZ: ", true}};

FpControl startState(const Start& start, FpControl normal) {
    if (!start.hostsOwn) return normal;
    normal.mxcsr |= kMxcsrFlushToZero | kMxcsrDenormalsAreZero;
    normal.x87 ^= kX87PrecisionLow;  // 64-bit <-> 53-bit
    return normal;
}

// Runs one check's calls here from `start`; answers the changes they made.
std::vector<std::string> changesOf(const Check& check, CheckContext& context, const Start& start) {
    LibraryCalls& calls = libraryCalls();
    calls.clearFpChanges();
    const FpControl normal = readFpControl();
    writeFpControl(startState(start, normal));
    Verdict ignored;
    CheckContext own{context.library, context.seed};
    try {
        check.run(own, ignored);
    } catch (...) {
        // That check reports its own escaped exception.
    }
    writeFpControl(normal);
    return calls.fpChanges();
}

#if !defined(_WIN32)

// Each check in a child of its own, so that one that crashes or hangs
// (which it reports itself) does not end this one.
std::vector<std::string> isolatedChangesOf(const Check& check, CheckContext& context, const Start& start) {
    int channel[2];
    if (pipe(channel) != 0) return changesOf(check, context, start);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return changesOf(check, context, start);
    }
    if (child == 0) {
        close(channel[0]);
        alarm(20);
        std::string message;
        for (const std::string& change : changesOf(check, context, start)) message += change + "\n";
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
    for (size_t from = 0, end; (end = message.find('\n', from)) != std::string::npos; from = end + 1)
        changes.push_back(message.substr(from, end - from));
    return changes;
}

#else

// Windows has no fork: the calls run in this child, and a check that
// crashes ends this one too.
std::vector<std::string> isolatedChangesOf(const Check& check, CheckContext& context, const Start& start) {
    return changesOf(check, context, start);
}

#endif

// One failure per change, with the checks whose calls made it.
struct Finding {
    std::string change;
    std::vector<std::string> checks;
};

void fpEnvironmentCheck(CheckContext& context, Verdict& verdict) {
    // The other checks' own faults are theirs to report, not this check's,
    // even if the library crashes here.
    Rig::witnessFaults(nullptr);
    std::vector<Finding> findings;
    for (const Start& start : kStarts)
        for (const Check& check : sweptChecks(context)) {
            verdict.step(std::string("calls of ") + check.name + (start.hostsOwn ? ", from a host in FZ+DAZ" : ""));
            for (const std::string& change : isolatedChangesOf(check, context, start)) {
                const std::string text = start.label + change;
                auto found = std::find_if(findings.begin(), findings.end(),
                                          [&](const Finding& f) { return f.change == text; });
                if (found == findings.end()) found = findings.insert(findings.end(), Finding{text, {}});
                found->checks.push_back(check.name);
            }
        }
    constexpr size_t kNamed = 4;
    for (const Finding& f : findings) {
        std::string where;
        for (size_t k = 0; k < f.checks.size() && k < kNamed; ++k) where += (k == 0 ? "" : ", ") + f.checks[k];
        if (f.checks.size() > kNamed) where += " and " + std::to_string(f.checks.size() - kNamed) + " more";
        verdict.fail("%s, in %zu check%s: %s", f.change.c_str(), f.checks.size(), f.checks.size() == 1 ? "" : "s",
                     where.c_str());
    }
}

}  // namespace

void addFpEnvironmentChecks(std::vector<Check>& checks) {
    checks.push_back({kSelf, "no call of any check leaves MXCSR or the x87 control word changed, from default or FZ+DAZ",
                      fpEnvironmentCheck});
}

}  // namespace vorlix_tool
