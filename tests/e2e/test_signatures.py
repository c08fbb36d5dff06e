"""Both programs' signatures as Windows itself checks them: WinVerifyTrust
under Wine (the verify_trust helper), a verifier that shares no code with
osslsigncode, which tests/release/ checks them with. The PE32s of the signed
release and the x86-64 twins signed with the same test key are accepted; one
changed byte and an unsigned program are refused, each for its own reason.
Wine's WinVerifyTrust checks neither an installer's digest nor whether the
signer's root is trusted: those stay with osslsigncode."""
import pathlib
import shutil
import tempfile
import unittest

import fixtures
import suites
from winrun import wine

setUpModule = suites.module_setup(__file__)

PROGRAMS = ("startlog.exe", "historial.exe")
TRUSTED = "0x00000000"
TRUST_E_BAD_DIGEST = "0x80096010"
TRUST_E_NOSIGNATURE = "0x800b0100"


def changed(data, offset=0x500):
    """DATA with one byte of its code flipped."""
    data = bytearray(data)
    data[offset] ^= 0x01
    return bytes(data)


class SignatureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = wine.target().prefix()
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="startlog-trust-"))
        releases = fixtures.releases()
        # The x86-64 twins, signed as make dist signs the release's programs.
        key = fixtures.release_tests().key_file_settings(fixtures.folder() / "pki")
        cls.files = {}
        for name in PROGRAMS:
            signed_here = cls.folder / f"x86-64-signed-{name}"
            fixtures.release_tests().run([fixtures.RELEASE_SCRIPTS / "sign.sh",
                                          wine.target().programs.folder / name, signed_here],
                                         env=fixtures.release_tests().clean_environment(**key))
            signed = fixtures.released_program(releases["signed"], name)
            cls.files.update({
                f"{name}, PE32, signed": (signed, TRUSTED),
                f"{name}, x86-64, signed": (signed_here.read_bytes(), TRUSTED),
                f"{name}, PE32, signed, one byte changed": (changed(signed), TRUST_E_BAD_DIGEST),
                f"{name}, PE32, unsigned": (fixtures.released_program(releases["unsigned"], name),
                                            TRUST_E_NOSIGNATURE),
            })

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_windows_accepts_each_signed_program_and_refuses_a_changed_or_unsigned_one(self):
        for case, (data, expected) in self.files.items():
            with self.subTest(case):
                path = self.folder / "checked.exe"
                path.write_bytes(data)
                said = wine.run(self.prefix, wine.target().programs.verify_trust,
                                [wine.windows_path(path)]).expect(0).output
                self.assertEqual(said.split()[-1], expected, said)


if __name__ == "__main__":
    unittest.main(verbosity=2)
