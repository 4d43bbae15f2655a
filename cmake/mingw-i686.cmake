# Cross build for 32-bit Windows with Debian's MinGW-w64 i686 compilers.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(PALVEX_MINGW_PREFIX i686-w64-mingw32)
set(PALVEX_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
