"""Static checks of both executables, and of the PE32 as the signed release
holds it, with public tools: format, machine, subsystem, imports, resources and
the signature's place. The PE32 is the shipped program; this machine cannot
run it, so this is where it is checked."""
import pathlib
import re
import subprocess
import tempfile
import unittest

import fixtures
import suites
from winrun import layout

setUpModule = suites.module_setup(__file__)

PE32 = ("i686-w64-mingw32-objdump", "pei-i386", "010b")
EXECUTABLES = [
    # path, objdump, file format, optional-header magic
    (layout.shipped(), *PE32),
    (layout.programs("win64").startlog, "x86_64-w64-mingw32-objdump", "pei-x86-64", "020b"),
]
# Entry 4 of the data directories: where a signature lies, in file offsets.
SECURITY_DIRECTORY = re.compile(r"Entry 4 ([0-9a-f]+) ([0-9a-f]+) Security Directory")


def output_of(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


class ExecutableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="startlog-signed-"))
        cls.signed = folder / "signed" / "startlog.exe"
        cls.signed.parent.mkdir()
        cls.signed.write_bytes(fixtures.released_program(fixtures.releases()["signed"]))
        EXECUTABLES.append((cls.signed, *PE32))

    @classmethod
    def tearDownClass(cls):
        EXECUTABLES.remove((cls.signed, *PE32))
        cls.signed.unlink()

    def test_a_signature_lies_where_the_security_directory_says_only_in_the_signed_one(self):
        for path, objdump, _, _ in EXECUTABLES:
            with self.subTest(path.parent.name):
                headers = output_of(objdump, "-p", str(path))
                offset, size = (int(x, 16) for x in SECURITY_DIRECTORY.search(headers).groups())
                if path != self.signed:
                    self.assertEqual((offset, size), (0, 0))
                    continue
                unsigned = layout.shipped().stat().st_size
                self.assertEqual((offset, offset + size), (unsigned, path.stat().st_size),
                                 "the signature follows the unsigned program's last byte")
                data = path.read_bytes()
                # WIN_CERTIFICATE: its length, revision 2.0, type PKCS#7 signed data.
                self.assertEqual(data[offset + 4:offset + 8], b"\x00\x02\x02\x00")

    def test_format_machine_and_subsystem(self):
        for path, objdump, file_format, magic in EXECUTABLES:
            with self.subTest(path.parent.name):
                headers = output_of(objdump, "-p", str(path))
                self.assertIn(f"file format {file_format}", headers)
                self.assertRegex(headers, rf"Magic\s+{magic}")
                self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")

    def test_imports_kernel32_alone(self):
        for path, objdump, _, _ in EXECUTABLES:
            with self.subTest(path.parent.name):
                headers = output_of(objdump, "-p", str(path))
                self.assertEqual(re.findall(r"DLL Name: (\S+)", headers), ["KERNEL32.dll"])
                imported = set(re.findall(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)$", headers, re.M))
                self.assertIn("CreateFileW", imported)
                self.assertNotIn("MessageBoxA", imported, "USER32 is loaded only to refuse")

    def test_carries_icon_group_200_with_one_128_pixel_32_bit_image_and_no_version(self):
        for path, _, _, _ in EXECUTABLES:
            with self.subTest(path.parent.name):
                resources = output_of("wrestool", "--list", str(path))
                self.assertEqual(re.findall(r"--type=14 --name=(\S+)", resources), ["200"])
                self.assertNotIn("--type=16", resources, "no version record")
                with tempfile.NamedTemporaryFile(suffix=".ico") as icon:
                    subprocess.run(["wrestool", "--extract", "--type=14", "--name=200",
                                    f"--output={icon.name}", str(path)], check=True)
                    images = output_of("icotool", "--list", icon.name).splitlines()
                self.assertEqual(len(images), 1, images)
                self.assertIn("--width=128 --height=128 --bit-depth=32", images[0])

    def test_the_pe32_without_its_icon_image_fits_in_12_kib(self):
        for path, _, _, _ in EXECUTABLES:
            resources = output_of("wrestool", "--list", str(path))
            images = sum(int(size) for size in re.findall(r"--type=3 .*size=(\d+)", resources))
            size = path.stat().st_size
            print(f"\n{path.parent.name}/startlog.exe: {size} bytes, {size - images} without "
                  f"the icon's image data ({images} bytes)", end="", flush=True)
            if path == layout.shipped():  # the budget is the unsigned program's
                self.assertLessEqual(size - images, 12 * 1024)


if __name__ == "__main__":
    unittest.main(verbosity=2)
