"""The release archive as a user gets it: its checksum holds, it unpacks to the
program, README and LICENSE, and the unpacked program is the PE32 these tests
ran and runs as such: one record beside it, exit code 0."""
import hashlib
import pathlib
import tempfile
import unittest
import zipfile

from winrun import layout, log, suites, wine

setUpModule = suites.module_setup(__file__)


class ReleaseTest(unittest.TestCase):
    def setUp(self):
        sums = layout.DIST / "SHA256SUMS"
        self.assertTrue(sums.exists(), f"no {sums}: make dist writes it")
        self.sums = [line.split() for line in sums.read_text().splitlines() if line.strip()]

    def test_the_unpacked_archive_holds_the_tested_program_and_it_runs(self):
        archives = [name for _, name in self.sums if name.endswith(".zip")]
        self.assertEqual(len(archives), 1, self.sums)
        for digest, name in self.sums:
            with self.subTest(name):
                self.assertEqual(hashlib.sha256((layout.DIST / name).read_bytes()).hexdigest(), digest)
        with tempfile.TemporaryDirectory(prefix="startlog-release-") as root:
            root = pathlib.Path(root)
            with zipfile.ZipFile(layout.DIST / archives[0]) as archive:
                archive.extractall(root / "unpacked")
            [folder] = (root / "unpacked").iterdir()
            self.assertEqual(folder.name, archives[0][:-len(".zip")])
            self.assertEqual(sorted(p.name for p in folder.iterdir()),
                             ["LICENSE", "README.md", "startlog.exe"])
            exe = folder / "startlog.exe"
            self.assertEqual(exe.read_bytes(), wine.TARGET.programs.startlog.read_bytes(),
                             "the archive holds another build than the one tested")
            elsewhere = root / "elsewhere"
            elsewhere.mkdir()
            prefix = wine.TARGET.prefix()
            wine.run(prefix, exe, cwd=elsewhere).expect(0)
            self.assertEqual(len(log.records((folder / log.NAME).read_bytes()) or []), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
