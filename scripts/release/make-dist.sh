#!/usr/bin/env bash
# Writes the release into dist/ (STARTLOG_DIST_DIR puts it elsewhere):
#   startlog-<version>-win32.zip  the programs (common.sh's release_programs:
#                                 startlog.exe, historial.exe and
#                                 copiar-registro.exe, all PE32),
#                                 LEEME.txt, the LICENSE and the history page,
#                                 "Historial de Arranques.html"
#   startlog-<version>.msi        the per-user installer (make-msi.sh)
#   startlog-<version>-per-machine.msi
#                                 the per-machine installer, whose scheduled
#                                 task records every start and every sign-in
#                                 (make-msi.sh per-machine)
#   startlog-<version>-product-codes.txt
#                                 each installer's product code, which
#                                 differs between builds of one version
#                                 (make-msi.sh says why), read from the
#                                 installers as published: one line each, the
#                                 installer's name, a tab, its code in braces,
#                                 CR LF (common.sh's list_product_codes)
#   SHA256SUMS                    the checksums of those four
#   COMMIT                        the commit they were built from, for
#                                 check-release.sh
# (the names, the version and the time are common.sh's). All are
# reproducible: the archive's entries carry SOURCE_DATE_EPOCH (by default the
# time of the last commit, decided here for make-msi.sh and sign.sh too) and
# no owner or extra fields, and the installers are built at that time.
#
# With a key in the environment (see sign.sh: STARTLOG_SIGN_PKCS12 or
# STARTLOG_SIGN_PKCS11_KEY, and the rest) each program is signed before it
# goes into the archive and the installers, and each installer after it is
# built. The signed programs are also left in build/signed/, and each
# signature is written alone to signatures/ (startlog.exe.p7,
# historial.exe.p7, startlog-<version>.msi.p7,
# startlog-<version>-per-machine.msi.p7, with the osslsigncode version that
# made them), so that check-release.sh can attach them to a rebuild of
# the commit and compare. Without a key nothing is signed and there is no
# signatures/.
#
# STARTLOG_DIST_PROGRAMS packages the programs of another folder than
# build/win32/: check-release.sh gives the rebuilt ones with the release's
# signatures attached.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/release/common.sh
. "$here/scripts/release/common.sh"
version=$(release_version "$here")
release_names "$version"
release_time "$here"
programs=${STARTLOG_DIST_PROGRAMS:-$here/build/win32}
for name in "${release_programs[@]}"; do
  [ -f "$programs/$name" ] || { echo "make-dist: $programs/$name is not built" >&2; exit 1; }
done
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
command -v msiinfo >/dev/null || { echo "make-dist: msiinfo is missing: run scripts/install-deps.sh" >&2; exit 1; }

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

# Only a signed release leaves signed programs: one from an earlier release
# would not be the program in this one.
signed_programs="$here/$release_signed_programs"
if [ ! "$programs" -ef "$signed_programs" ]; then
  for name in "${release_programs[@]}"; do
    rm -f "$signed_programs/$name"
  done
fi
if [ "$signing" = yes ]; then
  mkdir -p "$signed_programs"
  for name in "${release_programs[@]}"; do
    "$here/scripts/release/sign.sh" "$programs/$name" "$signed_programs/$name"
  done
  programs=$signed_programs
fi

for name in "${release_programs[@]}"; do
  cp "$programs/$name" "$stage/$release_folder/"
done
cp "$here/packaging/LEEME.txt" "$here/LICENSE" "$stage/$release_folder/"
python3 "$here/scripts/make-history-page.py" "$stage/$release_folder/Historial de Arranques.html"
chmod 0644 "$stage/$release_folder/"*
touch -d "@$SOURCE_DATE_EPOCH" "$stage/$release_folder" "$stage/$release_folder/"*
# The entries in the order of their names, whatever the shell's locale.
(cd "$stage" && find "$release_folder" -type f | LC_ALL=C sort |
  TZ=UTC zip -X -D -q "$out/$release_archive" -@)

for i in "${!release_installers[@]}"; do
  installer=${release_installers[$i]}
  if [ "$signing" = yes ]; then
    "$here/scripts/release/make-msi.sh" "$programs" "$version" "$stage/unsigned.msi" "${release_installer_kinds[$i]}"
    "$here/scripts/release/sign.sh" "$stage/unsigned.msi" "$out/$installer"
  else
    "$here/scripts/release/make-msi.sh" "$programs" "$version" "$out/$installer" "${release_installer_kinds[$i]}"
  fi
done
if [ "$signing" = yes ]; then
  mkdir "$out/$release_signatures"
  for name in "${release_programs[@]}"; do
    extract_signature "$programs/$name" "$out/$(release_signature_of "$name")"
  done
  for name in "${release_installers[@]}"; do
    extract_signature "$out/$name" "$out/$(release_signature_of "$name")"
  done
  osslsigncode_version > "$out/$release_signing_tool"
fi
# Read from the installers once signed: what is published is what Windows reads.
list_product_codes "$out" "${release_installers[@]}" > "$out/$release_product_codes"
(cd "$out" && sha256sum "$release_archive" "${release_installers[@]}" "$release_product_codes" > SHA256SUMS)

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
rm -f "$dist/$release_archive" "${release_installers[@]/#/$dist/}" "$dist/$release_product_codes" \
  "$dist/SHA256SUMS" "$dist/COMMIT"
cp -R "$out/." "$dist/"
for file in "$release_archive" "${release_installers[@]}" "$release_product_codes" SHA256SUMS; do
  echo "$dist/$file"
done
if [ "$signing" = yes ]; then
  echo "$dist/$release_signatures/ (signed: $signed_programs/)"
fi
cat "$dist/SHA256SUMS"
