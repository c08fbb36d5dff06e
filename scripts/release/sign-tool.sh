# shellcheck shell=bash
# Sourced by common.sh, and by scripts/install-deps.sh to install it: the one
# version of osslsigncode that signs a release and that checks it. Versions
# write a signed file differently (2.5 and 2.9 encode one field of a signed PE
# each their own way), so a signature attached by another version does not
# give back the released bytes, and a release signed by another version would
# not be the one its commit and signatures rebuild. Apart from common.sh since
# installing the tool needs this and none of the release's other facts.
STARTLOG_OSSLSIGNCODE_VERSION=2.9

# The version of the osslsigncode on PATH, such as 2.9; empty if none.
osslsigncode_version() {
  command -v osslsigncode >/dev/null || return 0
  osslsigncode --version 2>/dev/null | sed -n '1s/^osslsigncode \([0-9][0-9.]*\).*/\1/p'
}

# require_osslsigncode WHO [VERSION]: fails, saying why, unless the
# osslsigncode on PATH is VERSION (by default the one releases are signed with).
require_osslsigncode() {
  local who=$1 wanted=${2:-$STARTLOG_OSSLSIGNCODE_VERSION} found
  local how="Install osslsigncode $wanted."
  if [ "$wanted" = 2.9 ]; then
    how="Debian 12 has 2.9 in bookworm-backports (apt-get install -t bookworm-backports osslsigncode); its main archive has 2.5."
  fi
  if ! command -v osslsigncode >/dev/null; then
    echo "$who: osslsigncode is missing: version $wanted is needed. $how" >&2
    return 1
  fi
  found=$(osslsigncode_version)
  if [ "$found" != "$wanted" ]; then
    echo "$who: osslsigncode $wanted is needed, but $(command -v osslsigncode) is version ${found:-unknown}:" \
      "another version writes signed files differently, so the release would not come out byte for byte. $how" >&2
    return 1
  fi
}
