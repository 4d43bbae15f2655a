# The `docs` target: Doxygen over every installed public header (include/palvex/, its
# ports/ and the generated version.h) and the main page (docs/mainpage.dox) into
# <build>/docs/html, failing on any warning (an undocumented public name included) and on
# a parameter without its direction. Not part of the default build or tests.
find_program(PALVEX_DOXYGEN doxygen)
set(PALVEX_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
file(GLOB_RECURSE palvex_public_headers CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/include/palvex/*.h)
set(palvex_docs_headers ${palvex_public_headers} ${PROJECT_BINARY_DIR}/include/palvex/version.h)
set(palvex_docs_inputs ${PROJECT_SOURCE_DIR}/docs/mainpage.dox ${palvex_docs_headers})
list(JOIN palvex_docs_inputs " " PALVEX_DOCS_INPUT)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PALVEX_DOCS_OUTPUT}/Doxyfile @ONLY)
if(PALVEX_DOXYGEN)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} "-DHEADERS=${palvex_docs_headers}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_param_directions.cmake
    COMMAND ${PALVEX_DOXYGEN} ${PALVEX_DOCS_OUTPUT}/Doxyfile
    WORKING_DIRECTORY ${PALVEX_DOCS_OUTPUT}
    DEPENDS ${palvex_docs_inputs} ${PROJECT_SOURCE_DIR}/docs/Doxyfile.in
    COMMENT "Documenting the public headers (html in ${PALVEX_DOCS_OUTPUT}/html)"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: doxygen not found (apt-get install doxygen)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
