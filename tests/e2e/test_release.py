"""The release archive as a user gets it, unsigned and signed: its checksum
holds, it unpacks to both programs, LEEME.txt, LICENSE and the history page,
and the unpacked programs run as the PE32s these tests ran: one record beside
startlog.exe, exit code 0, and historial.exe beside it shows that record.
The unsigned one holds those very builds; the signed one, those builds with a
signature added (tests/release/ checks the signatures themselves)."""
import hashlib
import pathlib
import struct
import tempfile
import unittest
import zipfile

import fixtures
import page_blocks
import suites
from winrun import historial, log, wine

setUpModule = suites.module_setup(__file__)

PROGRAMS = ("startlog.exe", "historial.exe", "copiar-registro.exe")


def tested(name):
    """The build of a program that these tests ran."""
    return (wine.target().programs.folder / name).read_bytes()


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
                             ["Historial de Arranques.html", "LEEME.txt", "LICENSE", "copiar-registro.exe",
                              "historial.exe", "startlog.exe"])
            # The program writes its log beside itself; historial.exe, beside it, shows that log.
            elsewhere = root / "elsewhere"
            elsewhere.mkdir()
            prefix = wine.target().prefix()
            wine.run(prefix, folder / "startlog.exe", cwd=elsewhere).expect(0)
            written = (folder / log.NAME).read_bytes()
            self.assertEqual(len(log.records(written) or []), 1)
            record = root / "opened.txt"
            historial.register_stand_in(prefix, record)
            _, page = historial.show_history(prefix, folder / "historial.exe", record, cwd=elsewhere)
            [(state, carried, _)] = page_blocks.carried(page.read_bytes())
            self.assertEqual((state, carried), ("whole", written))
            return {name: (folder / name).read_bytes() for name in PROGRAMS}

    def test_the_unpacked_archive_holds_the_tested_programs_and_they_run(self):
        programs = self.check_release(fixtures.releases()["unsigned"])
        for name in PROGRAMS:
            self.assertEqual(programs[name], tested(name), f"the archive holds another build of {name}")

    def test_the_signed_archive_holds_the_tested_programs_signed_and_they_run(self):
        programs = self.check_release(fixtures.releases()["signed"])
        for name in PROGRAMS:
            with self.subTest(name):
                program, unsigned = programs[name], tested(name)
                self.assertEqual(signature_place(unsigned), (0, 0))
                offset, size = signature_place(program)
                self.assertEqual((offset, offset + size), (len(unsigned), len(program)),
                                 "a signature behind the tested program's last byte, and nothing else")
                self.assertEqual(unsigned_view(program[:offset]), unsigned_view(unsigned),
                                 "the signed program is the tested one but for its header's checksum "
                                 "and the signature's place")


if __name__ == "__main__":
    unittest.main(verbosity=2)
