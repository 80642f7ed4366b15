// Broken: a shared library that exports neither entry point. Each load adds
// a line to the file VORLIX_LOAD_LOG names, when it is set, so that a test
// can count the processes that ran the library's code.
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
extern "C" __declspec(dllexport) int notAModule() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) int notAModule() { return 0; }
#endif

namespace {

bool noteLoad() {
    const char* log = std::getenv("VORLIX_LOAD_LOG");
    if (log == nullptr) return false;
    std::FILE* file = std::fopen(log, "a");
    if (file == nullptr) return false;
    std::fputs("loaded\n", file);
    std::fclose(file);
    return true;
}

[[maybe_unused]] const bool noted = noteLoad();

}  // namespace
