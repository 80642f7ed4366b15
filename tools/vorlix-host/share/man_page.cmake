# Makes the manual page vorlix-host.1 from the program's own help texts:
# help2man turns "vorlix-host --help" and "--version" into the page, and a
# COMMANDS section gives every command's usage as "vorlix-host help COMMAND"
# prints it. Run with -DTOOL=<program> -DHELP2MAN=<help2man> -DOUT=<page>.
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE overview RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed")
endif()

# The command names: the lines of the "Commands:" list.
string(REGEX MATCH "\nCommands:\n.*\n\n" listing "${overview}")
string(REGEX MATCHALL "\n  [a-z][a-z-]*" names "${listing}")

set(include "[COMMANDS]\n")
foreach(name ${names})
  string(STRIP "${name}" name)
  if(name STREQUAL "help")
    continue()
  endif()
  execute_process(COMMAND ${TOOL} help ${name} OUTPUT_VARIABLE usage RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} help ${name} failed")
  endif()
  # Plain text in roff: backslashes escaped, no line starting a request.
  string(REPLACE "\\" "\\e" usage "${usage}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
  string(APPEND include ".SS ${name}\n.nf\n${usage}.fi\n")
endforeach()

set(include_file "${OUT}.include")
file(WRITE "${include_file}" "${include}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --source=Vorlix
          "--name=load, listen to and check a module library as its host does"
          --include=${include_file} --output=${OUT} ${TOOL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${TOOL}")
endif()
