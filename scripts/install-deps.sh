#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks. Safe to run again: it installs nothing already there.
set -euo pipefail

packages=(
  make cmake g++ libgtest-dev clang-format         # the core and its unit tests
  g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32  # the Windows program
  wine64                                           # runs it here (64-bit only)
  icoutils librsvg2-bin                            # the icon and its checks
  python3 xvfb xdotool imagemagick                 # end-to-end tests and the refusal box
  clang libclang-rt-14-dev                         # fuzzing and sanitizers
  zip wixl msitools faketime                       # the release archive and the installer
  qemu-system-x86 debootstrap e2fsprogs            # the 32-bit guest that runs the PE32
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
