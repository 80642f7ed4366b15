// A library that blocks, for the lock check to find: a guarded static, a
// mutex and, on Windows, a critical section taken through the system's
// import. If the check stops finding these, it has stopped seeing calls.
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#define LOCK_FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define LOCK_FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Named as the library's own code is, since the check starts there too.
namespace vorlix {

std::mutex fixtureMutex;
int fixtureCount = 0;

int firstValue(int x) {
    static const int first = x;  // initialised under a guard
    std::lock_guard<std::mutex> hold(fixtureMutex);
    return first + fixtureCount++;
}

#if defined(_WIN32)
CRITICAL_SECTION fixtureSection;

void enterSection() {
    EnterCriticalSection(&fixtureSection);
    LeaveCriticalSection(&fixtureSection);
}
#endif

}  // namespace vorlix

LOCK_FIXTURE_EXPORT int lockFixtureEntry(int x) {
#if defined(_WIN32)
    vorlix::enterSection();
#endif
    return vorlix::firstValue(x);
}
