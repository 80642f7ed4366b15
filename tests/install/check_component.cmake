# Installs one component of the build into a fresh prefix and checks that it
# installs exactly its own files.
#   -DBUILD=<build folder> -DPREFIX=<scratch prefix> -DCOMPONENT=<name>
#   -DFILES=<the files it installs, relative to the prefix, split by "|">
#   -DLV2LS=<lv2ls>: also check that lv2ls with LV2_PATH=PREFIX/lib/lv2
#   lists the three plug-ins
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component ${COMPONENT} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install --component ${COMPONENT} failed")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
string(REPLACE "|" ";" FILES "${FILES}")
list(SORT FILES)
if(NOT installed STREQUAL FILES)
  message(FATAL_ERROR "component ${COMPONENT} installed\n  ${installed}\nnot\n  ${FILES}")
endif()
if(LV2LS)
  set(ENV{LV2_PATH} ${PREFIX}/lib/lv2)
  execute_process(COMMAND ${LV2LS} OUTPUT_VARIABLE listed)
  foreach(uri vorlix vorlix-stereo vorlix-cv)
    if(NOT listed MATCHES "https://vorlix.example/lv2/${uri}\n")
      message(FATAL_ERROR "lv2ls with LV2_PATH=${PREFIX}/lib/lv2 does not list ${uri}:\n${listed}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${PREFIX})
