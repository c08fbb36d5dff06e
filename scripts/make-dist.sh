#!/usr/bin/env bash
# Writes dist/startlog-<version>-win32.zip (the PE32, the README and the
# LICENSE), the per-user installer dist/startlog-<version>.msi
# (scripts/make-msi.sh) and dist/SHA256SUMS. The version is the one in
# CMakeLists.txt. Both are reproducible: the archive's entries carry
# SOURCE_DATE_EPOCH (by default the time of the last commit) and no owner or
# extra fields, and the installer is built at that time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(startlog VERSION \([0-9][0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "make-dist: no version in CMakeLists.txt" >&2
  exit 1
fi
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 315532800)}
program="$here/build/win32/startlog.exe"
[ -f "$program" ] || { echo "make-dist: $program is not built" >&2; exit 1; }

name="startlog-$version-win32"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$program" "$here/README.md" "$here/LICENSE" "$stage/$name/"
chmod 0644 "$stage/$name/"*
touch -d "@$epoch" "$stage/$name" "$stage/$name/"*

mkdir -p "$here/dist"
rm -f "$here/dist/$name.zip"
(cd "$stage" && TZ=UTC zip -X -D -q "$here/dist/$name.zip" "$name/LICENSE" "$name/README.md" "$name/startlog.exe")
SOURCE_DATE_EPOCH=$epoch "$here/scripts/make-msi.sh" "$program" "$version" "$here/dist/startlog-$version.msi"
(cd "$here/dist" && sha256sum "$name.zip" "startlog-$version.msi" > SHA256SUMS)
echo "dist/$name.zip"
echo "dist/startlog-$version.msi"
cat "$here/dist/SHA256SUMS"
