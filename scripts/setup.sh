#!/usr/bin/env bash
# Installs what the build and the tests need, and only what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ g++-multilib googletest qemu-user binutils file pkg-config
          libxml2-dev libxslt1-dev libxml2-dev:i386 libxslt1-dev:i386
          clang libclang-rt-14-dev locales libbenchmark-dev jq
          libfltk1.3-dev xvfb xauth python3-olefile)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  # The 32-bit build links the i386 libraries of the XML packages (Debian multiarch). The display
  # module builds on FLTK; its smoke tests run under xvfb-run, which needs xauth. The compound-file
  # tests cross-check their packages with python3-olefile.
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The conversion tests also run under a locale that writes a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not generate de_DE.UTF-8" >&2
fi
