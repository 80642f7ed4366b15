/*
 * Runs a check in a child process and turns whatever becomes of that child into a Verdict.
 * runIsolated starts the child and collects the bytes it sends through a pipe; runInChild loads
 * the library, calls runHere and sends a record for each event. readChildRecords then rebuilds the
 * report from those bytes, and endedEarly words the failure when the child crashed, hung or gave
 * no verdict. Because records go out as things happen, a child that dies midway still leaves its
 * last step and earlier failures behind.
 */
#include "isolation.h"

#include "rig.h"

#include <cstdio>
#include <cstring>
#include <exception>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vorlix_tool {

// FNV-1a over the name's bytes, with the run's seed XORed in at the end. The same name and seed
// give the same result, so a failing check can be repeated alone.
uint32_t seedFor(const char* name, uint32_t seed) {
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    return hash ^ seed;
}

Verdict runHere(const Check& check, const vorlix_host::ModuleLibrary& library, uint32_t seed,
                std::function<void(char kind, const char* text)> listener) {
    Verdict verdict;
    // Set before the check runs, so that a failure reaches the listener even if the process dies
    // right after it.
    verdict.listener = std::move(listener);
    CheckContext context{library, seedFor(check.name, seed)};
    try {
        check.run(context, verdict);
    } catch (const std::exception& error) {
        verdict.fail("an exception escaped: %s", error.what());
    } catch (...) {
        verdict.fail("an exception escaped");
    }
    // The listener may refer to objects of the caller, as the one from runInChild does, so it must
    // not travel on with the returned verdict.
    verdict.listener = nullptr;
    return verdict;
}

// The length prefix lets the payload hold colons and line feeds: kind 's' with "abc" becomes
// "s3:abc".
std::string childRecord(char kind, const std::string& bytes) {
    return kind + std::to_string(bytes.size()) + ":" + bytes;
}

// The verdict's record: "P" or "F", the data, a line feed, the detail.
std::string verdictRecord(const Verdict& verdict) {
    // The reader splits at the first line feed, so the data must not contain one, while the detail
    // may. A pass with empty data and the detail "ok" becomes "v4:P", a line feed and "ok".
    return childRecord('v', std::string(verdict.passed() ? "P" : "F") + verdict.data + "\n" + verdict.detail());
}

void runInChild(const Check& check, const std::string& libraryPath, uint32_t seed,
                const std::function<void(const std::string& bytes)>& send) {
    vorlix_host::ModuleLibrary library;
    // Sent before the load starts: if the load hangs or crashes, this is the last step the parent
    // knows of.
    send(childRecord('s', kLoadingStep));
    const bool loaded = library.load(libraryPath);
    send(childRecord('s', ""));  // loaded: a later hang is the check's
    if (!loaded) {
        Verdict verdict;
        verdict.fail("%s", library.error().c_str());
        // The verdict's data, not its text, tells the parent which kind of load failure this was.
        verdict.data = library.lacksEntryPoints() ? std::string(kNoEntryPoints) + " " + library.file() : kUnloadable;
        send(verdictRecord(verdict));
        return;
    }
    Rig::witnessFaults([&send](const std::string& text) { send(childRecord('f', text)); });
    const Verdict verdict =
        runHere(check, library, seed, [&send](char kind, const char* text) { send(childRecord(kind, text)); });
    // The witness holds a reference to `send`, which is the caller's, so it must be gone before
    // this function returns.
    Rig::witnessFaults(nullptr);
    send(verdictRecord(verdict));
}

// Parses records until the verdict, the end of the bytes or the first malformed or incomplete
// record. Whatever was read up to that point stays in the report, with `finished` false unless a
// whole verdict arrived.
ChildReport readChildRecords(const std::string& bytes) {
    ChildReport report;
    size_t at = 0;
    while (at < bytes.size()) {
        const char kind = bytes[at];
        const size_t colon = bytes.find(':', at);
        // A length needs at least one digit and at most eleven: in "s3:abc" the colon is 2 past
        // the kind letter, and more than 12 ends the parse.
        if (colon == std::string::npos || colon == at + 1 || colon - at > 12) break;
        size_t length = 0;
        for (size_t k = at + 1; k < colon; ++k) {
            if (bytes[k] < '0' || bytes[k] > '9') return report;
            length = length * 10 + static_cast<size_t>(bytes[k] - '0');
        }
        if (bytes.size() - colon - 1 < length) break;  // cut short by the child's end
        const std::string payload = bytes.substr(colon + 1, length);
        // Moved past the record before it is handled, since the branches below use `continue`.
        at = colon + 1 + length;
        if (kind == 'f') {
            report.verdict.failText(payload);
            continue;
        }
        if (kind == 's') {
            report.step = payload;
            continue;
        }
        const size_t end = payload.find('\n');
        if (kind != 'v' || payload.empty() || (payload[0] != 'P' && payload[0] != 'F') || end == std::string::npos)
            break;
        Verdict verdict;
        verdict.data = payload.substr(1, end - 1);
        // A carriage return before the line feed is dropped, so that the data still compares equal
        // to constants such as kUnloadable.
        if (!verdict.data.empty() && verdict.data.back() == '\r') verdict.data.pop_back();
        const std::string detail = payload.substr(end + 1);
        if (payload[0] == 'F') verdict.failText(detail);
        else verdict.setDetail(detail);
        // Replaces the verdict built up from the "f" records instead of adding to it; the final
        // record carries its own detail.
        report.verdict = verdict;
        report.finished = true;
        break;
    }
    return report;
}

Verdict endedEarly(const std::string& reason, const ChildReport& report) {
    std::string text = reason;
    // The 15 characters are the length of "did not finish ", the start of the timeout reason in
    // both versions of runIsolated; change them together. A crash during loading does not match
    // and gets the ordinary text below, without kHungWhileLoading.
    if (report.step == kLoadingStep && reason.compare(0, 15, "did not finish ") == 0) {
        Verdict hung;
        hung.failText(reason + " while loading the library");
        hung.data = kHungWhileLoading;
        return hung;
    }
    // The step is empty once the library has loaded and until the check names one, so "during" is
    // then left out.
    if (!report.step.empty()) text += " during " + report.step;
    if (!report.verdict.passed()) text += ", after recording: " + report.verdict.detail();
    Verdict verdict;
    verdict.failText(text);
    return verdict;
}

#if !defined(_WIN32)

Verdict runIsolated(const Check& check, const IsolationSettings& settings) {
    // fork copies unwritten stdio buffers, and a flush in the child would then print the parent's
    // text a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    int channel[2];
    Verdict failed;
    if (pipe(channel) != 0) {
        failed.fail("cannot make a pipe for the child");
        return failed;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        failed.fail("cannot fork a child");
        return failed;
    }
    if (child == 0) {
        close(channel[0]);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // a crash is expected, a core file is not wanted
        // The parent keeps no clock of its own: SIGALRM ends the child, which closes the pipe and
        // lets the parent's read loop finish.
        alarm(static_cast<unsigned>(settings.timeoutSeconds));
        // The library's own output goes to standard error, never into the
        // report (a --json one, for one).
        dup2(STDERR_FILENO, STDOUT_FILENO);
        const int out = channel[1];
        runInChild(check, settings.libraryPath, settings.seed, [out](const std::string& bytes) {
            size_t sent = 0;
            while (sent < bytes.size()) {
                // write may take only part of the bytes, so the rest is sent in further rounds. On
                // an error the record stays incomplete and the reader drops it.
                const ssize_t n = write(out, bytes.data() + sent, bytes.size() - sent);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        });
        _exit(0);  // no destructors or exit handlers of the parent's state
    }
    // While the parent held this end open, its read loop would never see the end of the stream.
    close(channel[1]);
    std::string message;
    char buffer[4096];
    // Reads to the end before waitpid: a child with more to send than the pipe holds would block,
    // and waiting for it first would deadlock.
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n <= 0) break;
        message.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const ChildReport report = readChildRecords(message);
    // Looked at before the report, so a child killed by a signal fails even if its verdict had
    // already arrived.
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGALRM)
            return endedEarly("did not finish within " + std::to_string(settings.timeoutSeconds) + " s", report);
        return endedEarly("crashed: signal " + std::to_string(signal) + " (" + strsignal(signal) + ")", report);
    }
    // Also catches a library that calls exit itself: the status may be 0, but no verdict record
    // came.
    if (!report.finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return endedEarly("ended without a verdict (exit status " +
                              std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")",
                          report);
    return report.verdict;
}

#else

// The child is this program again, started with the hidden command
// "__validate-child"; it prints its verdict on its standard output.
Verdict runIsolated(const Check& check, const IsolationSettings& settings) {
    Verdict failed;
    char self[MAX_PATH];
    if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) {
        failed.fail("cannot find this program to start a child");
        return failed;
    }
    std::string command = "\"" + std::string(self) + "\" __validate-child --lib \"" + settings.libraryPath +
                          "\" --seed " + std::to_string(settings.seed) + " --check " + check.name;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        failed.fail("cannot make a pipe for the child");
        return failed;
    }
    // The security attributes made both ends inheritable; the child should get only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // A crashing child must not stop on an error dialog.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                        &startup, &process);
    // The child took over the error mode when it was created, so the parent's own can come back at
    // once.
    SetErrorMode(oldMode);
    // With the parent's copy closed, PeekNamedPipe fails once the child's end is gone, which ends
    // the loop below.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        failed.fail("cannot start a child (error %lu)", GetLastError());
        return failed;
    }
    std::string message;
    char buffer[4096];
    DWORD got = 0;
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(settings.timeoutSeconds) * 1000u;
    bool timedOut = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;  // the child closed its end
        if (available > 0) {
            if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
            message.append(buffer, got);
            continue;
        }
        // The 10 ms wait also paces the polling. Bytes may have arrived between the peek and the
        // child's exit, so the pipe is emptied once more.
        if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
            while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
                   ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
                message.append(buffer, got);
            break;
        }
        // The signed difference survives the tick counter's wrap: at tick 0xFFFFFFFF with a
        // deadline of 5 it is -6, so time remains.
        if (static_cast<int32_t>(GetTickCount() - deadline) > 0) {
            TerminateProcess(process.hProcess, 0xDEAD);
            timedOut = true;
            break;
        }
    }
    // TerminateProcess does not wait for the process to end, and the exit code is final only after
    // that.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    const ChildReport report = readChildRecords(message);
    // Comes before the exit code, because a terminated child's 0xDEAD would otherwise read as a
    // crash.
    if (timedOut) return endedEarly("did not finish within " + std::to_string(settings.timeoutSeconds) + " s", report);
    if (!report.finished || code != 0) {
        char reason[48];
        std::snprintf(reason, sizeof reason, "crashed: exit code 0x%08lX", static_cast<unsigned long>(code));
        return endedEarly(reason, report);
    }
    return report.verdict;
}

#endif

}  // namespace vorlix_tool
