# The objects of the per-target bodies define, for the linker, no code but
# their entries: an inline function or template instance the linker could share
# (a weak or COMDAT symbol) would let one target's instructions serve
# callers built for another.
#   -DNM=... -DOBJECTS=a.o;b.o -DALLOWED=name;name (demangled, without
#   arguments)
foreach(object ${OBJECTS})
  execute_process(COMMAND ${NM} -g --defined-only -C ${object}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(found 0)
  foreach(line ${lines})
    # Code only (T, W, i): data such as the sanitizer builds' weak
    # DW.ref.__gxx_personality_v0 carries no instructions.
    if(NOT line MATCHES "^[0-9a-fA-F]+ [TWi] (.+)$")
      continue()
    endif()
    set(symbol "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "\\([^()]*\\)( const)?$" "" name "${symbol}")
    list(FIND ALLOWED "${name}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${object} defines ${symbol}, which other files could share")
    endif()
    math(EXPR found "${found} + 1")
  endforeach()
  if(found EQUAL 0)
    message(FATAL_ERROR "${object} defines no body entry")
  endif()
endforeach()
message(STATUS "per-target objects define only their entries")
