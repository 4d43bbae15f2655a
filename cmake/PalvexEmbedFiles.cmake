# Script mode: writes a C++ source that holds the bytes of files as constant arrays, so
# that a program carries them without reading anything at run time.
#   cmake -DOUTPUT=out.cpp -DBASE=dir -DFILES="a.html;b.js" -DHEADER=x/embedded.h
#         -DNAMESPACE=ns -P PalvexEmbedFiles.cmake
# Each file becomes one entry {"/relative/path", content type, bytes, size} of the array
# kEmbeddedFiles; HEADER declares the entry type EmbeddedFile and the array.
set(body "")
set(entries "")
set(index 0)
foreach(relative ${FILES})
  file(READ "${BASE}/${relative}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 16 bytes keep the generated file readable in a diff or a debugger.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  get_filename_component(extension "${relative}" LAST_EXT)
  if(extension STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(extension STREQUAL ".svg")
    set(type "image/svg+xml")
  else()
    set(type "application/octet-stream")
  endif()
  string(APPEND body "const unsigned char kFile${index}[] = {\n    ${bytes}0x00};\n")
  string(APPEND entries "    {\"/${relative}\", \"${type}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the files of the web page at build time; do not edit.\n"
  "#include \"${HEADER}\"\n\n#include <cstddef>\n\nnamespace ${NAMESPACE} {\nnamespace {\n${body}}  // namespace\n\n"
  "extern const EmbeddedFile kEmbeddedFiles[] = {\n${entries}};\n"
  "extern const std::size_t kEmbeddedFileCount = ${index};\n\n}  // namespace ${NAMESPACE}\n")
# Rewritten only when the contents change, so that an unchanged page does not rebuild.
configure_file("${OUTPUT}.tmp" "${OUTPUT}" COPYONLY)
file(REMOVE "${OUTPUT}.tmp")
