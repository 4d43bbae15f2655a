# Run by `cmake --install` (cmake/PalvexPython.cmake): installs the Python package with pip,
# offline, from a copy of python/ (so that the build leaves nothing in the source tree),
# with palvex/_installed.py saying where the library is relative to the package.
# Variables: PALVEX_PYTHON, PALVEX_PYTHON_SOURCE, PALVEX_PYTHON_STAGE, PALVEX_PYTHON_DIR,
# PALVEX_PACKAGE_TO_LIB.
file(REMOVE_RECURSE ${PALVEX_PYTHON_STAGE})
file(COPY ${PALVEX_PYTHON_SOURCE}/ DESTINATION ${PALVEX_PYTHON_STAGE}
     PATTERN tests EXCLUDE PATTERN __pycache__ EXCLUDE PATTERN build EXCLUDE
     PATTERN *.egg-info EXCLUDE)
file(WRITE ${PALVEX_PYTHON_STAGE}/palvex/_installed.py
     "\"\"\"Written by cmake --install: the library's folder, relative to the package.\"\"\"\n"
     "\nLIBRARY_DIR = \"${PALVEX_PACKAGE_TO_LIB}\"\n")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PALVEX_PYTHON_DIR}")
message(STATUS "Installing the Python package palvex into ${target}")
execute_process(
  COMMAND ${PALVEX_PYTHON} -m pip install --quiet --disable-pip-version-check --no-index
          --no-deps --no-build-isolation --no-compile --upgrade --target ${target}
          ${PALVEX_PYTHON_STAGE}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pip could not install the Python package from ${PALVEX_PYTHON_STAGE}")
endif()
