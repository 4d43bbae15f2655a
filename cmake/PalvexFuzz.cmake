# PALVEX_FUZZ=ON builds the libFuzzer programs of fuzz/ (Clang only), usually together with
# PALVEX_SANITIZE=address so that one build serves the sanitized tests and the fuzzers.
# The folders whose code the fuzz programs run (the library's layers, the simulated printer
# and fuzz/ itself) get libFuzzer's coverage instrumentation, between
# palvex_fuzz_coverage(ON) and palvex_fuzz_coverage(OFF) around their add_subdirectory;
# the rest of the build (test programs, tool, tasks, ports) is not fuzzed and compiles
# without it. Only the fuzz programs link libFuzzer itself.
option(PALVEX_FUZZ "Build the libFuzzer targets in fuzz/ (Clang)" OFF)
if(PALVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PALVEX_FUZZ needs Clang and its libFuzzer (CC=clang-14 CXX=clang++-14)")
  endif()
endif()

# A folder added while it is ON takes the options with it; OFF restores the options of
# the folder that calls it.
macro(palvex_fuzz_coverage state)
  if(PALVEX_FUZZ AND "${state}")
    get_property(palvex_options_before_coverage DIRECTORY PROPERTY COMPILE_OPTIONS)
    add_compile_options(-fsanitize=fuzzer-no-link
      -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/cmake/fuzz_coverage_ignore.txt)
  elseif(PALVEX_FUZZ)
    set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "${palvex_options_before_coverage}")
  endif()
endmacro()
