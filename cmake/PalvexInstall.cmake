# What `cmake --install` puts where (GNUInstallDirs): the shared library with its soname
# links, the public headers with the generated version header, a CMake package
# (find_package(palvex) -> palvex::palvex, palvex::ports, palvex::printer), a pkg-config
# file per library, the palvex tool and the Python package (cmake/PalvexPython.cmake). Included last, so the port library and the tool are known when they
# are part of the build.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PALVEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/palvex)
set(PALVEX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed programs find the installed libraries beside them, wherever the prefix is.
file(RELATIVE_PATH palvex_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set(palvex_install_rpath "$ORIGIN/${palvex_bin_to_lib}")

install(TARGETS palvex EXPORT palvexTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The C facade's header goes with its library only (not part of the Windows builds).
set(palvex_header_excludes "")
if(NOT TARGET palvex_printer)
  set(palvex_header_excludes PATTERN printer.h EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/palvex
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h" ${palvex_header_excludes})
install(FILES ${PROJECT_BINARY_DIR}/include/palvex/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/palvex)

set(palvex_pc_libraries palvex)
if(TARGET palvex_ports)
  set_target_properties(palvex_ports PROPERTIES EXPORT_NAME ports)
  install(TARGETS palvex_ports EXPORT palvexTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  list(APPEND palvex_pc_libraries palvex-ports)
endif()

if(TARGET palvex_printer)
  set_target_properties(palvex_printer PROPERTIES EXPORT_NAME printer)
  install(TARGETS palvex_printer EXPORT palvexTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  list(APPEND palvex_pc_libraries palvex-printer)
  include(${PROJECT_SOURCE_DIR}/cmake/PalvexPython.cmake)
endif()

if(TARGET palvex_cli)
  set_target_properties(palvex_cli PROPERTIES INSTALL_RPATH "${palvex_install_rpath}")
  install(TARGETS palvex_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT palvexTargets NAMESPACE palvex:: DESTINATION ${PALVEX_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/palvexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/palvexConfig.cmake
  INSTALL_DESTINATION ${PALVEX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/palvexConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/palvexConfig.cmake
              ${PROJECT_BINARY_DIR}/package/palvexConfigVersion.cmake
  DESTINATION ${PALVEX_CMAKE_DIR})

# pkg-config files find their prefix from their own place, so an install with --prefix
# (or a moved tree) stays usable.
file(RELATIVE_PATH palvex_pc_to_prefix /${PALVEX_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" palvex_pc_to_prefix "${palvex_pc_to_prefix}")
set(PALVEX_PC_PREFIX "\${pcfiledir}/${palvex_pc_to_prefix}")
foreach(pc IN LISTS palvex_pc_libraries)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/package/${pc}.pc
    @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${pc}.pc DESTINATION ${PALVEX_PKGCONFIG_DIR})
endforeach()

# On Windows, the zip and the installer that cpack makes of these rules.
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/PalvexWindowsPackage.cmake)
endif()
