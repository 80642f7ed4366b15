# vorlix_plugin_exports(target EXPORTS name...): the plug-in `target` (a
# MODULE library) exports its format's entries, named in EXPORTS, and
# nothing else. The module's own two entry points, which every plug-in
# carries, stay local, so that no host mistakes a plug-in for the module
# library. On Windows the plug-in is linked by vorlix_windows_plugin
# (cmake/WindowsPlugin.cmake); elsewhere a version script written here names
# the entries, the static libraries' symbols stay local, and no symbol may
# stay undefined.
function(vorlix_plugin_exports target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXPORTS")
  if(NOT arg_EXPORTS)
    message(FATAL_ERROR "vorlix_plugin_exports(${target}): name its EXPORTS")
  endif()
  if(WIN32)
    vorlix_windows_plugin(${target} EXPORTS ${arg_EXPORTS})
    return()
  endif()
  list(JOIN arg_EXPORTS "; " global)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-exports.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global: ${global};\n  local: *;\n};\n")
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${script} -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()
