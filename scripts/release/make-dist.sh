#!/usr/bin/env bash
# Writes the release into dist/ (STARTLOG_DIST_DIR puts it elsewhere):
#   startlog-<version>-win32.zip  the PE32, LEEME.txt, the LICENSE and the
#                                 history page, "Historial de Arranques.html"
#   startlog-<version>.msi        the per-user installer (make-msi.sh)
#   SHA256SUMS                    the checksums of those two
#   COMMIT                        the commit they were built from, for
#                                 check-release.sh
# (the names, the version and the time are common.sh's). Both are
# reproducible: the archive's entries carry SOURCE_DATE_EPOCH (by default the
# time of the last commit, decided here for make-msi.sh and sign.sh too) and
# no owner or extra fields, and the installer is built at that time.
#
# With a key in the environment (see sign.sh: STARTLOG_SIGN_PKCS12 or
# STARTLOG_SIGN_PKCS11_KEY, and the rest) the program is signed before it goes
# into the archive and the installer, and the installer after it is built. The
# signed program is also left at build/signed/startlog.exe, and each signature
# is written alone to signatures/ (startlog.exe.p7, startlog-<version>.msi.p7,
# with the osslsigncode version that made them), so that check-release.sh can
# attach them to a rebuild of the commit and compare. Without a key nothing is
# signed and there is no signatures/.
#
# STARTLOG_DIST_PROGRAM packages another build of the program than
# build/win32/startlog.exe: check-release.sh gives the rebuilt one with the
# release's signature attached.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/release/common.sh
. "$here/scripts/release/common.sh"
version=$(release_version "$here")
release_names "$version"
release_time "$here"
program=${STARTLOG_DIST_PROGRAM:-$here/build/win32/startlog.exe}
[ -f "$program" ] || { echo "make-dist: $program is not built" >&2; exit 1; }
dist=${STARTLOG_DIST_DIR:-$here/dist}

signing=no
for variable in "${STARTLOG_SIGNING_KEYS[@]}"; do
  [ -z "${!variable:-}" ] || signing=yes
done
if [ "$signing" = no ]; then
  # A variable for signing without a key is most likely a key that went
  # missing: say so rather than make an unsigned release unasked.
  for variable in "${STARTLOG_SIGNING_SETTINGS[@]}"; do
    if [ -n "${!variable:-}" ]; then
      echo "make-dist: $variable is set but no key is: set one of ${STARTLOG_SIGNING_KEYS[*]}, or unset $variable for an unsigned release" >&2
      exit 1
    fi
  done
fi
if [ "$signing" = yes ]; then
  require_osslsigncode make-dist
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
out="$stage/out"
mkdir -p "$out" "$stage/$release_folder"

# extract_signature SIGNED OUT: the signature alone, for check-release.sh to
# attach to a rebuild.
extract_signature() {
  if ! osslsigncode extract-signature -in "$1" -out "$2" > "$stage/extract.log" 2>&1; then
    echo "make-dist: the signature of $1 cannot be read back:" >&2
    cat "$stage/extract.log" >&2
    exit 1
  fi
}

# Only a signed release leaves a signed program: one from an earlier release
# would not be the program in this one.
signed_program="$here/$release_signed_program"
if [ ! "$program" -ef "$signed_program" ]; then
  rm -f "$signed_program"
fi
if [ "$signing" = yes ]; then
  "$here/scripts/release/sign.sh" "$program" "$signed_program"
  program=$signed_program
fi

cp "$program" "$here/packaging/LEEME.txt" "$here/LICENSE" "$stage/$release_folder/"
python3 "$here/scripts/make-history-page.py" "$stage/$release_folder/Historial de Arranques.html"
chmod 0644 "$stage/$release_folder/"*
touch -d "@$SOURCE_DATE_EPOCH" "$stage/$release_folder" "$stage/$release_folder/"*
(cd "$stage" && TZ=UTC zip -X -D -q "$out/$release_archive" "$release_folder/Historial de Arranques.html" \
  "$release_folder/LEEME.txt" "$release_folder/LICENSE" "$release_folder/startlog.exe")

if [ "$signing" = yes ]; then
  "$here/scripts/release/make-msi.sh" "$program" "$version" "$stage/unsigned.msi"
  "$here/scripts/release/sign.sh" "$stage/unsigned.msi" "$out/$release_installer"
  mkdir "$out/$release_signatures"
  extract_signature "$program" "$out/$release_program_signature"
  extract_signature "$out/$release_installer" "$out/$release_installer_signature"
  osslsigncode_version > "$out/$release_signing_tool"
else
  "$here/scripts/release/make-msi.sh" "$program" "$version" "$out/$release_installer"
fi
(cd "$out" && sha256sum "$release_archive" "$release_installer" > SHA256SUMS)

# The commit, for check-release.sh to rebuild; a work tree with changes that
# no commit holds is marked, since its release cannot be rebuilt from one.
if commit=$(git -C "$here" rev-parse --verify -q HEAD 2>/dev/null); then
  echo "$commit" > "$out/COMMIT"
  if [ -n "$(git -C "$here" status --porcelain 2>/dev/null)" ]; then
    echo "modified: built from a work tree with changes not in this commit" >> "$out/COMMIT"
    echo "make-dist: the work tree has changes not committed: check-release.sh cannot rebuild this release from $commit" >&2
  fi
else
  echo "make-dist: not in a git work tree: the release names no commit (no COMMIT file)" >&2
fi

# The release into place, and nothing of an earlier one left
# beside it (old signatures would not fit the new files).
mkdir -p "$dist"
rm -rf "$dist/${release_signatures:?}"
rm -f "$dist/$release_archive" "$dist/$release_installer" "$dist/SHA256SUMS" "$dist/COMMIT"
cp -R "$out/." "$dist/"
for file in "$release_archive" "$release_installer" SHA256SUMS; do
  echo "$dist/$file"
done
if [ "$signing" = yes ]; then
  echo "$dist/$release_signatures/ (signed: $signed_program)"
fi
cat "$dist/SHA256SUMS"
