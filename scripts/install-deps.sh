#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the named tiers of tests need and
# this machine lacks. Safe to run again: it installs nothing already there.
#
#   scripts/install-deps.sh [TIER...]
#
# The tiers are the tests' CTest labels (cmake/test_tiers.cmake), and each
# brings along the tiers its tests stand on: quick (what make check needs),
# harness, release, wine (its suites test make dist's release, signatures
# included), guest and browser (both run the programs under Wine); all, the
# default, is every tier, what make test needs.
set -euo pipefail

declare -A tier_packages=(
  [quick]="make cmake g++ libgtest-dev clang-format python3
           clang libclang-rt-14-dev
           shellcheck pyflakes3 eslint nodejs esbuild"
  [release]="g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32
             zip wixl msitools faketime
             osslsigncode openssl softhsm2 libengine-pkcs11-openssl"
  [wine]="wine64 xvfb xdotool imagemagick icoutils librsvg2-bin"
  [guest]="qemu-system-x86 debootstrap e2fsprogs"
  [browser]="chromium chromium-driver python3-selenium fonts-dejavu-core firefox-esr python3-websockets"
)
# quick: the core and its unit tests; fuzzing and the sanitizers; the linters
#   of the scripts and the page, Node for the page's reader, and esbuild,
#   which joins the page, for the joiner's tests.
# release: the Windows programs (the page minified into historial.exe), the
#   archive and the installers, signing them and a token for its tests.
# wine: runs the x86-64 build here (64-bit only); the refusal's message box
#   and its screenshots; the icon and its checks.
# guest: the 32-bit guest that runs the PE32.
# browser: the history page in Chromium through its driver, and in Firefox
#   over WebDriver BiDi.
# harness needs nothing beyond quick's.
declare -A tier_needs=([quick]="" [harness]="quick" [release]="quick" [wine]="release" [guest]="wine"
                       [browser]="wine" [all]="quick harness release wine guest browser")

tiers=()
add_tier() {
  local tier=$1 needed
  [[ -v "tier_needs[$tier]" ]] || {
    echo "install-deps: no tier '$tier'; the tiers: ${!tier_needs[*]}" >&2
    exit 2
  }
  [[ " ${tiers[*]} " == *" $tier "* ]] && return 0
  for needed in ${tier_needs[$tier]}; do add_tier "$needed"; done
  tiers+=("$tier")
}
[ $# -gt 0 ] || set -- all
for tier in "$@"; do add_tier "$tier"; done

packages=()
for tier in "${tiers[@]}"; do
  # Word splitting of the lists above is wanted.
  # shellcheck disable=SC2206
  packages+=(${tier_packages[$tier]:-})
done
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/release/sign-tool.sh
. "$here/release/sign-tool.sh"

# Releases are signed and checked with one osslsigncode version; Debian 12's
# main archive has an older one, its backports the one wanted. A backports
# source the machine already has is used as it is; otherwise one is added on
# the mirror this machine's apt uses for bookworm.
backports_signing_tool() {
  [ "$(osslsigncode_version)" = "$STARTLOG_OSSLSIGNCODE_VERSION" ] && return 0
  if ! apt-cache madison osslsigncode | grep -q "| *${STARTLOG_OSSLSIGNCODE_VERSION}[-.]"; then
    local mirror
    # $(REPO_URI) and $(RELEASE) are apt's own placeholders, not the shell's.
    # shellcheck disable=SC2016
    mirror=$(apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
      awk '$2 == "bookworm" { print $1; exit }')
    [ -n "$mirror" ] || { echo "install-deps: apt names no bookworm mirror to take backports from" >&2; return 1; }
    echo "install-deps: adding bookworm-backports from $mirror, for osslsigncode $STARTLOG_OSSLSIGNCODE_VERSION"
    printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\n' "$mirror" \
      >/etc/apt/sources.list.d/startlog-backports.sources
    apt-get update -q
  fi
  local version
  version=$(apt-cache madison osslsigncode |
    awk -F' *[|] *' -v want="$STARTLOG_OSSLSIGNCODE_VERSION" 'index($2, want) == 1 { print $2; exit }')
  [ -n "$version" ] || { echo "install-deps: no osslsigncode $STARTLOG_OSSLSIGNCODE_VERSION in apt's sources" >&2; return 1; }
  echo "install-deps: installing osslsigncode $version"
  apt-get install -y -q --no-install-recommends "osslsigncode=$version"
  require_osslsigncode install-deps
}

# The release tier's osslsigncode is the pinned one, from backports if need be.
signing=no
[[ " ${tiers[*]} " == *" release "* ]] && signing=yes
signing_tool_wanted() {
  [ "$signing" = yes ] && [ "$(osslsigncode_version)" != "$STARTLOG_OSSLSIGNCODE_VERSION" ]
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# The browser tier's checker of the page's accessibility, axe-core, from npm
# at the version its lock pins, once (harness/browsers/axe.py says where).
# npm comes with Debian's nodejs package here, or alone as Debian's npm.
axe=$here/../harness/browsers/axe.py
npm_tools() {
  [[ " ${tiers[*]} " == *" browser "* ]] || return 0
  python3 "$axe" --installed && return 0
  if ! command -v npm >/dev/null; then
    [ "$(id -u)" -eq 0 ] || { echo "install-deps: installing npm needs root" >&2; return 1; }
    echo "install-deps: installing npm"
    apt-get install -y -q --no-install-recommends npm
  fi
  python3 "$axe" --install
}

if [ ${#missing[@]} -eq 0 ] && ! signing_tool_wanted; then
  npm_tools
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: installing needs root; missing for ${tiers[*]}: ${missing[*]:-none}" >&2
  if signing_tool_wanted; then
    echo "install-deps: and osslsigncode ${STARTLOG_OSSLSIGNCODE_VERSION} wanted," \
      "$(osslsigncode_version || true) here" >&2
  fi
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ "$signing" = yes ]; then
  backports_signing_tool
fi
npm_tools
