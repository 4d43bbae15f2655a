# Script mode: splits cpp-httplib's single header into a header of declarations and a
# source file of the implementation, as its own split script does for Debian's shared
# library: the implementation is the part between the two border lines, its functions no
# longer inline, so that it is compiled once and the files that include the header are not
# slowed by it.
#   cmake -DINPUT=httplib.h -DOUTPUT_DIR=dir -P PalvexSplitHttplib.cmake
set(border "// ----------------------------------------------------------------------------")
file(READ ${INPUT} text)
string(FIND "${text}" "${border}" first)
string(FIND "${text}" "${border}" last REVERSE)
if(first EQUAL -1 OR first EQUAL last)
  message(FATAL_ERROR "${INPUT}: no implementation part between two border lines")
endif()
string(LENGTH "${border}" border_length)
string(LENGTH "${text}" length)
# Each border line is dropped whole, with its line end.
math(EXPR begin "${first} + ${border_length} + 1")
math(EXPR middle "${last} - ${begin}")
math(EXPR tail "${last} + ${border_length} + 1")
string(SUBSTRING "${text}" 0 ${first} head)
string(SUBSTRING "${text}" ${begin} ${middle} implementation)
string(SUBSTRING "${text}" ${tail} -1 rest)
string(REPLACE "inline " "" implementation "${implementation}")
file(WRITE ${OUTPUT_DIR}/httplib.h "${head}${rest}")
file(WRITE ${OUTPUT_DIR}/httplib.cc
     "#include \"httplib.h\"\nnamespace httplib {\n${implementation}} // namespace httplib\n")
