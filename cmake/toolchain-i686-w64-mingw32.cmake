# Cross build for the real target: 32-bit x86 Windows, mingw-w64 with the
# posix thread model. Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VORLIX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLIX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic instead of the x87 default: x87 keeps intermediates in
# 80-bit registers and would round the kernel's double steps differently.
# 32-bit Windows promises only a 4-byte aligned stack on entry, so no code
# may assume more; functions that need more realign their own frame.
set(VORLIX_TARGET_FLAGS "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${VORLIX_TARGET_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VORLIX_TARGET_FLAGS}")

# Everything linked statically, so that the DLL and the test programs need
# no runtime DLLs beyond the system's own.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs are started through Wine.
find_program(VORLIX_WINE wine)
if(VORLIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLIX_WINE})
endif()
