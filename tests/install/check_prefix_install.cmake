# What installing everything (no component named) gives under a prefix, as
# the README's table says: the program, the library and the plug-ins in
# PREFIX's bin, lib and share alone (the one-user component, which installs
# into .lv2, .clap and .vst3, only when named); and the CLAP file's place
# said where hosts do not search it. With the prefix /usr (through DESTDIR)
# every plug-in lands where hosts find it, and nothing is said.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -DARCH=<processor> -DCLAP=ON|OFF
#         -P check_prefix_install.cmake
file(REMOVE_RECURSE ${WORK})
set(arch_contents vorlix.vst3/Contents/${ARCH}-linux)

function(install_into prefix destdir where)
  set(ENV{DESTDIR} "${destdir}")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                  OUTPUT_VARIABLE said RESULT_VARIABLE status)
  unset(ENV{DESTDIR})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} failed:\n${said}")
  endif()
  file(GLOB top RELATIVE ${where} ${where}/*  ${where}/.*)
  list(SORT top)
  if(NOT top STREQUAL "bin;lib;share")
    message(FATAL_ERROR "cmake --install --prefix ${prefix} made [${top}] in the prefix, not [bin;lib;share]")
  endif()
  foreach(file lib/lv2/vorlix.lv2/manifest.ttl lib/vst3/${arch_contents}/vorlix.so)
    if(NOT EXISTS ${where}/${file})
      message(FATAL_ERROR "cmake --install --prefix ${prefix} installed no ${file}")
    endif()
  endforeach()
  if(CLAP AND NOT EXISTS ${where}/lib/clap/vorlix.clap)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} installed no lib/clap/vorlix.clap")
  endif()
  set(said "${said}" PARENT_SCOPE)
endfunction()

set(note "CLAP hosts search ~/.clap, /usr/lib/clap and CLAP_PATH, not")
install_into(${WORK}/prefix "" ${WORK}/prefix)
if(CLAP AND NOT said MATCHES "${note} ${WORK}/prefix/lib/clap: set CLAP_PATH=${WORK}/prefix/lib/clap")
  message(FATAL_ERROR "installing into ${WORK}/prefix does not say where the CLAP file is not found:\n${said}")
endif()
install_into(/usr ${WORK}/destdir ${WORK}/destdir/usr)
if(said MATCHES "CLAP hosts search")
  message(FATAL_ERROR "installing into /usr says the CLAP file is not found there:\n${said}")
endif()
file(REMOVE_RECURSE ${WORK})
