// The loader's attach and detach notifications: nothing to set up or tear
// down, so every reason succeeds.
#include <windows.h>

// The kernel's results are defined by double-precision steps rounded as
// SSE2 rounds them; x87 arithmetic would keep wider intermediates.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 builds need SSE2 arithmetic: -msse2 -mfpmath=sse"
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
