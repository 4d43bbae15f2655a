# Run after linking a Clang-sanitized shared library: every symbol it leaves unresolved must
# be bound to a versioned system library (name@VERSION) or belong to the sanitizer runtime
# that the loading executable brings. Anything else is a missing definition, which
# -Wl,--no-undefined would have refused at link time.
#   cmake -DLIBRARY=path/to/libpalvex.so -P check_unresolved.cmake
execute_process(COMMAND nm -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(unresolved)
foreach(line IN LISTS lines)
  if(line MATCHES "^ *U ([^@]+)$")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^__(asan|lsan|ubsan|tsan|sanitizer|sancov)_")
      list(APPEND unresolved ${name})
    endif()
  endif()
endforeach()
if(unresolved)
  list(JOIN unresolved "\n  " text)
  message(FATAL_ERROR "${LIBRARY} leaves symbols unresolved that no library defines:\n  ${text}")
endif()
