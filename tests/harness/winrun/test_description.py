"""A run's description (harness/winrun/description.py) comes back whole from
its file, in another process, and gives the settings it describes."""
import os
import pathlib
import tempfile
import unittest
from unittest import mock

from winrun import description, layout, wine


class DescriptionTest(unittest.TestCase):
    def described(self, path):
        """The settings a run under the description at `path` works out."""
        description.current.cache_clear()
        self.addCleanup(description.current.cache_clear)
        with mock.patch.dict(os.environ, {description.VARIABLE: str(path)}):
            return [wine.target().describe(), str(layout.build()), str(layout.dist()),
                    str(layout.shipped())]

    def test_a_described_target_comes_back_whole_from_its_file(self):
        awkward = [
            "/share/build/win32",
            "/tmp/a folder with spaces/win32",
            "/tmp/quotes \"double\" and 'single'/win32",
            "/tmp/$HOME `date` ; rm -rf x/win32",
            "/tmp/back\\slash and ünïcödé/win32",
        ]
        for folder in awkward:
            with self.subTest(folder), tempfile.TemporaryDirectory() as work:
                target = wine.Target("win32", "/usr/lib/wine/wine", layout.Programs(
                    pathlib.Path(folder)), pathlib.Path(folder + " prefix"), 20)
                path = description.write(pathlib.Path(work) / "run.json", {
                    "target": target.describe(), "build": folder + "/build",
                    "dist": folder + "/dist"})
                self.assertEqual(self.described(path), [target.describe(), folder + "/build",
                                                         folder + "/dist",
                                                         folder + "/build/win32/startlog.exe"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
