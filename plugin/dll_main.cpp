// The loader's attach and detach notifications: nothing to set up or tear
// down, so every reason succeeds.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
