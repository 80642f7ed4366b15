# Release builds whose bytes depend on the sources alone: not on the folder
# the checkout or the build lives in, nor on the time of the build.
# - -ffile-prefix-map rewrites the paths that debug information and __FILE__
#   carry: the source tree becomes "." and the build tree "build". GCC tries
#   the last map first, so the build tree (often inside the source tree) is
#   named last.
# - PE files carry a link time stamp; --no-insert-timestamp leaves it 0.
#   ELF shared objects carry none, and their build id hashes the contents.
# - Archive times come from SOURCE_DATE_EPOCH, which ./dev release sets to
#   the commit's time; GCC also takes __DATE__ and __TIME__ from it.
option(VORLIX_REPRODUCIBLE "Output independent of build paths and time (release presets)" OFF)

if(VORLIX_REPRODUCIBLE)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()
