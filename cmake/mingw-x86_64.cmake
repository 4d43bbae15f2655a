# Cross build for 64-bit Windows with Debian's MinGW-w64 x86_64 compilers.
#   cmake -S . -B build-windows64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
# The programs run under Wine's 64-bit loader (Debian's wine64), which is not on PATH.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PALVEX_MINGW_PREFIX x86_64-w64-mingw32)
set(PALVEX_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
