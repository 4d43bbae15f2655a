# PALVEX_FUZZ=ON builds the libFuzzer programs of fuzz/ (Clang only), usually together with
# PALVEX_SANITIZE=address so that one build serves the sanitized tests and the fuzzers.
# Every target of the build gets libFuzzer's coverage instrumentation; only the fuzz
# programs link libFuzzer itself.
option(PALVEX_FUZZ "Build the libFuzzer targets in fuzz/ (Clang)" OFF)
if(PALVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PALVEX_FUZZ needs Clang and its libFuzzer (CC=clang-14 CXX=clang++-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/cmake/fuzz_coverage_ignore.txt)
endif()
