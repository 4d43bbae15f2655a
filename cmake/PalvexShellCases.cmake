# One CTest test per case of an end-to-end case script: the cases are the script's own
# `  NAME)` branches of its `case "$case_name"` switch, so that a case added to the script
# runs without a second list here.
#   palvex_shell_cases(PREFIX SCRIPT TIMEOUT_S)
# adds PREFIX.NAME running `bash SCRIPT <palvex> NAME` for each case.
function(palvex_shell_cases prefix script timeout)
  file(STRINGS ${script} branches REGEX "^  [a-z0-9-]+\\)$")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  if(NOT branches)
    message(FATAL_ERROR "${script} has no cases")
  endif()
  foreach(branch IN LISTS branches)
    string(REGEX REPLACE "^  ([a-z0-9-]+)\\)$" "\\1" name "${branch}")
    add_test(NAME ${prefix}.${name} COMMAND bash ${script} $<TARGET_FILE:palvex_cli> ${name})
    set_tests_properties(${prefix}.${name} PROPERTIES TIMEOUT ${timeout})
  endforeach()
endfunction()
