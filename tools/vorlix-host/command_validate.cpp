// vorlix-host validate: a conformance run of a module library of this
// interface, as a strict host would make it. One line per check, then
// "N passed, M failed"; --json for machines.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "library_path.h"
#include "validate/check.h"
#include "validate/isolation.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace vorlix_tool {

namespace {

struct Result {
    std::string name;
    Verdict verdict;
    bool run = true;  // false: not run, as the library hung while loading
};

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') out += std::string("\\") + c;
        else if (c == '\n') out += "\\n";
        else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else out += c;
    }
    return out + "\"";
}

// --only NAME,NAME: the named checks, and every check whose name begins
// with a given prefix followed by a dot.
bool selected(const std::string& only, const std::string& name) {
    if (only.empty()) return true;
    size_t start = 0;
    while (start <= only.size()) {
        const size_t comma = only.find(',', start);
        const std::string wanted = only.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!wanted.empty() && (name == wanted || name.compare(0, wanted.size() + 1, wanted + ".") == 0)) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

// The closing line, or with `json` the whole report as one object; `error`,
// when set, is why no check could run.
void printResults(const std::vector<Result>& results, bool json, const std::string& path, const std::string& module,
                  uint32_t seed, const std::string& error = "") {
    int passed = 0;
    int notRun = 0;
    for (const Result& r : results) {
        passed += r.run && r.verdict.passed();
        notRun += !r.run;
    }
    const int failed = static_cast<int>(results.size()) - passed - notRun;
    if (json) {
        std::printf("{\"library\": %s, \"module\": %s, \"seed\": %u, %s\"checks\": [", jsonText(path).c_str(),
                    jsonText(module).c_str(), seed, error.empty() ? "" : ("\"error\": " + jsonText(error) + ", ").c_str());
        for (size_t k = 0; k < results.size(); ++k)
            std::printf("%s\n  {\"name\": %s, \"passed\": %s, %s\"detail\": %s}", k ? "," : "",
                        jsonText(results[k].name).c_str(),
                        results[k].run && results[k].verdict.passed() ? "true" : "false",
                        results[k].run ? "" : "\"run\": false, ", jsonText(results[k].verdict.detail()).c_str());
        std::printf("],\n \"passed\": %d, \"failed\": %d%s}\n", passed, failed,
                    notRun > 0 ? (", \"not_run\": " + std::to_string(notRun)).c_str() : "");
    } else if (notRun > 0) {
        std::printf("%d passed, %d failed, %d not run\n", passed, failed, notRun);
    } else {
        std::printf("%d passed, %d failed\n", passed, failed);
    }
}

// A run that cannot begin: the one line on standard error, and for --json
// also a report that says why on standard output, so that a script reading
// it always gets one document.
int cannotRun(const std::string& error, bool json, const IsolationSettings& settings, const std::string& module = "") {
    if (!json) throw ToolError(error);
    std::fprintf(stderr, "vorlix-host validate: %s\n", error.c_str());
    printResults({}, json, settings.libraryPath, module, settings.seed, error);
    return 1;
}

void printLine(const Result& r) {
    const std::string detail = r.verdict.detail();
    std::printf("%s  %s%s%s\n", !r.run ? "SKIP" : r.verdict.passed() ? "PASS" : "FAIL", r.name.c_str(),
                detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
}

// A check that is not run, with why.
Result notRun(const char* name, const std::string& why) {
    Result result{name, Verdict(), false};
    result.verdict.setDetail("not run: " + why);
    return result;
}

}  // namespace

// Every check, generic and the module's own, with its description; the
// library is not loaded.
int listChecks(bool json) {
    const std::vector<Check> checks = allChecks();
    if (json) {
        std::printf("{\"checks\": [");
        for (size_t k = 0; k < checks.size(); ++k)
            std::printf("%s\n  {\"name\": %s, \"description\": %s}", k ? "," : "", jsonText(checks[k].name).c_str(),
                        jsonText(checks[k].description != nullptr ? checks[k].description : "").c_str());
        std::printf("]}\n");
        return 0;
    }
    size_t width = 0;
    for (const Check& check : checks) width = std::max(width, std::strlen(check.name));
    for (const Check& check : checks)
        std::printf("%-*s  %s\n", static_cast<int>(width), check.name,
                    check.description != nullptr ? check.description : "(no description)");
    return 0;
}

int runValidate(const Options& options) {
    if (!options.positional().empty()) throw UsageError("validate takes no arguments");
    const bool json = options.has("json");
    if (options.has("list")) return listChecks(json);
    const auto clockSeed = static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    IsolationSettings settings;
    settings.seed = options.seed("seed", clockSeed);
    settings.timeoutSeconds = static_cast<int>(options.integer("timeout", 120, 1, 86400));
    settings.libraryPath = libraryPath(options);
    // --only may be given more than once; the checks of every one run.
    std::string only;
    for (const std::string& names : options.all("only")) only += (only.empty() ? "" : ",") + names;

    // A name that no check has is a mistake on the command line, found
    // before anything is loaded.
    const std::vector<Check> every = allChecks();
    if (!only.empty() && std::none_of(every.begin(), every.end(), [&](const Check& c) { return selected(only, c.name); }))
        throw UsageError("--only " + only + " selects no check");

    // A first child loads the library and reads its id; the validator itself
    // never runs any of the library's code.
    std::vector<Result> results;
    const Verdict probe = runIsolated({"identify", "", identifyModule}, settings);
    if (probe.data == kUnloadable) return cannotRun("cannot load module library: " + probe.detail(), json, settings);
    const size_t marker = std::strlen(kNoEntryPoints);
    if (probe.data.compare(0, marker, kNoEntryPoints) == 0) {
        // The file loads but is no module library. The exports check reads
        // only the file the loader opened, without loading it, so it runs
        // here and says what is missing.
        const std::string file = probe.data.size() > marker + 1 ? probe.data.substr(marker + 1) : settings.libraryPath;
        Result result{"exports", Verdict()};
        checkExportTable(file, result.verdict);
        if (result.verdict.passed()) result.verdict.fail("%s", probe.detail().c_str());
        if (file != settings.libraryPath)
            result.verdict.setDetail(result.verdict.detail() + "; the file is " + file +
                                     ", which the system's loader found for " + settings.libraryPath);
        results.push_back(result);
        if (!json) {
            std::printf("validating %s (not a module library, seed %u)\n", file.c_str(), settings.seed);
            std::printf("FAIL  exports: %s\n", result.verdict.detail().c_str());
        }
        printResults(results, json, settings.libraryPath, "", settings.seed);
        return 1;
    }
    // A library that hangs while loading would hang every check the same
    // way, each for the whole timeout: none is run.
    const bool hungLoading = probe.data == kHungWhileLoading;
    // A probe that crashed leaves the module unnamed: the generic checks then
    // show where it crashes.
    const std::string module = hungLoading ? "" : probe.data;
    const std::vector<Check> checks = checksFor(module);
    const std::string label = hungLoading ? "module unknown: the library did not finish loading within " +
                                                std::to_string(settings.timeoutSeconds) + " s"
                              : module.empty() ? "module unknown"
                                               : "module \"" + module + "\"";
    if (!json) std::printf("validating %s (%s, seed %u)\n", settings.libraryPath.c_str(), label.c_str(), settings.seed);
    const std::string hangReason =
        "the library did not finish loading within " + std::to_string(settings.timeoutSeconds) + " s";
    bool hung = hungLoading;
    for (const Check& check : checks) {
        if (!selected(only, check.name)) continue;
        if (hung) {
            results.push_back(notRun(check.name, hangReason));
        } else {
            results.push_back({check.name, runIsolated(check, settings)});
            hung = results.back().verdict.data == kHungWhileLoading;
        }
        if (!json) printLine(results.back());
    }
    // Names of checks that this library's module has none of (a module's own
    // checks for another module).
    if (results.empty())
        return cannotRun("--only " + only + " selects no check of " + label, json, settings, module);
    printResults(results, json, settings.libraryPath, module, settings.seed);
    for (const Result& r : results)
        if (!r.run || !r.verdict.passed()) return 1;
    return 0;
}

#if defined(_WIN32)
namespace {
// A crash inside the library ends the child with the exception's code, which
// the parent reports; no debugger or dialog is started for it.
LONG WINAPI endOnCrash(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace
#endif

// The child side on hosts without fork: one check, its verdict on stdout.
int runValidateChild(const Options& options) {
#if defined(_WIN32)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(endOnCrash);
    // The records go out on a copy of standard output; what the library
    // prints goes to standard error instead, never into the records.
    std::fflush(stdout);
    const int records = _dup(_fileno(stdout));
    _setmode(records, _O_BINARY);
    _dup2(_fileno(stderr), _fileno(stdout));
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
#else
    const int records = -1;
#endif
    const std::string path = libraryPath(options);
    const uint32_t seed = options.seed("seed", 0);
    const std::string name = options.text("check");
    std::vector<Check> checks = allChecks();
    checks.push_back({"identify", "", identifyModule});
    for (const Check& check : checks) {
        if (name != check.name) continue;
        runInChild(check, path, seed, [records](const std::string& bytes) {
#if defined(_WIN32)
            size_t sent = 0;
            while (sent < bytes.size()) {
                const int n = _write(records, bytes.data() + sent, static_cast<unsigned>(bytes.size() - sent));
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
#else
            (void)records;
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            std::fflush(stdout);
#endif
        });
        return 0;
    }
    throw UsageError("no check named " + name);
}

}  // namespace vorlix_tool
