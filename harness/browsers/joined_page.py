"""The history page as shipped, one file joined from page/ by
scripts/make-history-page.py: the joiner as a module, for its facts (the
size goal and ceiling) and its parts, and a page joined by it. Needs no
browser, so the joiner's own tests run without one."""
import functools
import importlib.util
import pathlib
import sys

from winrun import layout, patience

JOINER = layout.SOURCE / "scripts" / "make-history-page.py"
NAME = "Historial de Arranques.html"


@functools.cache
def joiner():
    """scripts/make-history-page.py as a module."""
    found = importlib.util.spec_from_file_location("make_history_page", JOINER)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def build(folder):
    """The page as shipped, joined from page/ into `folder`."""
    output = pathlib.Path(folder) / NAME
    patience.run([sys.executable, str(JOINER), str(output)], check=True)
    return output
