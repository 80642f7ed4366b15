# Configured for the prefix /usr, as a distribution's package is, the
# plug-ins still install into lib/lv2, lib/clap and lib/vst3: hosts search
# those folders, never the multiarch library folder (lib/x86_64-linux-gnu)
# that GNUInstallDirs picks under /usr.
#   cmake -DSOURCE=<source> -DWORK=<scratch folder> -P check_usr_prefix.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DCMAKE_INSTALL_PREFIX=/usr
          -DVORLIX_BUILD_TESTS=OFF -DVORLIX_BUILD_TOOLS=OFF
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring ${SOURCE} for /usr failed (${rc})")
endif()
foreach(format lv2 clap vst3)
  set(script ${WORK}/${format}-build/cmake_install.cmake)
  if(NOT EXISTS ${script})
    continue()  # a format this machine cannot build
  endif()
  file(STRINGS ${script} destinations REGEX "DESTINATION")
  if(NOT destinations MATCHES "CMAKE_INSTALL_PREFIX}/lib/${format}[/\"]")
    message(FATAL_ERROR "the ${format} component does not install into PREFIX/lib/${format}:\n${destinations}")
  endif()
endforeach()
