# vorlix_windows_plugin(target EXPORTS name...): the plug-in `target` (a
# MODULE library) as a Windows DLL that a host may load and free any number
# of times, as vorlix.dll is: no C++ runtime, no threads library, no C
# start-up code and no thread-local storage, only KERNEL32 and msvcrt and
# the compiler's helpers (vorlix_runtime_free_dll). It exports what its code
# marks __declspec(dllexport) (its format's entries, named in EXPORTS) and
# nothing else: no symbol is exported for want of a mark, and the module's
# own two entries, which it carries, are built unmarked
# (VORLIX_ENTRY_POINTS_EMBEDDED). Plug-ins call it through
# vorlix_plugin_exports (cmake/PluginExports.cmake).
#
# Its code is built without exceptions and RTTI, and anything the runtime
# pieces do not provide fails to link: a guarded static (__cxa_guard_*), a
# throwing new, atexit for a static destructor, a thread-local variable, and
# what mingw-w64 takes from its own C library rather than msvcrt.dll
# (snprintf, strtod: format_adapter/threshold_text.h writes and reads the
# threshold). Of the mathematical functions that mingw-w64 does not take
# from msvcrt.dll, pow, log, floor and round are there
# (windows_math/dll_math.cpp).
#
# The tests (tests/platform) check each such plug-in's tables: exactly the
# EXPORTS, imports from KERNEL32.dll and msvcrt.dll only, no TlsAlloc or
# FlsAlloc, no TLS directory. Elsewhere than Windows this does nothing.
function(vorlix_windows_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXPORTS")
  if(NOT WIN32)
    return()
  endif()
  if(NOT arg_EXPORTS)
    message(FATAL_ERROR "vorlix_windows_plugin(${target}): name its EXPORTS")
  endif()
  # The loader's notifications, which the runtime pieces' entry hands on:
  # the module library's DllMain (plugin/).
  target_link_libraries(${target} PRIVATE vorlix_dll_main)
  # pow, log, floor and round (windows_math/), before the system's
  # libraries, which give them no definition a DLL without the C runtime
  # can use.
  target_link_libraries(${target} PRIVATE vorlix_lean_cxx vorlix_windows_math)
  vorlix_runtime_free_dll(${target})
  target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
  set_target_properties(${target} PROPERTIES PREFIX "" VORLIX_PLUGIN_EXPORTS "${arg_EXPORTS}")
  set_property(GLOBAL APPEND PROPERTY VORLIX_WINDOWS_PLUGINS ${target})
endfunction()
