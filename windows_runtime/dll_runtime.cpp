// The whole run-time support of the Windows DLL: its entry, and the parts of
// the C++ runtime the library uses, on the C allocator. The DLL links no C++
// runtime, no threads library and no C start-up code: those take a TLS index
// and heap memory when the DLL is loaded and give neither back when it is
// freed, so a host that loads and frees the library over and over would run
// out of both (see cmake/RuntimeFreeDll.cmake).
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <new>

// ---------------------------------------------------------------- entry --
// The linker's list of the library's static initialisers, laid out by its
// default script as -1, the entries, 0. They run last to first, as the
// order of that section requires. A static object with a destructor does not
// link (nothing here provides atexit), so there is nothing to run on detach.
using Initialiser = void (*)();
extern "C" Initialiser __CTOR_LIST__[];

namespace {

void runStaticInitialisers() {
    size_t count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    for (size_t i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The image's entry, under the name the linker gives a DLL's entry: sets up
// the library's statics once, when it is loaded, and hands every
// notification on to DllMain.
extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) runStaticInitialisers();
    return DllMain(instance, reason, reserved);
}

// ------------------------------------------------------------ allocation --
// The library allocates only with new (std::nothrow) and frees with delete;
// it is built without exceptions, so no other form is reached.
namespace std {
const nothrow_t nothrow{};
}

namespace {

// malloc(0) may answer null, which would read as a failed allocation.
void* allocate(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// ------------------------------------------------------- virtual calls --
// Reached only by calling a pure virtual operation of an object under
// construction or destruction: a fault of the library itself.
extern "C" void __cxa_pure_virtual() { std::abort(); }
