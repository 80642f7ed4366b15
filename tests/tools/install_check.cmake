# Installs the build into a fresh prefix and checks what a user gets there:
# the program, finding its library by default, the manual page with every
# command and option, and the bash completion.
# Run with -DBUILD=<build tree> -DPREFIX=<empty folder to install into> and
# the install folders -DBINDIR, -DMANDIR and -DDATADIR.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}" OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

foreach(file ${BINDIR}/vorlix-host ${MANDIR}/man1/vorlix-host.1 ${DATADIR}/bash-completion/completions/vorlix-host)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/${BINDIR}/vorlix-host" info OUTPUT_VARIABLE info RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT info MATCHES "id         qz:Vorlix")
  message(FATAL_ERROR "the installed program does not find the installed library:\n${info}")
endif()

file(READ "${PREFIX}/${MANDIR}/man1/vorlix-host.1" page)
foreach(text ".SH SYNOPSIS" "\\-\\-version" ".SH COMMANDS" ".SS render" ".SS validate" ".SS synth" "--timeout S"
             "--random-blocks SEED")
  string(FIND "${page}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page lacks \"${text}\"")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
