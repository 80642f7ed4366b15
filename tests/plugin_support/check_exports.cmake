# Fails unless a plug-in's shared object, of any format, exports exactly its
# format's entries (EXPORTS, several split by commas, in the order nm lists
# them), needs only the C and C++ runtimes, and carries no run path.
#   cmake -DNM=... -DREADELF=... -DOBJECT=... -DEXPORTS=clap_entry -P check_exports.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED EXPORTS)
  message(FATAL_ERROR "check_exports.cmake: name the EXPORTS")
endif()
string(REPLACE "," ";" EXPORTS "${EXPORTS}")

execute_process(COMMAND ${NM} -D --defined-only ${OBJECT} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${OBJECT}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${symbols}")
string(REPLACE "\n" "" names "${names}")
if(NOT names STREQUAL EXPORTS)
  message(FATAL_ERROR "exports [${names}], expected exactly [${EXPORTS}]")
endif()

execute_process(COMMAND ${READELF} -d ${OBJECT} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  if(NOT entry MATCHES "\\[(libstdc\\+\\+|libm|libgcc_s|libc)\\.so\\.[0-9]+\\]")
    message(FATAL_ERROR "needs ${entry}, beyond the C and C++ runtimes")
  endif()
endforeach()
if(dynamic MATCHES "(RPATH|RUNPATH)")
  message(FATAL_ERROR "carries a run path:\n${dynamic}")
endif()
message(STATUS "${OBJECT}: exports [${names}], ${needed}")
