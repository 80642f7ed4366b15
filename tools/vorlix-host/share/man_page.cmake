# Makes the manual page vorlix-host.1 from the program's own help texts:
# help2man turns "vorlix-host --help" and "--version" into the page, and a
# COMMANDS section gives every command's usage as "vorlix-host help COMMAND"
# prints it, in roff that man fills to the reader's width: each option a
# tagged paragraph, the text around them paragraphs.
# Run with -DTOOL=<program> -DHELP2MAN=<help2man> -DOUT=<page>.
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE overview RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed")
endif()

# The command names: the lines of the "Commands:" list.
string(REGEX MATCH "\nCommands:\n.*\n\n" listing "${overview}")
string(REGEX MATCHALL "\n  [a-z][a-z-]*" names "${listing}")

# One line of plain text in roff: none that starts a request.
function(roff_text line out)
  if(line MATCHES "^[.']")
    set(line "\\&${line}")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# A command's usage as roff. Its lines: "Usage: ...", paragraphs, and after
# "Options:" each option ("  --name VALUE"), its help beside it or on the
# lines below, indented by 24.
function(roff_of_usage usage out)
  string(REPLACE "\\" "\\e" usage "${usage}")
  # Kept out of CMake's list splitting while the text is a list of lines.
  string(REPLACE ";" "@semicolon@" usage "${usage}")
  string(REPLACE "[" "@open@" usage "${usage}")
  string(REPLACE "]" "@close@" usage "${usage}")
  string(REPLACE "\n" ";" lines "${usage}")
  set(roff "")
  set(gap FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Usage: ")
      string(APPEND roff ".nf\n${line}\n.fi\n")
    elseif(line STREQUAL "")
      set(gap TRUE)
    elseif(line MATCHES "^  (--[^ ]*( [^ ]+)?)(  +(.*))?$")
      set(help "${CMAKE_MATCH_4}")
      string(APPEND roff ".TP\n${CMAKE_MATCH_1}\n")
      if(NOT help STREQUAL "")
        roff_text("${help}" help)
        string(APPEND roff "${help}\n")
      endif()
      set(gap FALSE)
    elseif(line MATCHES "^                        (.*)$")
      roff_text("${CMAKE_MATCH_1}" text)
      string(APPEND roff "${text}\n")
    else()
      if(gap)
        string(APPEND roff ".PP\n")
        set(gap FALSE)
      endif()
      roff_text("${line}" text)
      string(APPEND roff "${text}\n")
    endif()
  endforeach()
  string(REPLACE "@semicolon@" ";" roff "${roff}")
  string(REPLACE "@open@" "[" roff "${roff}")
  string(REPLACE "@close@" "]" roff "${roff}")
  set(${out} "${roff}" PARENT_SCOPE)
endfunction()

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
  roff_of_usage("${usage}" roff)
  string(APPEND include ".SS ${name}\n${roff}")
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
