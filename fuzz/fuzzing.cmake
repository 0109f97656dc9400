# Compiler settings of a tree that builds the fuzz targets (the sanitizer tree, with clang): every
# library under src/, and every other library a fuzz target names, is built with the coverage the
# fuzzer steers by, beside the address and undefined-behaviour checks the top level adds, so that a
# hostile input shows up as a crash at its cause. Only the fuzz targets link libFuzzer itself
# (-fsanitize=fuzzer); the tests and programs of the same tree link the sanitizers alone and run as
# usual, and their own code (tests, tools, the stand-in server) is not slowed by the coverage.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang; scripts/build sanitize configures its tree with it")
endif()
set(VELLUMCAST_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
