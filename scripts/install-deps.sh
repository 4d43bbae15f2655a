#!/usr/bin/env bash
# Installs the Debian packages that palvex needs and that are missing.
#   scripts/install-deps.sh            native build and tests
#   scripts/install-deps.sh windows    also the MinGW cross compiler and Wine
#   scripts/install-deps.sh sanitize   also Clang 14, its sanitizer runtimes and Ninja
# (several of these words may be given)
set -euo pipefail

packages=(cmake make g++ libgtest-dev libgmock-dev googletest picojson-dev libcli11-dev libserialport-dev binutils libcpp-httplib-dev pkg-config chromium chromium-driver python3-selenium)
windows=no
for word in "$@"; do
  case "$word" in
    windows) windows=yes; packages+=(g++-mingw-w64-i686 wine wine32) ;;
    sanitize) packages+=(clang-14 libclang-rt-14-dev llvm-14 ninja-build) ;;
    *) echo "unknown package set: $word" >&2; exit 2 ;;
  esac
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ "$windows" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  as_root apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
