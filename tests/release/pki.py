#!/usr/bin/env python3
"""A throwaway public-key infrastructure for signing tests, made with openssl:
a CA, a code-signing certificate from it (alone, in a chain, and with its key
in a PKCS#12 file), a time-stamping certificate, and a CA that issued
neither. Run as a program, it makes one in the folder given. The PKCS#12
file's password is in its file "password", where release.key_file_settings
reads it."""
import pathlib
import sys

import release

PASSWORD = "pkcs12-password"


def openssl(*arguments, cwd):
    release.run(["openssl", *arguments], cwd=cwd)


def issue(pki, name, subject, extensions):
    """A certificate for a new RSA 2048 key, issued by the test CA."""
    (pki / f"{name}.ext").write_text("\n".join(extensions) + "\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
            "-subj", subject, cwd=pki)
    openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", str(len(list(pki.glob("*.ext"))) + 1), "-days", "30",
            "-out", f"{name}.pem", "-extfile", f"{name}.ext", cwd=pki)


def self_signed(pki, name, subject):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key",
            "-out", f"{name}.pem", "-days", "30", "-subj", subject,
            "-addext", "basicConstraints=critical,CA:true",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=pki)


def make_pki(pki):
    """The test CA; a code-signing certificate from it, alone and with its key
    in a PKCS#12 file (and that file's password); a time-stamping certificate;
    and a CA that issued neither, for a verifier that does not know the
    signer."""
    pki.mkdir()
    self_signed(pki, "ca", "/CN=startlog test CA")
    self_signed(pki, "stranger", "/CN=Someone else's CA")
    issue(pki, "signer", "/CN=startlog test signer",
          ["basicConstraints=critical,CA:false", "keyUsage=critical,digitalSignature",
           "extendedKeyUsage=codeSigning", "subjectKeyIdentifier=hash",
           "authorityKeyIdentifier=keyid"])
    issue(pki, "tsa", "/CN=startlog test time-stamping",
          ["basicConstraints=critical,CA:false", "keyUsage=critical,digitalSignature",
           "extendedKeyUsage=critical,timeStamping"])
    (pki / "chain.pem").write_bytes((pki / "signer.pem").read_bytes() + (pki / "ca.pem").read_bytes())
    openssl("pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem", "-certfile", "ca.pem",
            "-out", "signer.p12", "-passout", f"pass:{PASSWORD}", cwd=pki)
    (pki / "password").write_text(PASSWORD)
    openssl("pkcs8", "-topk8", "-nocrypt", "-in", "signer.key", "-out", "signer.pk8", cwd=pki)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: pki.py FOLDER (made anew; the PKCS#12 password in FOLDER/password)")
    make_pki(pathlib.Path(sys.argv[1]))
