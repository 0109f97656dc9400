# Compiler settings of the fuzz build tree: every library is built with the coverage the fuzzer
# steers by and with the address and undefined-behaviour checks, so that a hostile input shows up
# as a crash at its cause.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang; scripts/fuzz-smoke configures a tree with it")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined -g)
add_link_options(-fsanitize=address,undefined)

# The standard library offers std::expected only to compilers that announce the full C++20
# concepts; clang 16 implements everything <expected> uses but announces an older version.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <expected>
int main() { std::expected<int, int> e{1}; return *e - 1; }" VELLUMCAST_HAS_EXPECTED)
if(NOT VELLUMCAST_HAS_EXPECTED)
    add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L)
endif()
