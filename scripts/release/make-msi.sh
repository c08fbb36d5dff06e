#!/usr/bin/env bash
# Builds the per-user installer from packaging/startlog.wxs with wixl.
# Usage: make-msi.sh PROGRAMS VERSION OUTPUT, PROGRAMS being the folder that
# holds common.sh's release_programs (make-dist.sh gives the release's).
#
# Reproducible: wixl stamps the clock's time and a random package code, so it
# runs with the clock standing still at SOURCE_DATE_EPOCH (the release's time,
# common.sh's release_time: make-dist.sh's when it runs this, else the time
# of the last commit; faketime -f, since a plain faketime lets the clock run
# on from there and a build that crosses a second stamps a later time), and
# the package code is set afterwards from what went in. The product code is
# derived from the version: each version has its own, as a major upgrade
# needs, and the same version always the same.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/release/common.sh
. "$here/scripts/release/common.sh"
[ $# -eq 3 ] || { echo "usage: make-msi.sh PROGRAMS VERSION OUTPUT" >&2; exit 2; }
programs=$1
version=$2
output=$3
for name in "${release_programs[@]}"; do
  [ -f "$programs/$name" ] || { echo "make-msi: $programs/$name is not built" >&2; exit 1; }
done
for tool in wixl msibuild faketime; do
  command -v "$tool" >/dev/null || { echo "make-msi: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
release_time "$here"
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$here/packaging/startlog.wxs")
description=$(sed -n 's/.*<Package Description="\([^"]*\)".*/\1/p' "$here/packaging/startlog.wxs")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$here/packaging/startlog.wxs" "$stage/"
for name in "${release_programs[@]}"; do
  cp "$programs/$name" "$stage/"
done
cp "$here/packaging/LEEME.txt" "$stage/"
python3 "$here/scripts/make-history-page.py" "$stage/Historial de Arranques.html"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
# The tables' code page: wixl leaves it neutral, which Windows reads in each
# machine's own ANSI code page, and the Spanish words need windows-1252.
tables=$(mktemp -d)
trap 'rm -rf "$stage" "$tables"' EXIT
printf '\r\n\r\n1252\t_ForceCodepage\r\n' > "$tables/_ForceCodepage.idt"

name_uuid() {
  python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
    "$upgrade_code" "$1"
}
product_code=$(name_uuid "startlog $version")
# The files in one order on every machine, whatever its locale.
package_code=$(name_uuid "package $version $(LC_COLLATE=C; cat "$stage"/* | sha256sum | cut -c1-64)")

frozen=$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
mkdir -p "$(dirname "$output")"
(cd "$stage" && TZ=UTC faketime -f "$frozen" wixl -a x86 -D "Version=$version" \
  -D "ProductCode=$product_code" -o "$stage/out.msi" startlog.wxs)
TZ=UTC faketime -f "$frozen" msibuild "$stage/out.msi" -i "$tables/_ForceCodepage.idt" \
  -s "$description" startlog "Intel;1033" "{$package_code}"
# Into place whole, beside the output first: whoever reads it sees one build.
cp "$stage/out.msi" "$output.$$"
mv "$output.$$" "$output"
