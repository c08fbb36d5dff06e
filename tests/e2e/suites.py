"""Which end-to-end suite runs on which target: CMake registers each suite
for win64 and the guest runs each for win32 as this table says
(python3 suites.py TARGET names them), and a suite started by hand where it
does not run skips itself with the reason given here."""
import pathlib
import unittest

from winrun import wine

# suite: (the targets it runs on, why not on the others)
WHERE = {
    "test_executables": (("win64",), "it checks the files of both builds once, with this "
                                     "machine's binutils"),
    "test_reproducible": (("win64",), "it rebuilds the PE32 once, with this machine's compilers"),
    "test_package": (("win64",), "it reads the installer once, with this machine's msitools"),
    "test_program": (("win64", "win32"), None),
    "test_faults": (("win64", "win32"), None),
    "test_versions": (("win64", "win32"), None),
    "test_refusal": (("win64",), "it needs an X display, which the 32-bit guest lacks"),
    "test_release": (("win32",), "the archive holds the PE32, which wine64 cannot run"),
    "test_installer": (("win64", "win32"), None),
    "test_machine_installer": (("win64", "win32"), None),
    "test_historial": (("win64", "win32"), None),
    "test_historial_faults": (("win64",), "it watches the message box of a full temporary "
                                         "folder on an X display, which the 32-bit guest lacks"),
    "test_dll_planting": (("win64", "win32"), None),
    "test_copiar_registro": (("win64", "win32"), None),
    "test_signatures": (("win64",), "Windows checks a signature alike whichever build asks, and the "
                                    "files of both builds are checked here"),
}


def runs_on(target_name):
    """The suites that run on a target, by name."""
    return sorted(suite for suite, (targets, _) in WHERE.items() if target_name in targets)


def module_setup(suite_file):
    """A suite's setUpModule: skips the whole suite on a target it does not
    run on, saying why."""
    suite = pathlib.Path(suite_file).stem
    if suite not in WHERE:
        raise LookupError(f"{suite} is not in tests/e2e/suites.py: say where it runs")
    targets, why_not = WHERE[suite]

    def set_up():
        if wine.target().name not in targets:
            raise unittest.SkipTest(f"not on {wine.target().name}: {why_not}")

    return set_up


if __name__ == "__main__":
    # For CMake: the suites of the target named, separated by semicolons.
    import sys
    print(";".join(runs_on(sys.argv[1])))
