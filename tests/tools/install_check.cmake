# Installs the build into a fresh prefix and checks what a user gets there:
# the program, finding its library by default and saying where it looks,
# the manual page with every command and option and within 80 columns, and
# the bash completion.
# Run with -DBUILD=<build tree> -DPREFIX=<empty folder to install into>, the
# install folders -DBINDIR, -DMANDIR and -DDATADIR, and -DGROFF=<groff>.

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

execute_process(COMMAND "${PREFIX}/${BINDIR}/vorlix-host" help info OUTPUT_VARIABLE usage)
string(REGEX REPLACE "\n +" " " usage "${usage}")
if(NOT usage MATCHES "--lib PATH +the module library to load \\(default: vorlix[.]so in this program's folder, else in [.][.]/plugin/ as built, else in [.][.]/[^ ]+/vorlix/ as installed\\)")
  message(FATAL_ERROR "the installed program's --lib help does not say where it looks:\n${usage}")
endif()

file(READ "${PREFIX}/${MANDIR}/man1/vorlix-host.1" page)
foreach(text ".SH SYNOPSIS" "\\-\\-version" ".SH COMMANDS" ".SS render" ".SS validate" ".SS synth" "--timeout S"
             "--random-blocks SEED")
  string(FIND "${page}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page lacks \"${text}\"")
  endif()
endforeach()

# As man shows it in a terminal of 80 columns.
if(NOT GROFF)
  message(FATAL_ERROR "groff (Debian groff-base) is needed to lay out the manual page")
endif()
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=80n -rLT=80n "${PREFIX}/${MANDIR}/man1/vorlix-host.1"
                OUTPUT_VARIABLE shown RESULT_VARIABLE status)
# One character for each that CMake's lists treat apart.
string(REGEX REPLACE "[][;]" "_" shown "${shown}")
string(REPLACE "\n" ";" shown_lines "${shown}")
set(wide "")
foreach(line IN LISTS shown_lines)
  string(LENGTH "${line}" length)
  if(length GREATER 80)
    string(APPEND wide "${line}\n")
  endif()
endforeach()
if(NOT status EQUAL 0 OR NOT wide STREQUAL "")
  message(FATAL_ERROR "the manual page runs past 80 columns:\n${wide}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
