# The package a Windows user installs, made by `cpack` in a Windows build folder: a zip and
# an NSIS installer (Debian's nsis) for the build's architecture, both holding
#   bin/      palvex.exe (when the tool is part of the build), palvex.dll, palvex_ports.dll
#   include/  the public headers
#   lib/      the import libraries, palvex.def (the exports and their ordinals) and the
#             CMake and pkg-config files of the install rules
#   LICENSE, README.txt
# The installer installs into Program Files, offers to add bin to PATH (in a silent install
# the option /PATH=all or /PATH=user does it), registers its uninstaller and adds Start-menu
# entries: the uninstaller and, with a tool that has serve, the page (`palvex serve --open`).
# Included by PalvexInstall.cmake after the install rules.

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(palvex_package_arch win64)
  set(palvex_package_bits 64)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(palvex_package_def ${PROJECT_BINARY_DIR}/src/palvex_x64.def)
else()
  set(palvex_package_arch win32)
  set(palvex_package_bits 32)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
  set(palvex_package_def ${PROJECT_SOURCE_DIR}/src/api/palvex.def)
endif()

install(FILES ${palvex_package_def} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME palvex.def)
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_readme.txt.in
  ${PROJECT_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/package/README.txt
  DESTINATION .)

# cpack packs what the build made: the Windows stage of the tests builds only what it tests
# (the package's contents among it), not everything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# The values reach the NSIS script as written here (no second round of CMake escaping).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME palvex)
set(CPACK_PACKAGE_VENDOR palvex)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Reads and writes the device information of point-of-sale receipt printers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME palvex-${PROJECT_VERSION}-${palvex_package_arch})
set(CPACK_PACKAGE_INSTALL_DIRECTORY palvex)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The test builds carry line tables; the package does not need them.
set(CPACK_STRIP_FILES ON)

# The two architectures install side by side (Program Files and Program Files (x86)), each
# with its own uninstaller entry; a newer version of one replaces the older.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY palvex-${palvex_package_arch})
set(CPACK_NSIS_DISPLAY_NAME "palvex ${PROJECT_VERSION} (${palvex_package_bits}-bit)")
set(CPACK_NSIS_PACKAGE_NAME "palvex ${PROJECT_VERSION} (${palvex_package_bits}-bit)")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH ON)

# The option page is skipped in a silent install, which then leaves PATH alone; /PATH=all
# or /PATH=user chooses as that page would. The uninstaller reads the choice from its
# registry entry, written again here after the option page's was.
# Adding to PATH is skipped when the installer's own environment holds bin already. Over
# an installed palvex it does (the environment is older than the uninstall of the old one,
# which took bin off PATH), so that environment's PATH is set to the registry's first.
set(CPACK_NSIS_DEFINES "!include FileFunc.nsh")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH=" $R1
  IfErrors palvex_path_done
  StrCmp $R1 "all" 0 palvex_path_user
    StrCpy $DO_NOT_ADD_TO_PATH 0
    StrCpy $ADD_TO_PATH_ALL_USERS 1
    Goto palvex_path_chosen
  palvex_path_user:
  StrCmp $R1 "user" 0 palvex_path_done
    StrCpy $DO_NOT_ADD_TO_PATH 0
    StrCpy $ADD_TO_PATH_CURRENT_USER 1
  palvex_path_chosen:
  Push "DoNotAddToPath"
  Push "$DO_NOT_ADD_TO_PATH"
  Call ConditionalAddToRegistry
  Push "AddToPathAllUsers"
  Push "$ADD_TO_PATH_ALL_USERS"
  Call ConditionalAddToRegistry
  Push "AddToPathCurrentUser"
  Push "$ADD_TO_PATH_CURRENT_USER"
  Call ConditionalAddToRegistry
  palvex_path_done:
  StrCmp $DO_NOT_ADD_TO_PATH "1" palvex_environment_done
  StrCmp $ADD_TO_PATH_ALL_USERS "1" 0 palvex_environment_user
    ReadRegStr $R2 ${NT_all_env} "PATH"
    Goto palvex_environment_set
  palvex_environment_user:
    ReadRegStr $R2 ${NT_current_env} "PATH"
  palvex_environment_set:
  System::Call 'kernel32::SetEnvironmentVariable(t "PATH", t "$R2;")'
  palvex_environment_done:
]])

get_property(palvex_cli_serve GLOBAL PROPERTY PALVEX_CLI_SERVE)
if(TARGET palvex_cli AND palvex_cli_serve)
  # The page, where the tool has serve (the Windows build lacks it today): `palvex serve`
  # in a console window of its own, the page opened in the default browser; closing the
  # window ends it.
  set(CPACK_NSIS_CREATE_ICONS_EXTRA [[
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\palvex page.lnk" \
    "$INSTDIR\bin\palvex.exe" "serve --open"
]])
  set(CPACK_NSIS_DELETE_ICONS_EXTRA [[
  Delete "$SMPROGRAMS\$MUI_TEMP\palvex page.lnk"
]])
endif()

include(CPack)
