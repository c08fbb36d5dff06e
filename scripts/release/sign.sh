#!/usr/bin/env bash
# Signs one file, the program or the installer, with Authenticode (SHA-256) by
# osslsigncode, with the key the environment names. Usage: sign.sh IN OUT
#
#   STARTLOG_SIGN_PKCS12         a PKCS#12 file with the key and its certificate
#   STARTLOG_SIGN_PKCS11_KEY     or a key on a token, as a PKCS#11 URI, such as
#                                pkcs11:token=startlog;object=signer;type=private
#   STARTLOG_SIGN_PKCS11_MODULE  the token's PKCS#11 module (needed with a token;
#                                softhsm2's is /usr/lib/softhsm/libsofthsm2.so)
#   STARTLOG_SIGN_PKCS11_ENGINE  the OpenSSL engine that reaches the module (by
#                                default pkcs11.so of libengine-pkcs11-openssl)
#   STARTLOG_SIGN_PASSWORD       the PKCS#12 file's password, or the token's PIN
#                                (a PIN may also stand in the URI as pin-value)
#   STARTLOG_SIGN_CERT           the certificate chain, PEM or DER: needed with a
#                                token; with a PKCS#12 file, the certificates it
#                                lacks (intermediates) are taken from here
#   STARTLOG_TIMESTAMP_URL       RFC 3161 time-stamping servers, space-separated
#
# Without a time-stamp the signing time is SOURCE_DATE_EPOCH (the release's
# time, common.sh's release_time: make-dist.sh's when it runs this, else the
# time of the last commit), so that with an RSA key two signings of one file
# are the same bytes. A time-stamp is the server's own signature of the
# moment: with one, the signing time is the real one and the bytes differ each
# time (check-release.sh still checks such a release, since it attaches the
# signatures the release carries).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/release/common.sh
. "$here/scripts/release/common.sh"
[ $# -eq 2 ] || { echo "usage: sign.sh IN OUT" >&2; exit 2; }
input=$1
output=$2
[ -f "$input" ] || { echo "sign: $input does not exist" >&2; exit 1; }

pkcs12=${STARTLOG_SIGN_PKCS12:-}
token_key=${STARTLOG_SIGN_PKCS11_KEY:-}
module=${STARTLOG_SIGN_PKCS11_MODULE:-}
certs=${STARTLOG_SIGN_CERT:-}
password=${STARTLOG_SIGN_PASSWORD:-}
if [ -n "$pkcs12" ] && [ -n "$token_key" ]; then
  echo "sign: STARTLOG_SIGN_PKCS12 and STARTLOG_SIGN_PKCS11_KEY are both set: name one key" >&2
  exit 1
fi
if [ -z "$pkcs12" ] && [ -z "$token_key" ]; then
  echo "sign: no key: set STARTLOG_SIGN_PKCS12 (a PKCS#12 file) or STARTLOG_SIGN_PKCS11_KEY (a PKCS#11 URI)" >&2
  exit 1
fi
if [ -n "$certs" ] && [ ! -r "$certs" ]; then
  echo "sign: STARTLOG_SIGN_CERT names $certs, which cannot be read" >&2
  exit 1
fi
require_osslsigncode sign
command -v openssl >/dev/null || { echo "sign: openssl is missing (apt-get install openssl)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The secret goes to osslsigncode through a file only this user can read, not
# on its command line, where any process could see it.
secret=()
if [ -n "$password" ]; then
  (umask 077 && printf '%s' "$password" > "$work/secret")
  secret=(-readpass "$work/secret")
fi

# split_certs FILE PREFIX: one PEM file per certificate of FILE (PEM with one
# or more, or DER with one), named PREFIX001.pem and on.
split_certs() {
  if grep -q -- '-----BEGIN CERTIFICATE-----' "$1"; then
    awk -v prefix="$2" '
      /-----BEGIN CERTIFICATE-----/ { n++; name = sprintf("%s%03d.pem", prefix, n) }
      name != "" { print > name }
      /-----END CERTIFICATE-----/ { close(name); name = "" }' "$1"
  else
    openssl x509 -inform DER -in "$1" -out "${2}001.pem" 2>/dev/null
  fi
}

fingerprint() {
  openssl x509 -noout -fingerprint -sha256 -in "$1" | sed 's/.*=//'
}

key=()
if [ -n "$pkcs12" ]; then
  [ -r "$pkcs12" ] || { echo "sign: STARTLOG_SIGN_PKCS12 names $pkcs12, which cannot be read" >&2; exit 1; }
  key=(-pkcs12 "$pkcs12")
  if [ -n "$certs" ]; then
    # osslsigncode takes the chain from the PKCS#12 file; certificates it
    # lacks are added, and none twice (a chain that names one certificate
    # twice is larger and only confuses readers).
    passin=(-passin pass:)
    if [ -n "$password" ]; then
      passin=(-passin "file:$work/secret")
    fi
    if ! openssl pkcs12 -in "$pkcs12" -nokeys "${passin[@]}" -out "$work/held.pem" 2>/dev/null &&
      ! openssl pkcs12 -legacy -in "$pkcs12" -nokeys "${passin[@]}" -out "$work/held.pem" 2>/dev/null; then
      echo "sign: $pkcs12 cannot be opened: a wrong STARTLOG_SIGN_PASSWORD, or not a PKCS#12 file" >&2
      exit 1
    fi
    split_certs "$work/held.pem" "$work/held-"
    held=""
    for cert in "$work"/held-*.pem; do
      if [ -e "$cert" ]; then
        held+="$(fingerprint "$cert")"$'\n'
      fi
    done
    split_certs "$certs" "$work/given-" ||
      { echo "sign: STARTLOG_SIGN_CERT ($certs) holds no certificate in PEM or DER" >&2; exit 1; }
    for cert in "$work"/given-*.pem; do
      [ -e "$cert" ] || { echo "sign: STARTLOG_SIGN_CERT ($certs) holds no certificate" >&2; exit 1; }
      if ! grep -qxF "$(fingerprint "$cert")" <<<"$held"; then
        cat "$cert" >> "$work/added.pem"
      fi
    done
    if [ -f "$work/added.pem" ]; then
      key+=(-ac "$work/added.pem")
    fi
  fi
else
  [ -n "$module" ] || { echo "sign: STARTLOG_SIGN_PKCS11_KEY needs STARTLOG_SIGN_PKCS11_MODULE, the token's PKCS#11 module" >&2; exit 1; }
  [ -r "$module" ] || { echo "sign: STARTLOG_SIGN_PKCS11_MODULE names $module, which cannot be read" >&2; exit 1; }
  [ -n "$certs" ] || { echo "sign: a token key needs its certificate chain in STARTLOG_SIGN_CERT" >&2; exit 1; }
  engine=${STARTLOG_SIGN_PKCS11_ENGINE:-}
  if [ -z "$engine" ]; then
    engine="$(openssl version -e | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')/pkcs11.so"
  fi
  [ -r "$engine" ] || { echo "sign: no PKCS#11 engine at $engine: apt-get install libengine-pkcs11-openssl, or set STARTLOG_SIGN_PKCS11_ENGINE" >&2; exit 1; }
  key=(-pkcs11engine "$engine" -pkcs11module "$module" -certs "$certs" -key "$token_key")
fi

when=()
read -r -a servers <<<"${STARTLOG_TIMESTAMP_URL:-}"
stamp=()
for server in "${servers[@]}"; do
  stamp+=(-ts "$server")
done
if [ ${#stamp[@]} -eq 0 ]; then
  release_time "$here"
  when=(-time "$SOURCE_DATE_EPOCH")
fi

mkdir -p "$(dirname "$output")"
partial="$output.$$"
rm -f "$partial"
if ! osslsigncode sign "${key[@]}" "${secret[@]}" -h sha256 -n startlog "${when[@]}" "${stamp[@]}" \
  -in "$input" -out "$partial" > "$work/log" 2>&1; then
  rm -f "$partial"
  echo "sign: osslsigncode could not sign $input:" >&2
  sed 's/^/  /' "$work/log" >&2
  exit 1
fi
mv "$partial" "$output"
