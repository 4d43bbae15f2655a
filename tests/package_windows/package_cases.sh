#!/usr/bin/env bash
# The package a Windows user installs, made by cpack from this build and checked as a user
# meets it:
#   zip        its files, in one top folder, the DLLs of the build's architecture
#   installer  run silently (/S) in a fresh Wine prefix, adding bin to PATH: the files in
#              Program Files, the uninstaller registered, the Start-menu entries; run again
#              over itself (the old one uninstalled first, bin on PATH once); a C host
#              built on the installed headers and import libraries runs sessions on the
#              installed DLLs, found through PATH; the installed tool (when part of the build)
#              runs `info`; then the uninstaller (/S) removes all of it, PATH entry included
#   package_cases.sh CASE BUILD_DIR WINE C_COMPILER HOST_SOURCE ARCH WITH_CLI WITH_SERVE
#     ARCH is win32 or win64, WITH_CLI 1 when the build has palvex.exe, WITH_SERVE 1 when
#     that has serve (the page's Start-menu entry)
set -uo pipefail
case_name=$1
build=$2
wine=$3
cc=$4
host_source=$5
arch=$6
with_cli=$7
with_serve=${8:-0}
here=$(dirname "$0")
source "$here/../support/cases_common.sh"

export WINEDEBUG=-all
# No Mono or Gecko installers, and no menu entries of the Linux desktop for the shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# Only the prefix this case made is ended: the build's own serves other tests meanwhile.
own_prefix=""
finish() {
  [ -n "$own_prefix" ] && WINEPREFIX=$own_prefix wineserver -k 2>/dev/null
  cleanup
}
trap finish EXIT

if [ "$arch" = win64 ]; then format=pei-x86-64; else format=pei-i386; fi
name=palvex-$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' \
  "$build/CPackConfig.cmake")-$arch
[ "$name" != "palvex--$arch" ] || fail "no package version in $build/CPackConfig.cmake"

expected=(LICENSE README.txt bin/palvex.dll bin/palvex_ports.dll include/palvex/palvex.h
          include/palvex/port.h include/palvex/json_parser.h include/palvex/version.h
          include/palvex/ports/port_open.h lib/libpalvex.dll.a lib/libpalvex_ports.dll.a
          lib/palvex.def)
[ "$with_cli" = 1 ] && expected+=(bin/palvex.exe)

# pack GENERATOR: the package in $work/package.
pack() {
  (cd "$build" && cpack -G "$1" -B "$work/package") >"$work/out" 2>"$work/err" ||
    fail "cpack -G $1 failed"
}

# has_files FOLDER: every expected file is in FOLDER, the binaries of this architecture.
has_files() {
  for f in "${expected[@]}"; do
    [ -f "$1/$f" ] || fail "$f is missing from $1"
  done
  [ ! -e "$1/include/palvex/printer.h" ] || fail "printer.h is packed without its library"
  for f in "$1"/bin/*; do
    objdump -f "$f" 2>/dev/null | grep -q "file format $format" || fail "$f is not $format"
  done
}

# win ARGS...: a program under Wine in the case's prefix, output in $work/out and err.
win() { timeout 120 "$wine" "$@" >"$work/out" 2>"$work/err"; }
# registry KEY [VALUE]: a key (or one of its values) of the 32-bit view, where the
# installer, a 32-bit program on either system, writes.
registry() { win reg query "$1" ${2:+/v "$2"} /reg:32; }

case "$case_name" in
  zip)
    pack ZIP
    (cd "$work" && cmake -E tar xf "package/$name.zip") || fail "the zip does not unpack"
    has_files "$work/$name"
    ;;
  installer)
    command -v makensis >/dev/null || fail "makensis is missing: scripts/install-deps.sh windows"
    own_prefix="$work/prefix"
    export WINEPREFIX=$own_prefix
    # The prefix is made while cpack packs.
    "$wine" wineboot -i >"$work/boot.out" 2>&1 &
    boot_pid=$!
    pack NSIS
    wait "$boot_pid" || fail "wineboot failed"
    installer=$work/package/$name.exe
    [ -f "$installer" ] || fail "no installer $name.exe"

    win "$installer" /S /PATH=all || fail "the silent install exited $?"
    # A 32-bit program's Program Files on 64-bit Windows (as Wine's prefixes are) is
    # "Program Files (x86)".
    programs="Program Files"
    if [ "$arch" = win32 ] && [ -d "$WINEPREFIX/drive_c/Program Files (x86)" ]; then
      programs="Program Files (x86)"
    fi
    folder="$WINEPREFIX/drive_c/$programs/palvex"
    has_files "$folder"
    [ -f "$folder/Uninstall.exe" ] || fail "no uninstaller"
    uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\palvex-'$arch
    registry "$uninstall" UninstallString || fail "the uninstaller is not registered"
    grep -qF "C:\\$programs\\palvex\\Uninstall.exe" "$work/out" || fail "UninstallString"
    environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
    registry "$environment" PATH || fail "no PATH"
    grep -qF "C:\\$programs\\palvex\\bin" "$work/out" || fail "bin is not on PATH"
    # Run again over itself, it uninstalls the old one first: bin is on PATH once.
    win "$installer" /S /PATH=all || fail "the second silent install exited $?"
    [ -f "$folder/bin/palvex.dll" ] || fail "the second install left no palvex.dll"
    registry "$environment" PATH || fail "no PATH after the second install"
    [ "$(grep -o 'palvex\\bin' "$work/out" | wc -l)" -eq 1 ] ||
      fail "bin is not on PATH exactly once after the second install"
    menu=$(echo "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/palvex"*)
    [ -f "$menu/Uninstall.lnk" ] || fail "no Start-menu entry of the uninstaller"
    if [ "$with_cli" = 1 ]; then
      page="$menu/palvex page.lnk"
      if [ "$with_serve" = 1 ]; then
        # The page's entry starts the installed tool's serve --open (the link's strings
        # are UTF-16).
        [ -f "$page" ] || fail "no Start-menu entry of the page"
        tr -d '\0' <"$page" | grep -qF 'serve --open' || fail "the page's entry lacks serve --open"
        tr -d '\0' <"$page" | grep -qiF 'palvex\bin\palvex.exe' ||
          fail "the page's entry does not start the installed palvex.exe"
      else
        # A tool without serve: no entry that would start it.
        [ ! -f "$page" ] || fail "a Start-menu entry of the page without serve"
      fi
      win "$folder/bin/palvex.exe" info || fail "the installed palvex.exe info exited $?"
      grep -q '"Printer"' "$work/out" || fail "palvex.exe info printed no device information"
    fi

    # A host of the user's own, in a folder of its own: the DLLs come through PATH.
    mkdir "$work/host"
    "$cc" -std=c11 -I "$folder/include" "$host_source" -L "$folder/lib" -lpalvex_ports -lpalvex \
      -o "$work/host/host.exe" 2>"$work/err" || fail "the host does not build on the install"
    (cd "$work/host" && win host.exe sim get Printer/Model SIM-80) || fail "host get exited $?"
    grep -q "Printer/Model=SIM-80" "$work/out" || fail "host get: stdout lacks the model"
    (cd "$work/host" && win host.exe sim set Printer/Model WINE-80) || fail "host set exited $?"

    # The uninstaller runs on from a copy of itself; the prefix's server ends after it.
    win "$folder/Uninstall.exe" /S || fail "the silent uninstall exited $?"
    wineserver -w
    [ ! -e "$folder" ] || fail "the uninstaller left $(cd "$folder" && find . -type f | head -5)"
    [ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
    registry "$uninstall" && fail "the uninstaller left its registry entry"
    registry "$environment" PATH || fail "no PATH after the uninstall"
    grep -qF 'palvex' "$work/out" && fail "the uninstaller left bin on PATH"
    (cd "$work/host" && win host.exe sim get Printer/Model SIM-80) &&
      fail "the host still finds the DLLs after the uninstall"
    ;;
  *)
    fail "unknown case"
    ;;
esac
exit 0
