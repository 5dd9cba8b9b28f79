# The fuzz tree's flags, set before the core is defined: every source the
# targets use is instrumented for coverage and the sanitizers, quickly enough to
# fuzz, with the core's arithmetic unchanged.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QUARVEL_FUZZ needs clang's libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-g -O1 -fsanitize=fuzzer-no-link -fsanitize=address,undefined -fno-sanitize-recover=all)
