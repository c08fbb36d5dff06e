#!/usr/bin/env bash
# Checks that a release is what its commit builds: rebuilds the program from
# that commit in a temporary clone of this repository, attaches the release's
# own signatures to the rebuilt files, and compares them byte for byte with
# the release's: each program inside the archive, the archive, each
# installer; and that the product codes the release publishes are its
# installers' own. Any that differs is named, and the check fails.
#
# Usage: check-release.sh RELEASE-FOLDER [COMMIT]
#   RELEASE-FOLDER  what make-dist.sh wrote (dist/): the archive, the
#                   installers, SHA256SUMS, COMMIT and, if signed, signatures/
#   COMMIT          the commit to rebuild; by default the one in COMMIT
#
# It checks in one direction only: signatures are attached to the rebuild,
# never removed from the release (removing a signature from an installer does
# not give back the unsigned bytes). It shows that the release holds nothing
# but the commit's build and these signatures; whose signatures they are is
# for `osslsigncode verify -CAfile <the signer's CA>` to say.
#
# The rebuild uses the release's time as make-dist.sh does: the commit's, or
# SOURCE_DATE_EPOCH if it is set here (for a release made with it set).
#
# With STARTLOG_CHECK_REBUILT set to a folder, the programs a commit builds
# here are kept there, in a folder named by the commit, and a later check of
# a release of that commit takes them from there instead of building them
# again (checking several releases of one commit, or copies of one, rebuilds
# it once). Keep such a folder only as long as this machine's compilers do
# not change. Unset, every check rebuilds.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/release/common.sh
. "$here/scripts/release/common.sh"
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: check-release.sh RELEASE-FOLDER [COMMIT]" >&2
  exit 2
fi
[ -d "$1" ] || { echo "check-release: $1 is not a folder" >&2; exit 2; }
release=$(cd "$1" && pwd)
for tool in git cmake python3 sha256sum msiinfo; do
  command -v "$tool" >/dev/null || { echo "check-release: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

if [ $# -eq 2 ]; then
  commit=$2
elif [ -f "$release/COMMIT" ]; then
  commit=$(sed -n '1p' "$release/COMMIT")
  if grep -q '^modified' "$release/COMMIT"; then
    echo "check-release: $release/COMMIT says the release was built from a work tree with changes not in $commit: expect it to differ" >&2
  fi
else
  echo "check-release: $release has no COMMIT file: give the commit it was built from as the second argument" >&2
  exit 2
fi

failed=()
differs() {
  failed+=("$1")
  echo "check-release: DIFFERS: $1: $2" >&2
}

# The checksums first: they are what a downloader checks.
[ -f "$release/SHA256SUMS" ] || { echo "check-release: $release has no SHA256SUMS" >&2; exit 1; }
while read -r digest file; do
  [ -n "$file" ] || continue
  if [ ! -f "$release/$file" ]; then
    differs "$file" "named in SHA256SUMS but missing from the release"
  elif [ "$(sha256sum < "$release/$file" | cut -d' ' -f1)" != "$digest" ]; then
    differs "$file" "its SHA-256 is not the one in SHA256SUMS"
  fi
done < "$release/SHA256SUMS"

signed=no
if [ -d "$release/$release_signatures" ]; then
  signed=yes
  # A release is checked with the version of osslsigncode that signed it.
  wanted=$STARTLOG_OSSLSIGNCODE_VERSION
  if [ -f "$release/$release_signing_tool" ]; then
    wanted=$(cat "$release/$release_signing_tool")
  fi
  require_osslsigncode check-release "$wanted"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source="$work/source"
if ! git clone --quiet --no-checkout "$here" "$source" 2> "$work/clone.log"; then
  echo "check-release: cannot clone $here:" >&2
  cat "$work/clone.log" >&2
  exit 1
fi
if ! git -C "$source" -c advice.detachedHead=false checkout --quiet --detach "$commit" 2> "$work/checkout.log"; then
  echo "check-release: commit $commit is not in the repository at $here (fetch it first):" >&2
  cat "$work/checkout.log" >&2
  exit 1
fi
commit=$(git -C "$source" rev-parse HEAD)
# The commit's own make-dist.sh packages the rebuild; older commits keep it
# where it lay before scripts/release/.
make_dist=scripts/release/make-dist.sh
[ -f "$source/$make_dist" ] || make_dist=scripts/make-dist.sh
if ! [ -f "$source/$make_dist" ] || ! grep -q STARTLOG_DIST_PROGRAM "$source/$make_dist"; then
  echo "check-release: commit $commit is older than releases that can be checked: its make-dist.sh cannot package a given program" >&2
  exit 1
fi
# The programs the commit ships, as its own common.sh lists them; commits
# from before historial.exe shipped startlog.exe alone and took it by its path
# (STARTLOG_DIST_PROGRAM, given below for them).
if grep -q STARTLOG_DIST_PROGRAMS "$source/$make_dist"; then
  mapfile -t programs < <(bash -c '. "$1/scripts/release/common.sh" && printf "%s\n" "${release_programs[@]}"' \
    common "$source")
  [ ${#programs[@]} -gt 0 ] || { echo "check-release: commit $commit's common.sh names no programs" >&2; exit 1; }
else
  programs=(startlog.exe)
fi
version=$(release_version "$source")
release_names "$version"
built_programs="$source/build/win32"
kept=${STARTLOG_CHECK_REBUILT:+$STARTLOG_CHECK_REBUILT/$commit}
if [ -n "$kept" ] && [ -d "$kept" ]; then
  built_programs=$kept
  echo "check-release: taking the programs $commit built (startlog $version: ${programs[*]}) from $kept"
else
  echo "check-release: rebuilding $commit (startlog $version: ${programs[*]}) in $source"
  if ! (cd "$source" && cmake --preset win32 && cmake --build --preset win32 --target "${programs[@]%.exe}" -j "$(nproc)") \
    > "$work/build.log" 2>&1; then
    echo "check-release: commit $commit does not build:" >&2
    tail -n 40 "$work/build.log" >&2
    exit 1
  fi
  if [ -n "$kept" ]; then
    # Whole or not at all: a check that stops halfway leaves no folder that
    # a later one would take.
    mkdir -p "$STARTLOG_CHECK_REBUILT"
    keeping=$(mktemp -d "$STARTLOG_CHECK_REBUILT/.keeping.XXXXXX")
    for name in "${programs[@]}"; do
      cp "$built_programs/$name" "$keeping/$name"
    done
    mv -T "$keeping" "$kept" 2>/dev/null || rm -rf "$keeping"
  fi
fi

# attach SIGNATURE UNSIGNED OUTPUT: osslsigncode's exit code also says
# whether it trusts the signer's chain, which it cannot here: the bytes it
# writes are the verdict, compared below.
attach() {
  rm -f "$3"
  osslsigncode attach-signature -sigin "$1" -in "$2" -out "$3" > "$work/attach.log" 2>&1 || true
  [ -f "$3" ]
}

# Each program, as in the archive.
rebuilt="$work/programs"
mkdir "$rebuilt"
for name in "${programs[@]}"; do
  built="$built_programs/$name"
  signature=$(release_signature_of "$name")
  if [ "$signed" = no ]; then
    cp "$built" "$rebuilt/$name"
  elif [ ! -f "$release/$signature" ]; then
    differs "$signature" "missing from a signed release"
    cp "$built" "$rebuilt/$name"
  elif ! attach "$release/$signature" "$built" "$rebuilt/$name"; then
    differs "$signature" "osslsigncode cannot attach it to the rebuilt $name: $(tail -n 3 "$work/attach.log" | tr '\n' ' ')"
    cp "$built" "$rebuilt/$name"
  fi
  if [ ! -f "$release/$release_archive" ]; then
    differs "$release_archive" "missing from the release"
  elif ! python3 - "$release/$release_archive" "$release_folder/$name" "$work/released.exe" 2> "$work/unzip.log" <<'EOF'
import shutil, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive, archive.open(sys.argv[2]) as member, \
        open(sys.argv[3], "wb") as out:
    shutil.copyfileobj(member, out)
EOF
  then
    differs "$release_archive" "$name cannot be taken out of it: $(tail -n 1 "$work/unzip.log")"
  elif ! cmp -s "$rebuilt/$name" "$work/released.exe"; then
    differs "$name (in $release_archive)" "not the program commit $commit builds$([ "$signed" = yes ] && echo ", with $signature attached")"
  fi
done

# The archive and the installer, packaged by the commit's own make-dist.sh
# around the program above: a clean build, without a key, at the release's
# time, decided here since this is the outermost script.
release_time "$source"
epoch=$SOURCE_DATE_EPOCH
if ! (cd "$source" && unset "${STARTLOG_CLEARED_FOR_CLEAN_BUILD[@]}" &&
  SOURCE_DATE_EPOCH=$epoch STARTLOG_DIST_DIR="$work/dist" STARTLOG_DIST_PROGRAMS="$rebuilt" \
  STARTLOG_DIST_PROGRAM="$rebuilt/startlog.exe" "$make_dist") \
  > "$work/dist.log" 2>&1; then
  echo "check-release: commit $commit's make-dist.sh failed:" >&2
  cat "$work/dist.log" >&2
  exit 1
fi
if [ -f "$release/$release_archive" ] && ! cmp -s "$work/dist/$release_archive" "$release/$release_archive"; then
  differs "$release_archive" "not the archive commit $commit packages"
fi
# Each installer the commit builds (a commit from before the per-machine one
# builds the per-user one alone, and its release holds that one alone).
checked=()
for name in "${release_installers[@]}"; do
  if [ ! -f "$work/dist/$name" ]; then
    [ ! -f "$release/$name" ] || differs "$name" "in the release, but commit $commit builds no such installer"
    continue
  fi
  checked+=("$name")
  signature=$(release_signature_of "$name")
  installer="$work/dist/$name"
  if [ "$signed" = yes ]; then
    if [ ! -f "$release/$signature" ]; then
      differs "$signature" "missing from a signed release"
    elif ! attach "$release/$signature" "$work/dist/$name" "$work/$name"; then
      differs "$signature" "osslsigncode cannot attach it to the rebuilt installer: $(tail -n 3 "$work/attach.log" | tr '\n' ' ')"
    else
      installer="$work/$name"
    fi
  fi
  if [ ! -f "$release/$name" ]; then
    differs "$name" "missing from the release"
  elif ! cmp -s "$installer" "$release/$name"; then
    differs "$name" "not the installer commit $commit builds$([ "$signed" = yes ] && echo ", with $signature attached")"
  fi
done

# The product codes it publishes, as its installers hold them (a commit from
# before they were published writes none, and its release has none).
if [ -f "$work/dist/$release_product_codes" ]; then
  present=()
  for name in "${checked[@]}"; do
    [ ! -f "$release/$name" ] || present+=("$name")
  done
  if [ ! -f "$release/$release_product_codes" ]; then
    differs "$release_product_codes" "missing from the release"
  elif ! list_product_codes "$release" "${present[@]}" > "$work/product-codes" 2> "$work/product-codes.log"; then
    differs "$release_product_codes" "the installers' own cannot be read: $(tr '\n' ' ' < "$work/product-codes.log")"
  elif ! cmp -s "$work/product-codes" "$release/$release_product_codes"; then
    differs "$release_product_codes" "not the product codes of the release's installers, which are: $(tr '\r\n\t' '; ' < "$work/product-codes")"
  fi
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "check-release: FAILED: $release is not commit $commit's release; these differ:" >&2
  printf '%s\n' "${failed[@]}" | awk '!seen[$0]++ { print "  " $0 }' >&2
  exit 1
fi
echo "check-release: OK: $release is commit $commit's release, byte for byte$([ "$signed" = yes ] && echo ', with its signatures'):"
echo "  ${programs[*]} (in $release_archive), $release_archive, ${checked[*]}$([ -f "$work/dist/$release_product_codes" ] && echo ", $release_product_codes")"
