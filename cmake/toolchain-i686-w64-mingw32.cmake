# Cross build for the real target: 32-bit x86 Windows, mingw-w64 with the
# posix thread model. Test programs run under Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VORLIX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-toolchain.cmake)

# The target's code generation and link rules (SSE2 arithmetic, 4-byte
# stack alignment on entry, static runtime) are in cmake/CompilerFlags.cmake,
# so that flags given on the command line cannot drop them.

# Test programs are started through Wine.
find_program(VORLIX_WINE wine)
if(VORLIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLIX_WINE})
endif()
