#!/usr/bin/env python3
"""Runs the end-to-end suites that run on win32 (winrun/suites.py) with the
shipped PE32 as the target, in the 32-bit guest where this machine's Wine
cannot run it: all of them, or those named (python3 win32.py test_installer)."""
import sys

import fixtures
import suites
from winrun import guest, layout


def main(names):
    share = []
    if layout.dist().is_dir():
        # The guest cannot build the later installer that the upgrade needs,
        # nor sign a release.
        fixtures.later_package()
        fixtures.later_package("per-machine")
        fixtures.signed_release()
        share.append((fixtures.folder(), fixtures.folder().name))
    unknown = sorted(set(names) - set(suites.runs_on("win32")))
    if unknown:
        print(f"not suites that run on win32: {' '.join(unknown)}", flush=True)
        return 2
    return guest.run(["python3", "run_suites.py", *(names or suites.runs_on("win32"))], cwd="tests/e2e",
                     sources=["tests/e2e"], share=share)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
