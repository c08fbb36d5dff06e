#!/usr/bin/env bash
# Builds an installer with wixl: the per-user one from packaging/startlog.wxs,
# or the per-machine one, whose scheduled task records every start of the
# machine and every sign-in, from packaging/startlog-per-machine.wxs.
# Usage: make-msi.sh PROGRAMS VERSION OUTPUT [per-user|per-machine], PROGRAMS
# being the folder that holds common.sh's release_programs (make-dist.sh gives
# the release's); per-user when the last is left out.
#
# What wixl cannot write (a component's condition, a rollback action, a
# RemoveFile row for a folder other than its component's)
# packaging/<the .wxs's name>.sql says, one SQL statement a line, and msibuild
# adds it afterwards. The per-machine
# package also carries its task's definition, packaging/startlog-tarea.xml,
# written out here twice: once for 64-bit Windows and once for 32-bit
# Windows, each naming that Windows' x86 Program Files, and with the
# version, in UTF-16 with CRLF line ends, as Task Scheduler writes its own.
#
# Reproducible: wixl stamps the clock's time and a random package code, so it
# runs with the clock standing still at SOURCE_DATE_EPOCH (the release's time,
# common.sh's release_time: make-dist.sh's when it runs this, else the time
# of the last commit; faketime -f, since a plain faketime lets the clock run
# on from there and a build that crosses a second stamps a later time), and
# the package code is set afterwards from what went in. The product code is
# derived from the package's upgrade code, the version and what went in:
# each version of each package has its own, as a major upgrade needs, and so
# does each build of one version with other bytes (signed programs or
# unsigned ones, say), so that either installs over the other as a major
# upgrade, where one product code in two packages would be refused (1638) at
# every attempt, such as each boot of a machine that Group Policy assigns one
# and that has the other; the same bytes always give the same codes.
# make-dist.sh publishes each package's product code, since no version
# tells it.
#
# Such an upgrade needs the Upgrade table's row that finds earlier installs to
# take in this version too (VersionMaxInclusive), which wixl's MajorUpgrade
# cannot say: that row is written again here, for both packages. A newer
# version installed still refuses this one, with the package's message: the
# row that finds it starts after this version.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/release/common.sh
. "$here/scripts/release/common.sh"
usage="usage: make-msi.sh PROGRAMS VERSION OUTPUT [per-user|per-machine]"
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "$usage" >&2; exit 2; }
programs=$1
version=$2
output=$3
case ${4:-per-user} in
  per-user) source=startlog ;;
  per-machine) source=startlog-per-machine ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
for name in "${release_programs[@]}"; do
  [ -f "$programs/$name" ] || { echo "make-msi: $programs/$name is not built" >&2; exit 1; }
done
for tool in wixl msibuild faketime iconv; do
  command -v "$tool" >/dev/null || { echo "make-msi: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
release_time "$here"
wxs="$here/packaging/$source.wxs"
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$wxs")
# The summary's strings are in its code page, 1252, as Windows reads them:
# msibuild stores the bytes it is given.
description=$(sed -n 's/.*<Package Description="\([^"]*\)".*/\1/p' "$wxs" | iconv -f UTF-8 -t CP1252)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$wxs" "$stage/"
# (Its rows go in with msibuild below; beside it, they count in the package code.)
sql="$here/packaging/$source.sql"
[ ! -f "$sql" ] || cp "$sql" "$stage/"
for name in "${release_programs[@]}"; do
  cp "$programs/$name" "$stage/"
done
cp "$here/packaging/LEEME.txt" "$stage/"
python3 "$here/scripts/make-history-page.py" "$stage/Historial de Arranques.html"
if [ "$source" = startlog-per-machine ]; then
  # task_definition COMMAND OUT: the task's definition, starting COMMAND.
  task_definition() {
    local text
    text=$(cat "$here/packaging/startlog-tarea.xml")
    text=${text//@COMMAND@/"$1"}
    text=${text//@VERSION@/"$version"}
    if grep -q '@[A-Z]*@' <<<"$text"; then
      echo "make-msi: packaging/startlog-tarea.xml has a placeholder left: $(grep -o '@[A-Z]*@' <<<"$text" | head -n 1)" >&2
      exit 1
    fi
    { printf '\xff\xfe'
      printf '<?xml version="1.0" encoding="UTF-16"?>\n%s\n' "$text" | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE
    } > "$2"
  }
  task_definition '%ProgramFiles(x86)%\startlog\startlog.exe' "$stage/startlog-tarea-64.xml"
  task_definition '%ProgramFiles%\startlog\startlog.exe' "$stage/startlog-tarea-32.xml"
fi
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
# The tables' code page: wixl leaves it neutral, which Windows reads in each
# machine's own ANSI code page, and the Spanish words need windows-1252.
tables=$(mktemp -d)
trap 'rm -rf "$stage" "$tables"' EXIT
printf '\r\n\r\n1252\t_ForceCodepage\r\n' > "$tables/_ForceCodepage.idt"
# The rows wixl cannot write, as queries for msibuild: earlier installs of
# this version found for the upgrade too (a key column cannot be updated:
# the row goes, and comes back with 513, MigrateFeatures and
# VersionMaxInclusive), then the package's own.
upgrade_columns="\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`"
queries=(-q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
  -q "INSERT INTO \`Upgrade\` ($upgrade_columns) VALUES ('{$upgrade_code}', '$version', 513, 'WIX_UPGRADE_DETECTED')")
if [ -f "$sql" ]; then
  while IFS= read -r query; do
    case $query in
      '' | '#'*) ;;
      *) queries+=(-q "$query") ;;
    esac
  done < "$sql"
fi

name_uuid() {
  python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
    "$upgrade_code" "$1"
}
# What went in: the files in one order on every machine, whatever its locale.
contents=$(LC_COLLATE=C; cat "$stage"/* | sha256sum | cut -c1-64)
product_code=$(name_uuid "startlog $version $contents")
package_code=$(name_uuid "package $version $contents")

frozen=$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
mkdir -p "$(dirname "$output")"
(cd "$stage" && TZ=UTC faketime -f "$frozen" wixl -a x86 -D "Version=$version" \
  -D "ProductCode=$product_code" -o "$stage/out.msi" "$source.wxs")
TZ=UTC faketime -f "$frozen" msibuild "$stage/out.msi" -i "$tables/_ForceCodepage.idt" "${queries[@]}" \
  -s "$description" startlog "Intel;1033" "{$package_code}"
# Into place whole, beside the output first: whoever reads it sees one build.
cp "$stage/out.msi" "$output.$$"
mv "$output.$$" "$output"
