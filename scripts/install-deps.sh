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
  osslsigncode openssl softhsm2 libengine-pkcs11-openssl  # signing it, and a token for the tests
  qemu-system-x86 debootstrap e2fsprogs            # the 32-bit guest that runs the PE32
  chromium chromium-driver python3-selenium fonts-dejavu-core  # the history page in a real browser
)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/sign-tool.sh
. "$here/sign-tool.sh"

# Releases are signed and checked with one osslsigncode version; Debian 12's
# main archive has an older one, its backports the one wanted.
backports_signing_tool() {
  [ "$(osslsigncode_version)" = "$STARTLOG_OSSLSIGNCODE_VERSION" ] && return 0
  echo "install-deps: osslsigncode $STARTLOG_OSSLSIGNCODE_VERSION from bookworm-backports"
  printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    >/etc/apt/sources.list.d/startlog-backports.sources
  apt-get update -q
  apt-get install -y -q --no-install-recommends -t bookworm-backports osslsigncode
  require_osslsigncode install-deps
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ] && [ "$(osslsigncode_version)" = "$STARTLOG_OSSLSIGNCODE_VERSION" ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: installing needs root; missing: ${missing[*]:-none}," \
    "osslsigncode ${STARTLOG_OSSLSIGNCODE_VERSION} wanted, $(osslsigncode_version || true) here" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
backports_signing_tool
