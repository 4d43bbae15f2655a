# Sanitizer builds: PALVEX_SANITIZE=address (AddressSanitizer with UndefinedBehaviorSanitizer)
# or thread (ThreadSanitizer); empty or OFF for none. Every target of the build is
# instrumented, the shared library included.

set(PALVEX_SANITIZE "" CACHE STRING
    "Sanitizer build: address (ASan and UBSan) or thread (TSan); empty for none")
set_property(CACHE PALVEX_SANITIZE PROPERTY STRINGS "" address thread)

# Earlier builds took a boolean for the address build.
if(PALVEX_SANITIZE MATCHES "^(ON|On|on|TRUE|True|true|YES|Yes|yes|Y|y|1)$")
  message(STATUS "PALVEX_SANITIZE=${PALVEX_SANITIZE} is read as address")
  set(PALVEX_SANITIZE address CACHE STRING "" FORCE)
elseif(NOT PALVEX_SANITIZE)
  set(PALVEX_SANITIZE "")
endif()

if(PALVEX_SANITIZE STREQUAL "address")
  # The vptr check reads type information in front of a virtual table; a host's port
  # object is a table built by a foreign compiler (or by hand in C) that has none.
  set(palvex_sanitizers -fsanitize=address,undefined -fno-sanitize=vptr)
  add_compile_options(${palvex_sanitizers} -fno-sanitize-recover=all)
elseif(PALVEX_SANITIZE STREQUAL "thread")
  set(palvex_sanitizers -fsanitize=thread)
  add_compile_options(${palvex_sanitizers})
elseif(PALVEX_SANITIZE)
  message(FATAL_ERROR "PALVEX_SANITIZE must be address, thread or empty, not '${PALVEX_SANITIZE}'")
endif()

if(PALVEX_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "PALVEX_SANITIZE is for native Linux builds")
  endif()
  add_compile_options(-fno-omit-frame-pointer)
  add_link_options(${palvex_sanitizers})
  if(CMAKE_C_COMPILER_ID MATCHES "Clang")
    # Clang's C driver leaves out the C++ part of the sanitizer runtime, which a C program
    # needs once it loads our C++ libraries.
    add_link_options("$<$<LINK_LANGUAGE:C>:-fsanitize-link-c++-runtime;-lstdc++>")
  endif()
endif()

# Links `target` (a shared library) so that every symbol it uses is resolved. GCC links its
# sanitizer runtimes as shared libraries, so -Wl,--no-undefined holds in every build. Clang
# links its runtimes into the executable only (its shared TSan runtime of version 14 crashes
# before main), so a Clang-sanitized library leaves the runtime's symbols to the program that
# loads it; a check after the link then allows exactly those and nothing else unresolved.
function(palvex_link_resolved target)
  if(PALVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}>
              -P ${PROJECT_SOURCE_DIR}/cmake/check_unresolved.cmake
      VERBATIM)
  else()
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
