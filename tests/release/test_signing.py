"""Signed releases. With a throwaway CA made here, make-dist.sh signs the
programs and both installers with a PKCS#12 file and with the same key on a
softhsm2 token; the signatures hold against that CA and not without it, a
changed byte breaks them, two signings are the same bytes, the signed
installers still read, each release publishes its installers' own product
codes (a signed and an unsigned build's differ), and check-release.sh passes
on a signed release and names the file when one byte of it changes, or a
product code that is not its installer's. The sizes, what a changed file
gives and the time signing adds are printed at the end."""
import hashlib
import http.server
import os
import pathlib
import shutil
import statistics
import subprocess
import tempfile
import threading
import time
import unittest
import zipfile

import pki as test_pki
import release

PASSWORD = test_pki.PASSWORD
PIN = "246810"
TOKEN = "startlog-test"
TOKEN_KEY = f"pkcs11:token={TOKEN};object=signer;type=private"
MODULES = ["/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"]

state = {}
figures = []


def figure(text):
    figures.append(text)


def make_token(folder, pki):
    """A softhsm2 token in FOLDER holding the signer's key; its environment."""
    tokens = folder / "tokens"
    tokens.mkdir(parents=True)
    (folder / "softhsm2.conf").write_text(
        f"directories.tokendir = {tokens}\nobjectstore.backend = file\nlog.level = ERROR\n")
    environment = release.clean_environment(SOFTHSM2_CONF=folder / "softhsm2.conf")
    release.run(["softhsm2-util", "--init-token", "--free", "--label", TOKEN, "--pin", PIN,
                 "--so-pin", "13579111"], env=environment)
    release.run(["softhsm2-util", "--import", pki / "signer.pk8", "--token", TOKEN, "--label", "signer",
                 "--id", "01", "--pin", PIN], env=environment)
    return environment["SOFTHSM2_CONF"]


class TimeStampingServer(http.server.BaseHTTPRequestHandler):
    """An RFC 3161 server on the loopback, answering through openssl ts."""
    pki = None

    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            (folder / "query").write_bytes(query)
            (folder / "serial").write_text("01\n")
            (folder / "tsa.cnf").write_text(
                "[ tsa ]\ndefault_tsa = here\n[ here ]\n"
                f"serial = {folder / 'serial'}\nsigner_digest = sha256\n"
                "default_policy = 1.2.3.4.1\ndigests = sha256\naccuracy = secs:1\n"
                "ordering = no\ntsa_name = no\ness_cert_id_chain = no\ness_cert_id_alg = sha256\n")
            subprocess.run(["openssl", "ts", "-reply", "-config", folder / "tsa.cnf",
                            "-queryfile", folder / "query", "-inkey", self.pki / "tsa.key",
                            "-signer", self.pki / "tsa.pem", "-chain", self.pki / "ca.pem",
                            "-out", folder / "reply"], check=True, capture_output=True)
            reply = (folder / "reply").read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *arguments):
        pass


def timed(make, *arguments, **settings):
    """How long MAKE, given ARGUMENTS and SETTINGS, takes, in seconds."""
    started = time.monotonic()
    make(*arguments, **settings)
    return time.monotonic() - started


def setUpModule():
    missing = release.missing_tools()
    if missing:
        raise RuntimeError(f"these tests need the Debian packages {' '.join(missing)}: "
                           "apt-get install them")
    module = next((path for path in MODULES if os.path.exists(path)), None)
    if module is None:
        raise RuntimeError(f"no softhsm2 PKCS#11 module at {' or '.join(MODULES)}: apt-get install softhsm2")
    state["temporary"] = tempfile.TemporaryDirectory(prefix="startlog-signing-")
    root = pathlib.Path(state["temporary"].name)
    pki = root / "pki"
    test_pki.make_pki(pki)
    repository = release.snapshot(root / "repository")
    programs = release.build_programs(repository)
    program = programs / "startlog.exe"
    facts = release.facts(repository)
    signed_programs = repository / facts["signed_programs"]

    def signed_now():
        """The signed programs make-dist left, by name (None for one it did not)."""
        return {name: (signed_programs / name).read_bytes() if (signed_programs / name).exists() else None
                for name in facts["programs"].split()}
    by_key_file = release.key_file_settings(pki)
    by_token = dict(STARTLOG_SIGN_PKCS11_KEY=TOKEN_KEY, STARTLOG_SIGN_PKCS11_MODULE=module,
                    STARTLOG_SIGN_PASSWORD=PIN, STARTLOG_SIGN_CERT=pki / "chain.pem",
                    SOFTHSM2_CONF=make_token(root / "token", pki))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), TimeStampingServer)
    TimeStampingServer.pki = pki
    threading.Thread(target=server.serve_forever, daemon=True).start()
    state["server"] = server

    times = {"unsigned": [], "signed": []}
    times["signed"].append(timed(release.make_signed_release, repository, root / "signed", pki))
    state["signed_programs"] = signed_now()
    # The second signing in another second of the clock: a signing time taken
    # from the clock instead of the commit would then show in the bytes.
    time.sleep(1.1)
    times["signed"].append(timed(release.make_signed_release, repository, root / "signed-again", pki))
    times["token"] = timed(release.make_dist, repository, root / "signed-by-token", **by_token)
    state["token_signed_programs"] = signed_now()
    release.make_signed_release(repository, root / "time-stamped", pki,
                                STARTLOG_TIMESTAMP_URL=f"http://127.0.0.1:{server.server_address[1]}/")
    for attempt in range(2):
        times["unsigned"].append(timed(release.make_dist, repository, root / f"unsigned-{attempt}"))
    state["signed_programs_after_unsigned"] = [name for name, data in signed_now().items() if data is not None]
    state.update(root=root, pki=pki, repository=repository, programs=programs, program=program, module=module,
                 by_key_file=by_key_file, by_token=by_token, version=facts["version"], facts=facts,
                 names=facts["programs"].split())

    unsigned, signed = (min(times[kind]) for kind in ("unsigned", "signed"))
    figure(f"make-dist.sh, the faster of two runs: unsigned {unsigned:.2f} s, signed with the "
           f"PKCS#12 file {signed:.2f} s (+{signed - unsigned:.2f} s), with the token key "
           f"{times['token']:.2f} s")
    for name, path in (("the program", program), ("the installer", root / "unsigned-0" / facts["installer"])):
        measure_signing(name, path, root / "timing")


def measure_signing(name, path, folder):
    """Times sign.sh and osslsigncode alone on PATH, five times each."""
    folder.mkdir(exist_ok=True)
    key = state["by_key_file"]
    through_script, alone = [], []
    for attempt in range(5):
        started = time.monotonic()
        release.run([release.script(state["repository"], "sign.sh"), path, folder / f"{attempt}{path.suffix}"],
                    env=release.clean_environment(**key))
        through_script.append(time.monotonic() - started)
        started = time.monotonic()
        release.run(["osslsigncode", "sign", "-pkcs12", key["STARTLOG_SIGN_PKCS12"], "-pass", PASSWORD,
                     "-h", "sha256", "-time", "1", "-in", path, "-out", folder / f"bare{attempt}{path.suffix}"])
        alone.append(time.monotonic() - started)
    figure(f"signing {name}: median {statistics.median(through_script) * 1000:.0f} ms through sign.sh, "
           f"{statistics.median(alone) * 1000:.0f} ms for osslsigncode alone")


def tearDownModule():
    if "server" in state:
        state["server"].shutdown()
    if "temporary" in state:
        state["temporary"].cleanup()
    if figures:
        print("\nFigures:")
        for line in figures:
            print(f"  {line}")


def osslsigncode(*arguments):
    return release.run(["osslsigncode", *arguments], check=False)


def verify(path, ca, *options):
    result = osslsigncode("verify", "-CAfile", ca, *options, "-in", path)
    return result.returncode, result.stdout + result.stderr


def release_folder(name):
    return state["root"] / name


def zip_name():
    return state["facts"]["archive"]


def msi_name():
    return state["facts"]["installer"]


def msi_names():
    """Both installers: the per-user one, then the per-machine one."""
    return state["facts"]["installers"].split()


def product_codes_name():
    return state["facts"]["product_codes"]


def product_codes(folder):
    """The product codes a release publishes, by installer, as written
    (each line with its CR LF)."""
    data = (folder / product_codes_name()).read_bytes()
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        raise AssertionError(f"{product_codes_name()} does not end each line with CR LF: {data!r}")
    return dict(line.decode("ascii").split("\t") for line in lines[:-1])


def installers_product_code(installer):
    """The product code an installer's Property table holds."""
    properties = dict(line.split("\t", 1) for line in
                      release.run(["msiinfo", "export", installer, "Property"]).stdout.splitlines()[3:])
    return properties["ProductCode"]


def installer_signatures():
    return [f"{state['facts']['signatures']}/{name}.p7" for name in msi_names()]


# A byte of each installer's summary (its description), under the signature.
SUMMARY_WORDS = {"per-user": b"a dated line in a log", "per-machine": b"every start of the machine"}


def summary_byte(name):
    kind = dict(zip(msi_names(), state["facts"]["installer_kinds"].split()))[name]
    return SUMMARY_WORDS[kind]


def program_in(folder, name="startlog.exe"):
    with zipfile.ZipFile(folder / zip_name()) as archive:
        return archive.read(f"{state['facts']['folder']}/{name}")


def installed_files(installer, into):
    """The files an installer puts in place, by name, as msiextract takes them out."""
    release.run(["msiextract", "-C", into, installer])
    return {path.name: path.read_bytes() for path in pathlib.Path(into).rglob("*") if path.is_file()}


def changed_copy(data, offset):
    data = bytearray(data)
    data[offset] ^= 0x01
    return bytes(data)


def check_release(folder, *arguments, rebuilt=None):
    """check-release.sh on FOLDER. The checks share one rebuild of the
    commit, kept in REBUILT (by default the module's own folder): each would
    otherwise build the same programs again."""
    return release.run([release.script(state["repository"], "check-release.sh"), folder, *arguments],
                       check=False, env=release.clean_environment(
                           STARTLOG_CHECK_REBUILT=rebuilt or state["root"] / "rebuilt"))


class SignedReleaseTest(unittest.TestCase):
    def setUp(self):
        self.folder = release_folder("signed")
        self.scratch = pathlib.Path(tempfile.mkdtemp(dir=state["root"]))

    def test_the_signed_programs_are_left_where_they_are_looked_for_and_are_the_ones_packaged(self):
        for name in state["names"]:
            with self.subTest(name):
                signed = state["signed_programs"][name]
                self.assertIsNotNone(signed, f"make-dist left no {state['facts']['signed_programs']}/{name}")
                self.assertNotEqual(signed, (state["programs"] / name).read_bytes(), "not signed")
                self.assertEqual(signed, program_in(self.folder, name))
        for installer_name in msi_names():
            installer = self.folder / installer_name
            installed = installed_files(installer, self.scratch / installer_name)
            icon = subprocess.run(["msiinfo", "extract", installer, "Icon.startlog.exe"], check=True,
                                  capture_output=True).stdout
            for name in state["names"]:
                with self.subTest(f"{name} in {installer_name}"):
                    # copiar-registro.exe is for the machines the per-machine
                    # package installs, and the per-user one leaves it out.
                    if name == "copiar-registro.exe" and installer_name == msi_name():
                        self.assertNotIn(name, installed)
                        continue
                    self.assertEqual(installed[name], state["signed_programs"][name],
                                     "the installer holds another program")
            self.assertEqual(icon, state["signed_programs"]["startlog.exe"],
                             f"{installer_name}'s icon is another program")
        self.assertEqual(state["signed_programs_after_unsigned"], [],
                         "an unsigned release left the signed programs of an earlier one")

    def released_copy(self, name):
        """A signed program, or the installer, of the release, alone in a file."""
        path = self.scratch / name
        path.write_bytes(program_in(self.folder, name) if name in state["names"]
                         else (self.folder / name).read_bytes())
        return path

    def test_the_program_and_the_installer_verify_against_the_ca(self):
        epoch = release.commit_time(state["repository"])
        moment = time.gmtime(epoch)
        # As OpenSSL prints a time: the day padded with a space.
        signing_time = (f"{time.strftime('%b', moment)} {moment.tm_mday:2d} "
                        f"{time.strftime('%H:%M:%S %Y', moment)} GMT")
        for name in (*state["names"], *msi_names()):
            with self.subTest(name):
                path = self.released_copy(name)
                code, output = verify(path, state["pki"] / "ca.pem")
                self.assertEqual(code, 0, output)
                self.assertIn("Signature verification: ok", output)
                self.assertRegex(output, r"Message digest algorithm\s*: SHA256")
                self.assertIn("Subject: /CN=startlog test signer", output)
                # No time-stamp: the signing time is the commit's, for reproducible bytes.
                self.assertIn(f"Signing time: {signing_time}", output)
                self.assertIn("Timestamp is not available", output)

    def test_a_verifier_who_does_not_know_the_ca_or_a_changed_byte_is_refused(self):
        program = program_in(self.folder)
        historial = program_in(self.folder, "historial.exe")
        # A byte of each program's code, and one of each installer's summary,
        # all under the signature.
        cases = [
            ("startlog.exe", program, "stranger.pem", "Error:", "checked against another CA"),
            ("startlog.exe", changed_copy(program, 0x500), "ca.pem", "MISMATCH",
             "with one byte changed, against the right CA"),
            ("historial.exe", changed_copy(historial, 0x500), "ca.pem", "MISMATCH",
             "with one byte changed, against the right CA"),
        ]
        for name in msi_names():
            installer = (self.folder / name).read_bytes()
            cases += [
                (name, installer, "stranger.pem", "Error:", "checked against another CA"),
                (name, changed_copy(installer, installer.index(summary_byte(name)) + 2),
                 "ca.pem", "MISMATCH", "with one byte changed, against the right CA"),
            ]
        for name, data, ca, marker, what in cases:
            with self.subTest(f"{name} {what}"):
                path = self.scratch / name
                path.write_bytes(data)
                code, output = verify(path, state["pki"] / ca)
                self.assertNotEqual(code, 0, output)
                self.assertIn(marker, output)
                self.assertIn("Signature verification: failed", output)
                figure(f"{name} {what}: exit code {code}, "
                       f"{summary(output, marker, 'Signature verification')}")

    def test_two_signings_are_the_same_bytes(self):
        again = release_folder("signed-again")
        for name in (zip_name(), *msi_names(), "SHA256SUMS", *state["facts"]["program_signatures"].split(),
                     *installer_signatures()):
            with self.subTest(name):
                self.assertEqual((self.folder / name).read_bytes(), (again / name).read_bytes())

    def test_a_key_on_a_token_signs_as_the_key_file_does(self):
        by_token = release_folder("signed-by-token")
        for name in msi_names():
            code, output = verify(by_token / name, state["pki"] / "ca.pem")
            self.assertEqual(code, 0, output)
        self.assertEqual(state["token_signed_programs"], state["signed_programs"])
        # The same RSA key, chain and time: the same bytes, whichever holds the key.
        for name in (zip_name(), *msi_names(), *state["facts"]["program_signatures"].split()):
            with self.subTest(name):
                self.assertEqual((by_token / name).read_bytes(), (self.folder / name).read_bytes())

    def test_the_signed_installers_still_read(self):
        definitions = {"per-user": [], "per-machine": ["copiar-registro.exe", "startlog-tarea-32.xml",
                                                       "startlog-tarea-64.xml"]}
        for name, kind in zip(msi_names(), state["facts"]["installer_kinds"].split()):
            with self.subTest(name):
                installer = self.folder / name
                summary_info = subprocess.run(["msiinfo", "suminfo", installer], check=True,
                                              capture_output=True).stdout.decode("cp1252")
                self.assertIn("Template: Intel;1033", summary_info)
                streams = release.run(["msiinfo", "streams", installer]).stdout.split()
                self.assertIn("\x05DigitalSignature", streams)
                self.assertIn("startlog.cab", streams)
                properties = dict(line.split("\t", 1) for line in
                                  release.run(["msiinfo", "export", installer, "Property"]).stdout.splitlines()[3:])
                self.assertEqual(properties["ProductVersion"], state["version"])
                files = [line.split("\t")[2] for line in
                         release.run(["msiinfo", "export", installer, "File"]).stdout.splitlines()[3:]]
                self.assertEqual(sorted(files), sorted(["Historial de Arranques.html", "LEEME.txt", "historial.exe",
                                                        "startlog.exe", *definitions[kind]]))
        installer = self.folder / msi_name()
        unsigned = release_folder("unsigned-0")
        sizes = [f"{name} {len(program_in(unsigned, name)):,} -> {len(program_in(self.folder, name)):,}"
                 for name in state["names"]]
        signatures = [f"{(self.folder / name).stat().st_size:,}" for name in
                      (*state["facts"]["program_signatures"].split(), state["facts"]["installer_signature"])]
        figure(f"sizes, unsigned -> signed: {'; '.join(sizes)}; {msi_name()} "
               f"{(unsigned / msi_name()).stat().st_size:,} -> {installer.stat().st_size:,}; {zip_name()} "
               f"{(unsigned / zip_name()).stat().st_size:,} -> {(self.folder / zip_name()).stat().st_size:,}; "
               f"signatures {', '.join(signatures)}")

    def test_the_release_names_its_commit_and_the_signing_tool(self):
        self.assertEqual((self.folder / "COMMIT").read_text(), release.commit_of(state["repository"]) + "\n")
        self.assertEqual((self.folder / state["facts"]["signing_tool"]).read_text().strip(),
                         state["facts"]["osslsigncode"])
        sums = dict(reversed(line.split()) for line in (self.folder / "SHA256SUMS").read_text().splitlines())
        self.assertEqual(sorted(sums), sorted([zip_name(), *msi_names(), product_codes_name()]))
        for name, digest in sums.items():
            self.assertEqual(hashlib.sha256((self.folder / name).read_bytes()).hexdigest(), digest)


class ProductCodesTest(unittest.TestCase):
    """The product code of each installer, published beside it: a signed and
    an unsigned build of one version have other codes (their programs'
    bytes differ), so that either installs over the other as an upgrade."""

    def test_each_release_publishes_its_installers_own_codes(self):
        for folder in ("signed", "signed-by-token", "time-stamped", "unsigned-0"):
            with self.subTest(folder):
                published = product_codes(release_folder(folder))
                self.assertEqual(list(published), msi_names())
                for name, code in published.items():
                    self.assertRegex(code, r"^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$")
                    self.assertEqual(code, installers_product_code(release_folder(folder) / name))

    def test_a_signed_and_an_unsigned_build_have_other_codes_and_the_same_build_the_same(self):
        signed, unsigned = (product_codes(release_folder(folder)) for folder in ("signed", "unsigned-0"))
        for name in msi_names():
            with self.subTest(name):
                self.assertNotEqual(signed[name], unsigned[name])
        self.assertEqual(product_codes(release_folder("signed-again")), signed)
        self.assertEqual(product_codes(release_folder("unsigned-1")), unsigned)


class TimeStampedReleaseTest(unittest.TestCase):
    def test_a_time_stamped_signature_verifies_and_the_release_checks(self):
        folder = release_folder("time-stamped")
        for name in msi_names():
            code, output = verify(folder / name, state["pki"] / "ca.pem", "-TSA-CAfile", state["pki"] / "ca.pem")
            self.assertEqual(code, 0, output)
            self.assertIn("Timestamp Server Signature verification: ok", output)
        result = check_release(folder)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class UnsignedReleaseTest(unittest.TestCase):
    def test_without_a_key_nothing_is_signed(self):
        folder = release_folder("unsigned-0")
        self.assertFalse((folder / state["facts"]["signatures"]).exists())
        for name in state["names"]:
            self.assertEqual(program_in(folder, name), (state["programs"] / name).read_bytes(),
                             f"the archive holds another {name}")
        for installer in msi_names():
            streams = release.run(["msiinfo", "streams", folder / installer]).stdout.split()
            self.assertIn("startlog.cab", streams)
            self.assertEqual([name for name in streams if "DigitalSignature" in name], [])
            code, output = verify(folder / installer, state["pki"] / "ca.pem")
            self.assertNotEqual(code, 0, output)
        for name in (zip_name(), *msi_names(), "SHA256SUMS", "COMMIT"):
            with self.subTest(name):
                self.assertEqual((folder / name).read_bytes(),
                                 (release_folder("unsigned-1") / name).read_bytes())

    def test_settings_for_signing_without_a_key_are_refused(self):
        # Each of the settings common.sh lists, with a value it could really have where there is one.
        values = {"STARTLOG_SIGN_CERT": state["pki"] / "chain.pem", "STARTLOG_TIMESTAMP_URL": "http://127.0.0.1:9/",
                  "STARTLOG_SIGN_PASSWORD": PASSWORD, "STARTLOG_SIGN_PKCS11_MODULE": state["module"]}
        for variable in state["facts"]["signing_settings"].split():
            value = values.get(variable, "set")
            with self.subTest(variable):
                output = state["root"] / f"refused-{variable}"
                result = release.make_dist(state["repository"], output, check=False, **{variable: value})
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f"{variable} is set but no key is", result.stderr)
                self.assertFalse(output.exists())

    def test_check_release_passes_on_an_unsigned_release(self):
        result = check_release(release_folder("unsigned-0"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class SigningSettingsTest(unittest.TestCase):
    def sign(self, **settings):
        program = state["program"]
        output = state["root"] / "settings" / "startlog.exe"
        result = release.run([release.script(state["repository"], "sign.sh"), program, output], check=False,
                             env=release.clean_environment(**settings))
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertFalse(output.exists())
        return result.stderr

    def test_a_wrong_password_or_pin_is_refused_plainly(self):
        self.assertIn("Wrong password",
                      self.sign(**dict(state["by_key_file"], STARTLOG_SIGN_PASSWORD="not it")))
        self.assertIn("could not sign", self.sign(**dict(state["by_token"], STARTLOG_SIGN_PASSWORD="000000")))

    def test_incomplete_settings_name_what_is_missing(self):
        self.assertIn("name one key", self.sign(**state["by_key_file"], STARTLOG_SIGN_PKCS11_KEY=TOKEN_KEY))
        without_module = {k: v for k, v in state["by_token"].items() if k != "STARTLOG_SIGN_PKCS11_MODULE"}
        self.assertIn("needs STARTLOG_SIGN_PKCS11_MODULE", self.sign(**without_module))
        without_chain = {k: v for k, v in state["by_token"].items() if k != "STARTLOG_SIGN_CERT"}
        self.assertIn("needs its certificate chain in STARTLOG_SIGN_CERT", self.sign(**without_chain))

    def test_the_certificates_given_beside_a_key_file_are_added_once(self):
        # A PKCS#12 file with the signer alone, and the chain beside it.
        pki = state["pki"]
        alone = state["root"] / "signer-alone.p12"
        test_pki.openssl("pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem", "-out", alone,
                "-passout", f"pass:{PASSWORD}", cwd=pki)
        program = state["program"]
        out = state["root"] / "settings-chain"
        out.mkdir()
        release.run([release.script(state["repository"], "sign.sh"), program, out / "startlog.exe"],
                    env=release.clean_environment(STARTLOG_SIGN_PKCS12=alone, STARTLOG_SIGN_PASSWORD=PASSWORD,
                                                  STARTLOG_SIGN_CERT=pki / "chain.pem"))
        self.assertEqual((out / "startlog.exe").read_bytes(), state["signed_programs"]["startlog.exe"])


class PinnedToolTest(unittest.TestCase):
    """Another osslsigncode is refused, by name and version, before anything is signed or checked."""

    def setUp(self):
        self.shims = pathlib.Path(tempfile.mkdtemp(dir=state["root"]))
        shim = self.shims / "osslsigncode"
        shim.write_text('#!/bin/sh\nif [ "$1" = --version ]; then\n'
                        '  echo "osslsigncode 2.5, using:"; echo "	OpenSSL 3.0.0"; exit 0\nfi\n'
                        f'exec "{shutil.which("osslsigncode")}" "$@"\n')
        shim.chmod(0o755)
        self.environment = release.clean_environment(PATH=f"{self.shims}:{os.environ['PATH']}")

    def assert_refused(self, result):
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn(f"osslsigncode {state['facts']['osslsigncode']} is needed", result.stderr)
        self.assertIn("version 2.5", result.stderr)

    def test_signing_with_another_version_is_refused(self):
        program = state["program"]
        environment = dict(self.environment, **{k: str(v) for k, v in state["by_key_file"].items()})
        self.assert_refused(release.run([release.script(state["repository"], "sign.sh"), program,
                                         self.shims / "signed.exe"], env=environment, check=False))
        self.assert_refused(release.run([release.script(state["repository"], "make-dist.sh")],
                                        cwd=state["repository"], check=False,
                                        env=dict(environment, STARTLOG_DIST_DIR=str(self.shims / "dist"))))

    def test_checking_with_another_version_is_refused(self):
        self.assert_refused(release.run([release.script(state["repository"], "check-release.sh"),
                                         release_folder("signed")], env=self.environment, check=False))

    def test_a_release_is_checked_with_the_version_that_signed_it(self):
        folder = self.shims / "release"
        shutil.copytree(release_folder("signed"), folder)
        (folder / state["facts"]["signing_tool"]).write_text("2.8\n")
        result = check_release(folder)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("osslsigncode 2.8 is needed", result.stderr)


class CheckReleaseTest(unittest.TestCase):
    def copy(self):
        folder = pathlib.Path(tempfile.mkdtemp(dir=state["root"])) / "release"
        shutil.copytree(release_folder("signed"), folder)
        return folder

    def assert_names(self, result, named, not_named=()):
        self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
        for name in named:
            self.assertIn(f"DIFFERS: {name}:", result.stderr)
        for name in not_named:
            self.assertNotIn(f"DIFFERS: {name}:", result.stderr)
        self.assertIn("FAILED", result.stderr)

    def test_it_passes_on_a_signed_release(self):
        result = check_release(release_folder("signed"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("OK", result.stdout)
        self.assertIn(release.commit_of(state["repository"]), result.stdout)

    def test_a_second_check_of_a_commit_takes_the_programs_the_first_rebuilt(self):
        kept = pathlib.Path(tempfile.mkdtemp(dir=state["root"])) / "rebuilt"
        commit = release.commit_of(state["repository"])
        for said in ("rebuilding", "taking the programs"):
            with self.subTest(said):
                result = check_release(release_folder("signed"), rebuilt=kept)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(f"check-release: {said} {commit}", result.stdout)
                self.assertEqual(sorted(path.name for path in kept.iterdir()), [commit])
                for name in state["names"]:
                    self.assertEqual((kept / commit / name).read_bytes(), (state["programs"] / name).read_bytes(),
                                     f"the kept {name} is not the one the commit builds")

    def test_a_kept_program_that_is_not_the_commits_is_named(self):
        # The check trusts what it kept: a program changed there is found,
        # as a changed program in the release would be, not taken silently.
        kept = pathlib.Path(tempfile.mkdtemp(dir=state["root"])) / "rebuilt"
        check_release(release_folder("unsigned-0"), rebuilt=kept)
        commit = release.commit_of(state["repository"])
        program = kept / commit / "historial.exe"
        program.write_bytes(changed_copy(program.read_bytes(), 0x500))
        result = check_release(release_folder("unsigned-0"), rebuilt=kept)
        self.assert_names(result, [f"historial.exe (in {zip_name()})"], [f"startlog.exe (in {zip_name()})"])

    def test_one_byte_changed_in_an_installer_is_named(self):
        for name in msi_names():
            with self.subTest(name):
                folder = self.copy()
                installer = folder / name
                data = installer.read_bytes()
                installer.write_bytes(changed_copy(data, data.index(summary_byte(name)) + 2))
                result = check_release(folder)
                self.assert_names(result, [name], [zip_name(), *(other for other in msi_names() if other != name)])
                figure(f"check-release.sh on a release with one byte of {name} changed: exit code "
                       f"{result.returncode}, {summary(result.stderr, 'DIFFERS')}")

    def test_a_changed_installer_with_its_checksum_changed_too_is_named(self):
        # Whoever changes the file can change SHA256SUMS as well: the rebuild still tells.
        name = state["facts"]["machine_installer"]
        folder = self.copy()
        installer = folder / name
        data = installer.read_bytes()
        installer.write_bytes(changed_copy(data, data.index(summary_byte(name)) + 2))
        rewrite_sums(folder)
        result = check_release(folder)
        self.assert_names(result, [name], [zip_name(), msi_name()])
        self.assertIn("not the installer commit", result.stderr)

    def test_a_product_code_that_is_not_its_installers_is_named(self):
        # The published codes swapped: each is a real code, but the other installer's.
        folder = self.copy()
        published = product_codes(folder)
        first, second = msi_names()
        published[first], published[second] = published[second], published[first]
        (folder / product_codes_name()).write_bytes(
            "".join(f"{name}\t{code}\r\n" for name, code in published.items()).encode("ascii"))
        rewrite_sums(folder)
        result = check_release(folder)
        self.assert_names(result, [product_codes_name()], [zip_name(), *msi_names()])
        self.assertIn(installers_product_code(folder / first), result.stderr)

    def test_a_release_without_its_product_codes_is_named(self):
        folder = self.copy()
        (folder / product_codes_name()).unlink()
        rewrite_sums(folder, with_codes=False)
        result = check_release(folder)
        self.assert_names(result, [product_codes_name()], [zip_name(), *msi_names()])

    def test_one_byte_changed_in_a_program_in_the_archive_is_named(self):
        # historial.exe: the one after startlog.exe, so that the check goes on past a program that matches.
        folder = self.copy()
        archive = folder / zip_name()
        rewritten = archive.with_suffix(".new")
        with zipfile.ZipFile(archive) as source, zipfile.ZipFile(rewritten, "w") as target:
            for entry in source.infolist():
                data = source.read(entry)
                if entry.filename.endswith("/historial.exe"):
                    data = changed_copy(data, 0x500)
                target.writestr(entry, data)
        rewritten.replace(archive)
        rewrite_sums(folder)
        result = check_release(folder)
        self.assert_names(result, [f"historial.exe (in {zip_name()})", zip_name()],
                          [f"startlog.exe (in {zip_name()})", *msi_names()])

    def test_a_changed_signature_is_named(self):
        # The program's signature ends with the signer's RSA signature value.
        # The installers hold the program, so they differ too.
        folder = self.copy()
        signature = folder / state["facts"]["program_signatures"].split()[0]
        data = signature.read_bytes()
        signature.write_bytes(changed_copy(data, len(data) - 10))
        result = check_release(folder)
        self.assert_names(result, [f"startlog.exe (in {zip_name()})", zip_name(), *msi_names()],
                          [f"historial.exe (in {zip_name()})"])


def rewrite_sums(folder, with_codes=True):
    lines = [f"{hashlib.sha256((folder / name).read_bytes()).hexdigest()}  {name}\n"
             for name in (zip_name(), *msi_names(), *([product_codes_name()] if with_codes else []))]
    (folder / "SHA256SUMS").write_text("".join(lines))


def summary(output, *markers):
    """The lines of OUTPUT that hold any of MARKERS, joined."""
    lines = [line.strip() for line in output.splitlines() if any(marker in line for marker in markers)]
    return " | ".join(dict.fromkeys(lines))


if __name__ == "__main__":
    unittest.main(verbosity=2)
