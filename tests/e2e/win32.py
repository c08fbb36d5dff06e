#!/usr/bin/env python3
"""Runs every end-to-end suite with the shipped PE32 as the target, in the
32-bit guest where this machine's Wine cannot run it; each suite that does not
run on win32 says why (winrun/suites.py)."""
import pathlib
import sys

import fixtures
from winrun import guest, layout

SUITES = sorted(path.stem for path in pathlib.Path(__file__).parent.glob("test_*.py"))


def main():
    share = []
    if layout.DIST.is_dir():
        # The guest cannot build the later installer that the upgrade needs,
        # nor sign a release.
        fixtures.later_package()
        fixtures.signed_release()
        share.append((fixtures.FIXTURES, fixtures.FIXTURES.name))
    return guest.run(suites=SUITES, share=share)


if __name__ == "__main__":
    sys.exit(main())
