# The module library's code is built without exceptions and RTTI: it throws
# nothing, asks no type at run time, and so needs no C++ runtime support.
# Every class that derives from the framework's classes must be built the
# same way (their vtables then carry no type information), so this goes on
# the framework's users as well.
add_library(vorlix_lean_cxx INTERFACE)
target_compile_options(vorlix_lean_cxx INTERFACE -fno-exceptions -fno-rtti)

# vorlix_runtime_free_dll(target): the Windows DLL `target` links no
# C++ runtime, no threads library and no C start-up code, only the system's
# KERNEL32 and msvcrt and the compiler's helpers (libgcc: arithmetic and
# stack probes). Those libraries take a TLS index (TlsAlloc, never freed)
# and heap memory on every load, and bring a TLS directory; a library that a
# host loads and frees thousands of times must leave nothing behind. The few
# runtime pieces the library needs and its entry, which runs its static
# initialisers and then DllMain, are the object library
# vorlix_windows_runtime (windows_runtime/). No data may be imported: without
# start-up code nothing would fix up the addresses.
function(vorlix_runtime_free_dll target)
  if(NOT WIN32)
    return()
  endif()
  target_link_libraries(${target} PRIVATE vorlix_windows_runtime)
  target_link_options(${target} PRIVATE
    -nostdlib -Wl,--disable-auto-import -Wl,--disable-runtime-pseudo-reloc)
  target_link_libraries(${target} PRIVATE msvcrt kernel32 gcc)
endfunction()
