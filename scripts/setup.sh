#!/usr/bin/env bash
# Installs what the build and the tests need, and only what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ g++-multilib googletest qemu-user binutils file lld pkg-config
          libxml2-dev libxslt1-dev libxml2-dev:i386 libxslt1-dev:i386
          clang libclang-rt-14-dev locales libbenchmark-dev jq
          libfltk1.3-dev libfltk1.3-dev:i386 libgtk2.0-0 xvfb xauth python3-olefile valgrind)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# apt-get, waiting while another installation holds the package manager's lock (on a fresh
# machine the system's own updates often run at first boot) instead of failing at once; gives
# up after ZUNA_APT_WAIT seconds (default 300).
apt_get() {
  local limit=${ZUNA_APT_WAIT:-300} waited=0 output
  while true; do
    if output=$($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=10 "$@" 2>&1); then
      [ -z "$output" ] || printf '%s\n' "$output"
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to (acquire|lock)|is another process using it' <<<"$output" ||
       [ "$waited" -ge "$limit" ]; then
      printf '%s\n' "$output" >&2
      [ "$waited" -lt "$limit" ] || echo "setup: the package manager stayed locked for ${limit}s" >&2
      return 1
    fi
    [ "$waited" -gt 0 ] ||
      echo "setup: another installation holds the package manager's lock; waiting up to ${limit}s" >&2
    sleep 10
    waited=$((waited + 10))
  done
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # The 32-bit build links the i386 libraries of the XML packages (Debian multiarch). The display
  # module builds on FLTK, for each library; its smoke tests run under xvfb-run, which needs xauth.
  # FLTK's file chooser is GTK 2's where it finds libgtk-x11-2.0.so.0 (libgtk2.0-0), as on a
  # desktop: the 64-bit chooser's tests need it. The compound-file tests cross-check their
  # packages with python3-olefile. scripts/bench.sh counts instructions with valgrind.
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The conversion tests also run under a locale that writes a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not generate de_DE.UTF-8" >&2
fi
