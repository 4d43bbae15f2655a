# `cmake --install` also installs the Python package (python/) with Debian's pip, offline,
# into PALVEX_PYTHON_INSTALL_DIR under the prefix (by default where Debian's python3 looks
# for a prefix's packages: lib/python3.X/dist-packages). The installed package is told
# where the library went, as a path relative to itself, so that it finds the library
# without an environment variable wherever the prefix is moved. Included by
# PalvexInstall.cmake when libpalvex_printer is built.
find_program(PALVEX_INSTALL_PYTHON_EXECUTABLE python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(palvex_python_dir_default "")
if(PALVEX_INSTALL_PYTHON_EXECUTABLE)
  execute_process(
    COMMAND ${PALVEX_INSTALL_PYTHON_EXECUTABLE} -c
            "import os, sysconfig
# A prefix's folder for packages, as Debian's python3 searches it (dist-packages).
paths = sysconfig.get_paths(scheme='posix_prefix', vars={'base': '/P', 'platbase': '/P'})
folder = os.path.relpath(paths['purelib'], '/P')
debian = 'deb_system' in sysconfig.get_scheme_names()
print(folder.replace('site-packages', 'dist-packages') if debian else folder)"
    OUTPUT_VARIABLE palvex_python_dir_default OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE palvex_python_found)
  execute_process(COMMAND ${PALVEX_INSTALL_PYTHON_EXECUTABLE} -m pip --version
    RESULT_VARIABLE palvex_pip_found OUTPUT_QUIET ERROR_QUIET)
endif()
if(palvex_python_dir_default AND palvex_pip_found EQUAL 0)
  set(palvex_python_default ON)
else()
  set(palvex_python_default OFF)
endif()
option(PALVEX_INSTALL_PYTHON "cmake --install also installs the Python package (needs pip)"
       ${palvex_python_default})
set(PALVEX_PYTHON_INSTALL_DIR "${palvex_python_dir_default}" CACHE STRING
    "folder under the prefix for the Python package")

if(PALVEX_INSTALL_PYTHON)
  if(NOT PALVEX_PYTHON_INSTALL_DIR OR IS_ABSOLUTE "${PALVEX_PYTHON_INSTALL_DIR}")
    message(FATAL_ERROR "PALVEX_PYTHON_INSTALL_DIR must be a folder relative to the prefix")
  endif()
  # From the package's folder to the library's, both under the prefix.
  file(RELATIVE_PATH palvex_package_to_lib /${PALVEX_PYTHON_INSTALL_DIR}/palvex
       /${CMAKE_INSTALL_LIBDIR})
  install(CODE "
    set(PALVEX_PYTHON \"${PALVEX_INSTALL_PYTHON_EXECUTABLE}\")
    set(PALVEX_PYTHON_SOURCE \"${PROJECT_SOURCE_DIR}/python\")
    set(PALVEX_PYTHON_STAGE \"${PROJECT_BINARY_DIR}/python-install\")
    set(PALVEX_PYTHON_DIR \"${PALVEX_PYTHON_INSTALL_DIR}\")
    set(PALVEX_PACKAGE_TO_LIB \"${palvex_package_to_lib}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_python_package.cmake\")")
endif()
