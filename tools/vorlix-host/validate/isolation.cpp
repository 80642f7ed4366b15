#include "isolation.h"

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

uint32_t seedFor(const char* name, uint32_t seed) {
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    return hash ^ seed;
}

Verdict runHere(const Check& check, const vorlix_host::ModuleLibrary& library, uint32_t seed) {
    Verdict verdict;
    CheckContext context{library, seedFor(check.name, seed)};
    try {
        check.run(context, verdict);
    } catch (const std::exception& error) {
        verdict.fail("an exception escaped: %s", error.what());
    } catch (...) {
        verdict.fail("an exception escaped");
    }
    return verdict;
}

Verdict runInChild(const Check& check, const std::string& libraryPath, uint32_t seed) {
    vorlix_host::ModuleLibrary library;
    if (!library.load(libraryPath)) {
        Verdict verdict;
        verdict.fail("%s", library.error().c_str());
        verdict.data = library.lacksEntryPoints() ? kNoEntryPoints : kUnloadable;
        return verdict;
    }
    return runHere(check, library, seed);
}

// "P" or "F", the data, a line feed, then the detail.
std::string encodeVerdict(const Verdict& verdict) {
    return std::string(verdict.passed() ? "P" : "F") + verdict.data + "\n" + verdict.detail();
}

Verdict decodeVerdict(const std::string& text, bool& complete) {
    Verdict verdict;
    const size_t end = text.find('\n');
    complete = !text.empty() && (text[0] == 'P' || text[0] == 'F') && end != std::string::npos;
    if (!complete) return verdict;
    verdict.data = text.substr(1, end - 1);
    if (!verdict.data.empty() && verdict.data.back() == '\r') verdict.data.pop_back();
    const std::string detail = text.substr(end + 1);
    if (text[0] == 'F') verdict.fail("%s", detail.c_str());
    else verdict.setDetail(detail);
    return verdict;
}

#if !defined(_WIN32)

Verdict runIsolated(const Check& check, const IsolationSettings& settings) {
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
        alarm(static_cast<unsigned>(settings.timeoutSeconds));
        const std::string message = encodeVerdict(runInChild(check, settings.libraryPath, settings.seed));
        size_t sent = 0;
        while (sent < message.size()) {
            const ssize_t n = write(channel[1], message.data() + sent, message.size() - sent);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        _exit(0);  // no destructors or exit handlers of the parent's state
    }
    close(channel[1]);
    std::string message;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n <= 0) break;
        message.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGALRM) failed.fail("did not finish within %d s", settings.timeoutSeconds);
        else failed.fail("crashed: signal %d (%s)", signal, strsignal(signal));
        return failed;
    }
    bool complete = false;
    Verdict verdict = decodeVerdict(message, complete);
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed.fail("ended without a verdict (exit status %d)", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return failed;
    }
    return verdict;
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
    SetErrorMode(oldMode);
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
        if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
            while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
                   ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
                message.append(buffer, got);
            break;
        }
        if (static_cast<int32_t>(GetTickCount() - deadline) > 0) {
            TerminateProcess(process.hProcess, 0xDEAD);
            timedOut = true;
            break;
        }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    if (timedOut) {
        failed.fail("did not finish within %d s", settings.timeoutSeconds);
        return failed;
    }
    bool complete = false;
    Verdict verdict = decodeVerdict(message, complete);
    if (!complete || code != 0) {
        failed.fail("crashed: exit code 0x%08lX", static_cast<unsigned long>(code));
        return failed;
    }
    return verdict;
}

#endif

}  // namespace vorlix_tool
