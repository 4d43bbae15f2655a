# Part of the `docs` target: every documented parameter of the public headers says its
# direction (@param[in], @param[out] or @param[in,out]). Run with -DHEADERS="a.h;b.h".
set(undirected "")
foreach(header IN LISTS HEADERS)
  file(READ ${header} text)
  string(REGEX MATCHALL "[^\n]*[@\\]param[ \t][^\n]*" hits "${text}")
  foreach(hit IN LISTS hits)
    string(STRIP "${hit}" hit)
    string(APPEND undirected "\n  ${header}: ${hit}")
  endforeach()
endforeach()
if(undirected)
  message(FATAL_ERROR "@param without [in], [out] or [in,out]:${undirected}")
endif()
