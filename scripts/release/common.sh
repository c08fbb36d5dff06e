# shellcheck shell=bash
# What the release scripts share, each fact said here and nowhere else: the
# version, the names of the release's files, its time, the variables that
# sign it and what a clean build clears (and, through sign-tool.sh, the one
# osslsigncode version). The scripts beside this one source it;
# tests/release/release.py reads it through release_facts, so that the tests
# check what the scripts do rather than a copy that could drift. README.md
# beside it says which script is for what and who runs it.
#
# Sourcing it only defines names: nothing is read from the tree, decided or
# exported until a function is called, so any script may source it first.

# shellcheck source=scripts/release/sign-tool.sh
. "$(dirname "${BASH_SOURCE[0]}")/sign-tool.sh"

# What names the key (one of the two), and what goes with it (sign.sh tells).
STARTLOG_SIGNING_KEYS=(STARTLOG_SIGN_PKCS12 STARTLOG_SIGN_PKCS11_KEY)
STARTLOG_SIGNING_SETTINGS=(STARTLOG_SIGN_CERT STARTLOG_SIGN_PASSWORD STARTLOG_SIGN_PKCS11_MODULE
  STARTLOG_SIGN_PKCS11_ENGINE STARTLOG_TIMESTAMP_URL)

# A clean build is one whose bytes only its commit decides: whoever asks for
# one (check-release.sh, the tests) clears these and then gives explicitly
# what it means to change: where the release goes, which program it packages,
# a key, its time.
STARTLOG_CLEARED_FOR_CLEAN_BUILD=("${STARTLOG_SIGNING_KEYS[@]}" "${STARTLOG_SIGNING_SETTINGS[@]}"
  STARTLOG_DIST_DIR STARTLOG_DIST_PROGRAMS SOURCE_DATE_EPOCH)

# release_version ROOT: the version of the tree at ROOT, from its
# CMakeLists.txt, where the build takes it too; fails, saying so, if none.
release_version() {
  local version
  version=$(sed -n 's/^project(startlog VERSION \([0-9][0-9.]*\).*/\1/p' "$1/CMakeLists.txt")
  if [ -z "$version" ]; then
    echo "$(basename "$0" .sh): no version in $1/CMakeLists.txt" >&2
    return 1
  fi
  echo "$version"
}

# The programs a release ships, in the archive and in the installers, each
# under the name of the build target that makes it (historial.exe from
# `historial`), the one that runs at each sign-in first. copiar-registro.exe,
# which copies a machine's log to a share, is for the per-machine installer's
# machines: the per-user installer leaves it out.
release_programs=(startlog.exe historial.exe copiar-registro.exe)

# The names of what a release holds, in the release's folder. What
# make-dist.sh writes under these names is what check-release.sh looks for.
# A signed release's signatures, each alone, and the osslsigncode that made them:
release_signatures=signatures
release_signing_tool="$release_signatures/osslsigncode-version"
# release_signature_of NAME: where a signed release keeps the signature of
# NAME (a program or the installer).
release_signature_of() {
  echo "$release_signatures/$1.p7"
}
# release_names VERSION: the names that carry the version, in the caller's
# variables.
release_names() {
  release_folder="startlog-$1-win32"       # the archive's one folder
  release_archive="$release_folder.zip"
  release_installer="startlog-$1.msi"      # per user (make-msi.sh per-user)
  release_installer_signature=$(release_signature_of "$release_installer")
  release_machine_installer="startlog-$1-per-machine.msi"   # make-msi.sh per-machine
  release_machine_installer_signature=$(release_signature_of "$release_machine_installer")
  # Both, each with the kind make-msi.sh builds under that name.
  release_installers=("$release_installer" "$release_machine_installer")
  release_installer_kinds=(per-user per-machine)
  # Each installer's product code (list_product_codes below says how).
  release_product_codes="startlog-$1-product-codes.txt"
}

# list_product_codes FOLDER NAME...: the product code of each installer
# NAME in FOLDER, as its Property table holds it, one line each: its name, a
# tab, the code in braces, a CR LF (Notepad on every Windows reads it). Builds
# of one version have other codes (make-msi.sh says why), so a release
# publishes them for whoever finds an install by its code, such as Intune's
# detection rule. Fails, saying so, for a package without one.
list_product_codes() {
  local folder=$1 name code
  shift
  for name in "$@"; do
    code=$(msiinfo export "$folder/$name" Property | tr -d '\r' |
      sed -n 's/^ProductCode\t\({[0-9A-F-]*}\)$/\1/p')
    if [ -z "$code" ]; then
      echo "$(basename "$0" .sh): $folder/$name has no product code" >&2
      return 1
    fi
    printf '%s\t%s\r\n' "$name" "$code"
  done
}

# Where a signed release leaves its signed programs, in the tree it was built
# in, for whoever tests or ships a program alone.
release_signed_programs=build/signed

# release_time ROOT: the release's time, settled once for every script that
# takes part: the SOURCE_DATE_EPOCH the caller exported, or else the time of
# ROOT's last commit (1980-01-01 outside a git work tree), exported for the
# scripts this one runs. Each script calls it, so whichever runs outermost
# decides and the ones it runs only read: the archive, the installer and the
# signatures then carry one time even when a commit lands in between.
release_time() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$1" log -1 --format=%ct 2>/dev/null || echo 315532800)
  fi
  export SOURCE_DATE_EPOCH
}

# release_facts ROOT: the facts above for the release of the tree at ROOT,
# one "name value" a line, lists space-separated: what the tests read.
release_facts() {
  local version
  version=$(release_version "$1") || return
  release_names "$version"
  printf '%s %s\n' \
    version "$version" \
    folder "$release_folder" \
    archive "$release_archive" \
    installer "$release_installer" \
    machine_installer "$release_machine_installer" \
    installers "${release_installers[*]}" \
    installer_kinds "${release_installer_kinds[*]}" \
    product_codes "$release_product_codes" \
    signatures "$release_signatures" \
    programs "${release_programs[*]}" \
    program_signatures "$(for program in "${release_programs[@]}"; do release_signature_of "$program"; done | xargs)" \
    installer_signature "$release_installer_signature" \
    machine_installer_signature "$release_machine_installer_signature" \
    signing_tool "$release_signing_tool" \
    signed_programs "$release_signed_programs" \
    osslsigncode "$STARTLOG_OSSLSIGNCODE_VERSION" \
    signing_keys "${STARTLOG_SIGNING_KEYS[*]}" \
    signing_settings "${STARTLOG_SIGNING_SETTINGS[*]}" \
    cleared_for_clean_build "${STARTLOG_CLEARED_FOR_CLEAN_BUILD[*]}"
}
