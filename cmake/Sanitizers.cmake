# Sanitizer builds. VORLIX_SANITIZE names the -fsanitize= checks (for example
# "address,undefined"); they go on every target of the tree, GoogleTest and
# the host included, so that the library, which the tests load at run time,
# is checked as closely as the code that drives it. Every report is fatal.
set(VORLIX_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= checks for every target; empty for none")

if(VORLIX_SANITIZE)
  add_compile_options(-fsanitize=${VORLIX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Bounds checks in the standard containers the host and the tests use.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's instrumentation makes this flow warning report false positives
    # in standard headers (std::regex); the native build keeps it.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=${VORLIX_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND VORLIX_SANITIZE MATCHES "undefined")
    # The library and the host meet at a C boundary and each declares the
    # entries with its own record types, as two separately built programs do;
    # clang's function-type check would call every such call a mismatch.
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
