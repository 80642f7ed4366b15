# Ardour's VST3 scanner, a judge we did not write, on the bundle: it must
# list both classes with their ids, vendor, category, version and buses. The
# scanner exits 0 even for a bundle it cannot use, so its words are read.
#   cmake -DSCANNER=<ardour-vst3-scanner> -DBUNDLE=<vorlix.vst3> -DHOME=<scratch>
#         -DVERSION=<project version> -P ardour_scan.cmake
file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${HOME})
get_filename_component(library_dir ${SCANNER} DIRECTORY)
set(ENV{HOME} ${HOME})
set(ENV{XDG_CACHE_HOME} ${HOME}/.cache)
set(ENV{XDG_CONFIG_HOME} ${HOME}/.config)
set(ENV{LD_LIBRARY_PATH} ${library_dir})
execute_process(COMMAND ${SCANNER} -v -f ${BUNDLE} WORKING_DIRECTORY ${library_dir}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(said "${out}${err}")
if(NOT rc EQUAL 0 OR said MATCHES "\\[(ERROR|Error)\\]")
  message(FATAL_ERROR "the scanner failed (${rc}):\n${said}")
endif()
set(expected
  "Class count: 2"
  "<VST3Info uid=\"C1F6C23A83B9E542D6D5ECCD61B3921A\" name=\"qz:Vorlix\" vendor=\"The Vorlix authors\" category=\"Fx\\|Distortion\" version=\"${VERSION}\"[^>]* n_inputs=\"1\" n_outputs=\"1\" n_aux_inputs=\"0\" n_aux_outputs=\"0\" n_midi_inputs=\"0\" n_midi_outputs=\"0\">"
  "<VST3Info uid=\"0E86FC18124EDB33C987FA2AF2B570F1\" name=\"qz:Vorlix Stereo\" vendor=\"The Vorlix authors\" category=\"Fx\\|Distortion\" version=\"${VERSION}\"[^>]* n_inputs=\"2\" n_outputs=\"2\" n_aux_inputs=\"0\" n_aux_outputs=\"0\" n_midi_inputs=\"0\" n_midi_outputs=\"0\">"
  "Saved VST3 plugin cache")
foreach(line IN LISTS expected)
  if(NOT said MATCHES "${line}")
    message(FATAL_ERROR "the scanner did not say\n  ${line}\nbut:\n${said}")
  endif()
endforeach()
file(REMOVE_RECURSE ${HOME})
message(STATUS "${said}")
