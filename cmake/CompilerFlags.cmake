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
