"""The release archive as a user gets it, unsigned and signed: its checksum
holds, it unpacks to the program, LEEME.txt, LICENSE and the history page,
and the unpacked program runs as the PE32 these tests ran: one record beside
it, exit code 0.
The unsigned one holds that very build; the signed one, that build with a
signature added (tests/release/ checks the signature itself)."""
import hashlib
import pathlib
import struct
import tempfile
import unittest
import zipfile

import fixtures
import suites
from winrun import log, wine

setUpModule = suites.module_setup(__file__)


def header_fields(program):
    """Where a PE file's checksum and its security directory entry lie."""
    optional_header = struct.unpack_from("<I", program, 0x3C)[0] + 24
    magic = struct.unpack_from("<H", program, optional_header)[0]
    directories = optional_header + (96 if magic == 0x10B else 112)
    return optional_header + 64, directories + 4 * 8


def signature_place(program):
    """The (offset, size) of a PE file's signature; (0, 0) when it has none."""
    return struct.unpack_from("<II", program, header_fields(program)[1])


def unsigned_view(program):
    """The program with the two header fields that signing sets zeroed."""
    checksum, security = header_fields(program)
    view = bytearray(program)
    view[checksum:checksum + 4] = bytes(4)
    view[security:security + 8] = bytes(8)
    return bytes(view)


class ReleaseTest(unittest.TestCase):
    def check_release(self, release):
        sums = release / "SHA256SUMS"
        self.assertTrue(sums.exists(), f"no {sums}: make dist writes it")
        sums = [line.split() for line in sums.read_text().splitlines() if line.strip()]
        archives = [name for _, name in sums if name.endswith(".zip")]
        self.assertEqual(len(archives), 1, sums)
        for digest, name in sums:
            self.assertEqual(hashlib.sha256((release / name).read_bytes()).hexdigest(), digest,
                             name)
        with tempfile.TemporaryDirectory(prefix="startlog-release-") as root:
            root = pathlib.Path(root)
            with zipfile.ZipFile(release / archives[0]) as archive:
                archive.extractall(root / "unpacked")
            [folder] = (root / "unpacked").iterdir()
            self.assertEqual(folder.name, archives[0][:-len(".zip")])
            self.assertEqual(sorted(p.name for p in folder.iterdir()),
                             ["Historial de Arranques.html", "LEEME.txt", "LICENSE", "startlog.exe"])
            exe = folder / "startlog.exe"
            elsewhere = root / "elsewhere"
            elsewhere.mkdir()
            wine.run(wine.target().prefix(), exe, cwd=elsewhere).expect(0)
            self.assertEqual(len(log.records((folder / log.NAME).read_bytes()) or []), 1)
            return exe.read_bytes()

    def test_the_unpacked_archive_holds_the_tested_program_and_it_runs(self):
        program = self.check_release(fixtures.releases()["unsigned"])
        self.assertEqual(program, wine.target().programs.startlog.read_bytes(),
                         "the archive holds another build than the one tested")

    def test_the_signed_archive_holds_the_tested_program_signed_and_it_runs(self):
        tested = wine.target().programs.startlog.read_bytes()
        program = self.check_release(fixtures.releases()["signed"])
        self.assertEqual(signature_place(tested), (0, 0))
        offset, size = signature_place(program)
        self.assertEqual((offset, offset + size), (len(tested), len(program)),
                         "a signature behind the tested program's last byte, and nothing else")
        self.assertEqual(unsigned_view(program[:offset]), unsigned_view(tested),
                         "the signed program is the tested one but for its header's checksum "
                         "and the signature's place")


if __name__ == "__main__":
    unittest.main(verbosity=2)
