#!/usr/bin/env bash
# Installs the Debian packages that palvex needs and that are missing.
#   scripts/install-deps.sh            the build of the library and the palvex tool
#   scripts/install-deps.sh tests      also GoogleTest, Chromium with Selenium for the page,
#                                      pytest, pip, setuptools and venv for the Python package,
#                                      ansible-core for the Ansible module, Prometheus
#                                      (promtool) for the metrics, and lld (the test builds'
#                                      faster linker)
#   scripts/install-deps.sh windows    also the MinGW cross compilers (32- and 64-bit),
#                                      GoogleTest's sources, Wine (32- and 64-bit), NSIS,
#                                      and cpp-httplib's Debian source in build-deps/ (the
#                                      Windows page compiles it)
#   scripts/install-deps.sh sanitize   also Clang 14, its sanitizer runtimes, Ninja and lld
#   scripts/install-deps.sh checks     also clang-format and Doxygen (format and reference docs)
#   scripts/install-deps.sh bench      also Google Benchmark (the benchmark program)
# (several of these words may be given). Recommended packages are left out: the builds and
# tests need none of them, and for all sets they are some 300 packages more on a fresh machine.
set -euo pipefail

packages=(cmake make g++ binutils pkg-config
          picojson-dev libcli11-dev libserialport-dev libcpp-httplib-dev nettle-dev)
windows=no
for word in "$@"; do
  case "$word" in
    # netbase gives /etc/hosts, by which Selenium reaches its driver at localhost; pytest,
    # pip, setuptools and venv test the Python package and its offline install; ansible-core
    # runs the Ansible module; prometheus gives promtool and the server that scrapes palvex
    # serve in a test.
    tests) packages+=(libgtest-dev libgmock-dev chromium chromium-driver python3-selenium
                      netbase python3-pytest python3-pip python3-setuptools python3-venv
                      ansible-core prometheus lld) ;;
    windows) windows=yes; packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix googletest
                                     wine wine32 wine64 nsis dpkg-dev) ;;
    sanitize) packages+=(clang-14 libclang-rt-14-dev llvm-14 ninja-build lld) ;;
    checks) packages+=(clang-format-14 doxygen) ;;
    bench) packages+=(libbenchmark-dev) ;;
    *) echo "unknown package set: $word" >&2; exit 2 ;;
  esac
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # Wine's 32-bit part comes from the i386 architecture; one update reads its lists too.
  if [ "$windows" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  echo "installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# The Windows page's HTTP server: Debian's source of the very cpp-httplib version the Linux
# build links (its patches applied by dpkg-source), unpacked once into build-deps/ of the
# tree; the windows presets compile its single header. apt needs a deb-src entry for it.
if [ "$windows" = yes ]; then
  httplib=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)
  deps="$(cd "$(dirname "$0")/.." && pwd)/build-deps"
  if [ ! -f "$deps/cpp-httplib-${httplib%-*}/httplib.h" ]; then   # 0.11.4+ds-1: 0.11.4+ds
    if ! grep -rqsE '^(Types: deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
    then
      codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
      printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
        "Suites: $codename $codename-updates" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "" \
        "Types: deb-src" "URIs: http://deb.debian.org/debian-security" \
        "Suites: $codename-security" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        as_root tee /etc/apt/sources.list.d/palvex-src.sources >/dev/null
      as_root apt-get update -qq
    fi
    mkdir -p "$deps"
    (cd "$deps" && apt-get source -qq "cpp-httplib=$httplib")
  fi
fi
