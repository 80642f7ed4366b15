# Warnings for every target of ours, and the floating-point rules the kernel
# relies on: no contraction of a multiply and an add into one fused step,
# which would round differently from the separate double-precision steps.
add_library(vorlix_flags INTERFACE)
target_compile_options(vorlix_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wold-style-cast -Wnon-virtual-dtor
  -ffp-contract=off)
if(VORLIX_WERROR)
  target_compile_options(vorlix_flags INTERFACE -Werror)
endif()

# The real target, 32-bit x86 Windows, for every target of the build:
# - SSE2 arithmetic instead of the x87 default, whose 80-bit intermediates
#   would round the kernel's double steps differently;
# - no code assumes more than the 4-byte stack alignment that 32-bit Windows
#   promises on entry, nor keeps more for the calls it makes: a function
#   that needs more (an aligned vector spill) realigns its own frame, and
#   no other function pays for a realignment.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options(-msse2 -mfpmath=sse -mincoming-stack-boundary=2 -mpreferred-stack-boundary=2)
endif()
# On both Windows targets the C++ runtime is linked in, so the test programs
# import only the system's own DLLs (the libraries link no runtime at all,
# cmake/RuntimeFreeDll.cmake). x64 needs none of the above: SSE2 arithmetic
# and a 16-byte aligned stack are its calling convention.
if(WIN32)
  add_link_options(-static)
endif()
