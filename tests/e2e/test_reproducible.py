"""Two clean builds of the PE32 from the same sources in different folders, at
different times, are byte-identical, and neither carries its build folder."""
import os
import pathlib
import shutil
import tempfile
import unittest

import suites
from winrun import layout, patience

setUpModule = suites.module_setup(__file__)

SOURCES = ["CMakeLists.txt", "cmake", "facts", "platform", "resources", "startlog",
           "historial", "copiar-registro", "page", "scripts/make-history-page.py", "tests/wine", "tests/bench"]


def build_pe32(folder, epoch):
    source = folder / "source"
    for item in SOURCES:
        origin = layout.SOURCE / item
        if origin.is_dir():
            shutil.copytree(origin, source / item)
        else:
            (source / item).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(origin, source / item)
    binary = folder / "build"
    env = {**os.environ, "SOURCE_DATE_EPOCH": str(epoch)}
    with open(folder / "build.log", "wb") as log:
        for command in (["cmake", "-S", str(source), "-B", str(binary),
                         f"-DCMAKE_TOOLCHAIN_FILE={source}/cmake/mingw-i686.cmake",
                         "-DCMAKE_BUILD_TYPE=MinSizeRel"],
                        ["cmake", "--build", str(binary), "--target", "startlog"]):
            patience.run(command, env=env, stdout=log, stderr=log, check=True)
    return (binary / "startlog.exe").read_bytes()


class ReproducibleBuildTest(unittest.TestCase):
    def test_two_clean_builds_are_byte_identical(self):
        with tempfile.TemporaryDirectory(prefix="startlog-a-") as a, \
                tempfile.TemporaryDirectory(prefix="startlog-second-build-") as b:
            first = build_pe32(pathlib.Path(a), 1700000000)
            second = build_pe32(pathlib.Path(b), 1800000000)
            self.assertEqual(first, second)
            for folder in (a, b):
                self.assertNotIn(folder.encode(), first)
        self.assertNotIn(str(layout.SOURCE).encode(), layout.shipped().read_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
