"""Static checks of both programs in both builds, and of the PE32s as the
signed release holds them, with public tools: format, machine, subsystem,
imports, resources, size and the signature's place. The resources that
Windows reads before the program runs (the manifest) or that inventories read
(the version record) are read here from the resource directory, by the PE
format's own layout. The PE32s are the shipped programs; this machine cannot
run them, so this is where they are checked."""
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import fixtures
import suites
from winrun import layout

setUpModule = suites.module_setup(__file__)

PE32 = ("i686-w64-mingw32-objdump", "pei-i386", "010b")
PE32_PLUS = ("x86_64-w64-mingw32-objdump", "pei-x86-64", "020b")
PROGRAMS = ("startlog", "historial", "copiar-registro")
EXECUTABLES = [
    # path, objdump, file format, optional-header magic
    *[(layout.programs("win32").folder / f"{name}.exe", *PE32) for name in PROGRAMS],
    *[(layout.programs("win64").folder / f"{name}.exe", *PE32_PLUS) for name in PROGRAMS],
]
# What each program imports: KERNEL32 alone. startlog.exe loads USER32 only to
# refuse a start it cannot log; historial.exe loads SHELL32, OLE32 and USER32
# when it needs them, from System32, so that none is ever taken from beside it.
IMPORTS = {"startlog.exe": ["KERNEL32.dll"], "historial.exe": ["KERNEL32.dll"],
           "copiar-registro.exe": ["KERNEL32.dll"]}
# What each shipped PE32 may weigh, without its icon's image and manifest
# (the same in both), its version record and, for historial.exe, the history
# page it carries (the page's own budget is make-history-page.py's).
# historial.exe's grew from 16 to 20 KiB with the lock that lets a start
# through, its own DLL loading and stack guard, and a page of its own per run;
# to 24 KiB with the page made for its user alone and given by the name of the
# file it holds, every folder searched by its literal name, and each log's
# fair share of the page. copiar-registro.exe reads and writes in pieces under
# historial.exe's lock.
BUDGETS = {"startlog.exe": 12 * 1024, "historial.exe": 24 * 1024, "copiar-registro.exe": 14 * 1024}
# Only the programs people see carry the icon; copiar-registro.exe runs hidden.
WITH_ICON = {"startlog.exe", "historial.exe"}
# The manifest and the version record, each: text that no code reads, held
# small on their own.
RECORD_BUDGET = 1024
# Entry 4 of the data directories: where a signature lies, in file offsets.
SECURITY_DIRECTORY = re.compile(r"Entry 4 ([0-9a-f]+) ([0-9a-f]+) Security Directory")


# Resource types, and the manifest's id: the one Windows reads when it
# creates the process.
RT_VERSION, RT_MANIFEST = 16, 24
PROCESS_MANIFEST = 1
MANIFEST = "{urn:schemas-microsoft-com:asm.v1}"
TRUST = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
# The supportedOS ids Windows defines, each for the version it names: without
# the later ones, Windows 8.1 and on give the program Windows 8's behaviour.
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10 and 11",
}
VERSION_SIGNATURE = 0xFEEF04BD


def output_of(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def resources(data):
    """A PE file's resources: {(type, name): [(language, bytes)]}, from the
    resource directory (entry 2 of the data directories), whose three levels
    are type, name and language; a name that is a string is given as one."""
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H", data, header + 6)[0], \
        struct.unpack_from("<H", data, header + 20)[0]
    optional = header + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}[magic]
    root_rva, root_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if root_size == 0:
        return {}
    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw in spans:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw
        raise ValueError(f"RVA {rva:#x} in no section")

    root = offset(root_rva)

    def entries(at):
        named, numbered = struct.unpack_from("<12xHH", data, at)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, at + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from("<H", data, root + (name & 0x7FFFFFFF))[0]
                start = root + (name & 0x7FFFFFFF) + 2
                name = data[start:start + 2 * length].decode("utf-16-le")
            yield name, target

    found = {}
    for kind, names in entries(root):
        for name, languages in entries(root + (names & 0x7FFFFFFF)):
            for language, leaf in entries(root + (languages & 0x7FFFFFFF)):
                rva, size = struct.unpack_from("<II", data, root + leaf)
                found.setdefault((kind, name), []).append((language, data[offset(rva):offset(rva) + size]))
    return found


def version_record(block):
    """A VS_VERSIONINFO: its fixed file and product versions, each four
    numbers, and its strings by name, from every table of StringFileInfo."""
    def node(at):
        length, value_length, text = struct.unpack_from("<HHH", block, at)
        end = at + 6
        while block[end:end + 2] != b"\0\0":
            end += 2
        key = block[at + 6:end].decode("utf-16-le")
        value_at = (end + 2 + 3) & ~3
        value = block[value_at:value_at + value_length * (2 if text else 1)]
        children, child = [], (value_at + len(value) + 3) & ~3
        while child < at + length:
            children.append(node(child))
            child = (child + children[-1][3] + 3) & ~3
        return key, value, children, length

    key, fixed, children, _ = node(0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != VERSION_SIGNATURE:
        raise ValueError("not a version record")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)

    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {name: value.decode("utf-16-le").rstrip("\0")
               for part, _, tables, _ in children if part == "StringFileInfo"
               for _, _, table, _ in tables for name, value, _, _ in table}
    return numbers(file_ms, file_ls), numbers(product_ms, product_ls), strings


class ExecutableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="startlog-signed-")) / "signed"
        folder.mkdir(parents=True)
        cls.signed = {}
        for name in PROGRAMS:
            signed = folder / f"{name}.exe"
            signed.write_bytes(fixtures.released_program(fixtures.releases()["signed"], signed.name))
            cls.signed[signed] = layout.programs("win32").folder / f"{name}.exe"
            EXECUTABLES.append((signed, *PE32))

    @classmethod
    def tearDownClass(cls):
        for signed in cls.signed:
            EXECUTABLES.remove((signed, *PE32))
            signed.unlink()

    def test_a_signature_lies_where_the_security_directory_says_only_in_the_signed_one(self):
        for path, objdump, _, _ in EXECUTABLES:
            with self.subTest(f"{path.parent.name}/{path.name}"):
                headers = output_of(objdump, "-p", str(path))
                offset, size = (int(x, 16) for x in SECURITY_DIRECTORY.search(headers).groups())
                if path not in self.signed:
                    self.assertEqual((offset, size), (0, 0))
                    continue
                unsigned = self.signed[path].stat().st_size
                self.assertEqual((offset, offset + size), (unsigned, path.stat().st_size),
                                 "the signature follows the unsigned program's last byte")
                data = path.read_bytes()
                # WIN_CERTIFICATE: its length, revision 2.0, type PKCS#7 signed data.
                self.assertEqual(data[offset + 4:offset + 8], b"\x00\x02\x02\x00")

    def test_format_machine_and_subsystem(self):
        for path, objdump, file_format, magic in EXECUTABLES:
            with self.subTest(f"{path.parent.name}/{path.name}"):
                headers = output_of(objdump, "-p", str(path))
                self.assertIn(f"file format {file_format}", headers)
                self.assertRegex(headers, rf"Magic\s+{magic}")
                self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")

    def test_imports_what_each_program_needs_and_no_runtime(self):
        for path, objdump, _, _ in EXECUTABLES:
            with self.subTest(f"{path.parent.name}/{path.name}"):
                headers = output_of(objdump, "-p", str(path))
                self.assertEqual(re.findall(r"DLL Name: (\S+)", headers), IMPORTS[path.name])
                imported = set(re.findall(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)$", headers, re.M))
                self.assertIn("CreateFileW", imported)
                if path.name == "startlog.exe":
                    self.assertNotIn("MessageBoxA", imported, "USER32 is loaded only to refuse")
                else:
                    self.assertFalse({"ShellExecuteW", "ShellExecuteExW", "MessageBoxW"} & imported, imported)
                    self.assertTrue({"LoadLibraryExW", "GetSystemDirectoryW", "SetDllDirectoryW"} <= imported,
                                    imported)

    def test_the_programs_people_see_carry_icon_group_200_with_one_128_pixel_32_bit_image(self):
        for path, _, _, _ in EXECUTABLES:
            with self.subTest(f"{path.parent.name}/{path.name}"):
                resources = output_of("wrestool", "--list", str(path))
                groups = re.findall(r"--type=14 --name=(\S+)", resources)
                if path.name not in WITH_ICON:
                    self.assertEqual(groups, [])
                    continue
                self.assertEqual(groups, ["200"])
                with tempfile.NamedTemporaryFile(suffix=".ico") as icon:
                    subprocess.run(["wrestool", "--extract", "--type=14", "--name=200",
                                    f"--output={icon.name}", str(path)], check=True)
                    images = output_of("icotool", "--list", icon.name).splitlines()
                self.assertEqual(len(images), 1, images)
                self.assertIn("--width=128 --height=128 --bit-depth=32", images[0])

    def test_carries_one_manifest_as_resource_1_that_runs_it_as_invoker_on_every_windows_it_names(self):
        # Without one, Vista and later run the program virtualized: a user's
        # start of the installed program writes a copy of the log of their own.
        for path, _, _, _ in EXECUTABLES:
            with self.subTest(f"{path.parent.name}/{path.name}"):
                found = resources(path.read_bytes())
                manifests = {name: blocks for (kind, name), blocks in found.items() if kind == RT_MANIFEST}
                self.assertEqual(list(manifests), [PROCESS_MANIFEST])
                [(_, manifest)] = manifests[PROCESS_MANIFEST]
                root = ElementTree.fromstring(manifest)
                self.assertEqual(root.tag, f"{MANIFEST}assembly")
                levels = root.findall(f"{TRUST}trustInfo/{TRUST}security/{TRUST}requestedPrivileges/"
                                      f"{TRUST}requestedExecutionLevel")
                self.assertEqual([level.attrib for level in levels], [{"level": "asInvoker", "uiAccess": "false"}])
                named = [os.get("Id") for os in
                         root.findall(f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/"
                                      f"{COMPATIBILITY}supportedOS")]
                self.assertEqual(sorted(named), sorted(SUPPORTED_OS))

    def test_historial_alone_carries_a_version_record_of_the_release(self):
        version = fixtures.release_tests().facts()["version"]
        numbers = tuple(int(part) for part in version.split("."))
        numbers += (0,) * (4 - len(numbers))
        for path, _, _, _ in EXECUTABLES:
            with self.subTest(f"{path.parent.name}/{path.name}"):
                records = [blocks for (kind, _), blocks in resources(path.read_bytes()).items()
                           if kind == RT_VERSION]
                if path.name != "historial.exe":
                    self.assertEqual(records, [])
                    continue
                self.assertEqual(len(records), 1)
                [[(_, record)]] = records
                file_version, product_version, strings = version_record(record)
                self.assertEqual((file_version, product_version), (numbers, numbers))
                self.assertEqual((strings["FileVersion"], strings["ProductVersion"]), (version, version))
                self.assertEqual(strings["ProductName"], "startlog")
                self.assertEqual(strings["OriginalFilename"], "historial.exe")
                spanish, english = strings["FileDescription"].split(" / ")
                self.assertIn("Historial de Arranques", spanish)
                self.assertIn("Start-up history", english)

    def test_each_shipped_pe32_fits_its_budget(self):
        with tempfile.TemporaryDirectory() as folder:
            page = pathlib.Path(folder) / "page.html"
            subprocess.run([sys.executable, layout.SOURCE / "scripts" / "make-history-page.py", page], check=True)
            page = page.read_bytes()
        for path, _, _, _ in EXECUTABLES:
            data = path.read_bytes()
            found = resources(data)
            images = sum(len(block) for (kind, _), blocks in found.items() if kind == 3 for _, block in blocks)
            records = [len(block) for (kind, _), blocks in found.items() if kind in (RT_MANIFEST, RT_VERSION)
                       for _, block in blocks]
            carried = 0
            if path.name == "historial.exe":
                self.assertIn(page, data, f"{path} carries another history page than its sources make")
                carried = len(page)
            size = len(data)
            own = size - images - sum(records) - carried
            print(f"\n{path.parent.name}/{path.name}: {size} bytes, {own} without the icon's image data "
                  f"({images} bytes), its manifest and version record ({sum(records)} bytes)"
                  f"{f' and the page it carries ({carried} bytes)' if carried else ''}", end="", flush=True)
            # The budget is the unsigned program's.
            if path.parent == layout.programs("win32").folder:
                self.assertLessEqual(own, BUDGETS[path.name], path.name)
                for record in records:
                    self.assertLessEqual(record, RECORD_BUDGET, path.name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
