# Installs one component of the build (or, without COMPONENT, everything a
# plain cmake --install installs) into a fresh prefix and checks that it
# installs exactly its own files.
#   -DBUILD=<build folder> -DPREFIX=<scratch prefix> [-DCOMPONENT=<name>]
#   -DFILES=<the files it installs, relative to the prefix, split by "|">
#     (not checked when not given)
#   -DLV2LS=<lv2ls> -DLV2_PLUGINS=<names split by "|">: also check that lv2ls
#   with LV2_PATH=PREFIX/lib/lv2 lists exactly those plug-ins (the names
#   after https://vorlix.example/lv2/)
file(REMOVE_RECURSE ${PREFIX})
set(component "")
if(COMPONENT)
  set(component --component ${COMPONENT})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} ${component} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${component} failed")
endif()
if(DEFINED FILES)
  file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
  list(SORT installed)
  string(REPLACE "|" ";" FILES "${FILES}")
  list(SORT FILES)
  if(NOT installed STREQUAL FILES)
    message(FATAL_ERROR "component ${COMPONENT} installed\n  ${installed}\nnot\n  ${FILES}")
  endif()
endif()
if(LV2LS)
  set(ENV{LV2_PATH} ${PREFIX}/lib/lv2)
  execute_process(COMMAND ${LV2LS} OUTPUT_VARIABLE listed)
  string(REPLACE "|" ";" LV2_PLUGINS "${LV2_PLUGINS}")
  set(expected "")
  foreach(name ${LV2_PLUGINS})
    string(APPEND expected "https://vorlix.example/lv2/${name}\n")
  endforeach()
  if(NOT listed STREQUAL expected)
    message(FATAL_ERROR "lv2ls with LV2_PATH=${PREFIX}/lib/lv2 lists\n${listed}not\n${expected}")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
