"""The release archive as a user gets it, unsigned and signed: its checksum
holds, it unpacks to the program, LEEME.txt, LICENSE and the history page,
and the unpacked program runs as the PE32 these tests ran: one record beside
it, exit code 0.
The unsigned one holds that very build; the signed one, that build with a
signature added (tests/release/ checks the signature itself)."""
import hashlib
import pathlib
import tempfile
import unittest
import zipfile

import fixtures
from winrun import log, suites, wine

setUpModule = suites.module_setup(__file__)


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
            wine.run(wine.TARGET.prefix(), exe, cwd=elsewhere).expect(0)
            self.assertEqual(len(log.records((folder / log.NAME).read_bytes()) or []), 1)
            return exe.read_bytes()

    def test_the_unpacked_archive_holds_the_tested_program_and_it_runs(self):
        program = self.check_release(fixtures.releases()["unsigned"])
        self.assertEqual(program, wine.TARGET.programs.startlog.read_bytes(),
                         "the archive holds another build than the one tested")

    def test_the_signed_archive_holds_the_signed_program_and_it_runs(self):
        tested = wine.TARGET.programs.startlog.read_bytes()
        program = self.check_release(fixtures.releases()["signed"])
        self.assertNotEqual(program, tested, "the archive's program carries no signature")
        self.assertGreater(len(program), len(tested))


if __name__ == "__main__":
    unittest.main(verbosity=2)
