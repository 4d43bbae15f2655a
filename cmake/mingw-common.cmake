# The part of the MinGW-w64 cross builds that both Windows architectures share; the
# toolchain files mingw-i686.cmake and mingw-x86_64.cmake set PALVEX_MINGW_PREFIX (the
# compilers' triplet) and PALVEX_WINE_LOADER (the Wine loader that runs the programs)
# and include it.
# The -posix flavour is used: the win32 flavour of GCC 12 has no std::mutex or
# std::thread, which GoogleTest and the tests need. Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PALVEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PALVEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PALVEX_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${PALVEX_MINGW_PREFIX}-objdump)
set(CMAKE_DLLTOOL ${PALVEX_MINGW_PREFIX}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${PALVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# picojson is header-only and comes from the build machine's /usr/include. That folder
# must not become an include directory of the cross build (its C headers would shadow
# MinGW's), so the one header is copied into a folder of its own.
if(NOT PICOJSON_INCLUDE_DIR AND EXISTS /usr/include/picojson.h)
  file(COPY /usr/include/picojson.h DESTINATION ${CMAKE_BINARY_DIR}/picojson-include)
  set(PICOJSON_INCLUDE_DIR ${CMAKE_BINARY_DIR}/picojson-include CACHE PATH "picojson.h folder")
endif()
# CLI11, the tool's argument parser, is header-only too: its folder is copied likewise.
if(NOT CLI11_INCLUDE_DIR AND EXISTS /usr/include/CLI/CLI.hpp)
  file(COPY /usr/include/CLI DESTINATION ${CMAKE_BINARY_DIR}/cli11-include)
  set(CLI11_INCLUDE_DIR ${CMAKE_BINARY_DIR}/cli11-include CACHE PATH "CLI/CLI.hpp folder")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs link the C and C++ runtimes and the threads library statically, so that they
# import only system DLLs (KERNEL32, msvcrt, and WINMM where used).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(PALVEX_WINE NAMES ${PALVEX_WINE_LOADER} PATHS /usr/lib/wine)
if(PALVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PALVEX_WINE})
endif()

# GoogleTest of the build machine is compiled for it; build it from source instead.
set(PALVEX_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from /usr/src/googletest (cross builds)")
