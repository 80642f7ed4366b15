# Cross build for 64-bit x86 Windows (x64), the platform of the Windows
# plug-ins: mingw-w64 with the posix thread model. Test programs run under
# 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORLIX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-toolchain.cmake)

# The static runtime for the test programs is in cmake/CompilerFlags.cmake.

# Test programs are started through Wine; Debian's wine64 package puts the
# 64-bit loader beside the 32-bit one.
find_program(VORLIX_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT VORLIX_WINE64)
  find_program(VORLIX_WINE64 NAMES wine64 wine)
endif()
if(VORLIX_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLIX_WINE64})
endif()
