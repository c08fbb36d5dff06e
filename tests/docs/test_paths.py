"""Every file the docs name is still there: a doc that sends its reader to a
file that was renamed or removed misleads them for good.

The docs are README.md, docs/*.md and scripts/release/README.md. What they
name, outside code blocks (which show commands and what they print):
- a path in backquotes that starts at one of the work tree's own folders or
  files and names a file (with an extension) or a folder (ending in "/"):
  it must exist (`harness/winrun/log.py`, `docs/`, `Makefile`); a pattern's
  folder must (`startlog/*_test.cpp`, `tests/e2e/test_<suite>.py`);
- a file's bare name in backquotes with a source's extension (`log_reader.py`,
  `platform.h`): some file of the work tree must have it, unless the build
  makes it (GENERATED);
- a link to a file of the work tree (`[building](building.md#builds)`): the
  file must exist, and the heading its anchor names too.
Paths under build/ and dist/, Windows paths and placeholders are what a build
or a machine makes, not files of the work tree, and are not read.
"""
import os
import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# What the builds and scripts make, and the docs name by its bare name.
GENERATED = {
    "facts.js",  # the page's facts, made by facts/facts.py into the build
    "bench-figures.json",  # the figures the PE32's bench hands back (scripts/bench.py)
}
SOURCE_NAME = re.compile(r"^[\w.-]+\.(py|cpp|h|js|json|cmake|sh|md|html|css|wxs|sql|rc|svg)$")
CODE_BLOCK = re.compile(r"^```.*?^```", re.M | re.S)
QUOTED = re.compile(r"`([^`\s]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
# What stands for any name in a path the docs give as a pattern.
PATTERN = re.compile(r"[*?]|<[^>]*>")
# Folders a build or a release makes; never part of the work tree.
MADE = ("build/", "dist/")


def tree(root):
    """The work tree's files and folders (relative, "/" between parts), and
    its files' bare names, without what builds and git keep in it."""
    paths, names = set(), set()
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [name for name in subfolders if name not in (".git", "build", "dist")]
        relative = pathlib.Path(folder).relative_to(root).as_posix()
        if relative != ".":
            paths.add(relative)
        for name in files:
            paths.add(name if relative == "." else f"{relative}/{name}")
            names.add(name)
    return paths, names


def anchor_of(heading):
    """A heading's anchor as Markdown renderers make it: lower case, the
    punctuation dropped, blanks as hyphens."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(text):
    return {anchor_of(line.lstrip("#")) for line in CODE_BLOCK.sub("", text).splitlines()
            if re.match(r"#{1,6} ", line)}


def gone(doc, text, paths, names, read):
    """What the doc at `doc` (relative to the root) names that is not there:
    [(what, why)]. `read` gives another doc's text, for its anchors."""
    found = []
    prose = CODE_BLOCK.sub("", text)
    tops = {path.split("/")[0] for path in paths}
    for quoted in QUOTED.findall(prose):
        path = quoted.split("#")[0]
        if "/" in path and not path.startswith(MADE) and "://" not in path:
            last = path.rstrip("/").rsplit("/", 1)[-1]
            if not path.endswith("/") and "." not in last:
                continue  # a label such as a bench's "historial/floor", not a file
            if PATTERN.search(path):
                # A pattern (`startlog/*_test.cpp`): its folder is there.
                path = path[:PATTERN.search(path).start()].rsplit("/", 1)[0] + "/"
            if path.split("/")[0] in tops and path.rstrip("/") not in paths:
                found.append((quoted, "no such file or folder"))
        elif "/" not in path and path in tops and path not in paths:
            found.append((quoted, "no such file or folder"))
        elif "/" not in path and SOURCE_NAME.match(path) and path not in names | GENERATED:
            found.append((quoted, "no file of that name"))
    for target in LINK.findall(prose):
        if re.match(r"\w+:", target):
            continue  # a web address
        file, _, anchor = target.partition("#")
        where = (pathlib.PurePosixPath(doc).parent / file).as_posix() if file else doc
        where = os.path.normpath(where)
        if where not in paths:
            found.append((target, "no such file"))
        elif anchor and where.endswith(".md") and anchor not in anchors(read(where)):
            found.append((target, "no such heading"))
    return found


def docs():
    return ["README.md", *sorted(f"docs/{path.name}" for path in (ROOT / "docs").glob("*.md")),
            "scripts/release/README.md"]


class DocsNameWhatIsThereTest(unittest.TestCase):
    def test_every_file_and_heading_the_docs_name_is_there(self):
        paths, names = tree(ROOT)

        def read(doc):
            return (ROOT / doc).read_text(encoding="utf-8")

        for doc in docs():
            with self.subTest(doc):
                self.assertEqual(gone(doc, read(doc), paths, names, read), [])


class CheckerTest(unittest.TestCase):
    """The checker on a small tree, so that it is seen to find each kind."""
    PATHS = {"docs", "docs/guide.md", "tests", "harness", "harness/winrun", "harness/winrun/log.py", "Makefile",
             "README.md"}
    NAMES = {"guide.md", "log.py", "Makefile", "README.md"}
    GUIDE = "# Guide\n\n## The two parts\n"
    CASES = [
        ("a path that is there", "See `harness/winrun/log.py`.", []),
        ("a folder that is there", "Under `harness/winrun/`.", []),
        ("a file at the root", "The `Makefile` says.", []),
        ("a path that is gone", "See `harness/browsers/logs.py`.",
         [("harness/browsers/logs.py", "no such file or folder")]),
        ("a bare name that is gone", "The reader, `logs.py`.", [("logs.py", "no file of that name")]),
        ("a bare name that is there", "The log's shape, `log.py`.", []),
        ("a name the build makes", "The page reads `facts.js`.", []),
        ("what a build makes", "In `build/win64/` and `dist/`.", []),
        ("a path outside the tree's folders", "The share's `registros/PC01/x.txt`.", []),
        ("a label, not a file", "The ratio `harness/floor`.", []),
        ("a pattern in a folder that is there", "Each `harness/winrun/test_<module>.py`, `docs/*.md`.", []),
        ("a pattern in a folder that is gone", "Each `tests/winrun/test_<module>.py`.",
         [("tests/winrun/test_<module>.py", "no such file or folder")]),
        ("in a code block", "```sh\npython3 tests/gone.py\ncat `gone.py`\n```\n", []),
        ("a link that is there", "[guide](docs/guide.md#the-two-parts)", []),
        ("a link to a gone file", "[old](docs/old.md)", [("docs/old.md", "no such file")]),
        ("a link to a gone heading", "[guide](docs/guide.md#the-two-commands)",
         [("docs/guide.md#the-two-commands", "no such heading")]),
        ("a web address", "[site](https://example.org/a.md)", []),
    ]

    def test_finds_each_kind_of_gone_and_nothing_else(self):
        for name, text, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(gone("README.md", text, self.PATHS, self.NAMES, lambda doc: self.GUIDE), expected)

    def test_a_link_from_a_doc_in_a_folder_is_read_from_that_folder(self):
        self.assertEqual(gone("docs/guide.md", "[self](guide.md#guide) [up](../README.md)", self.PATHS,
                              self.NAMES, lambda doc: self.GUIDE), [])

    def test_a_heading_becomes_its_anchor(self):
        cases = [("The two commands", "the-two-commands"), ("`make check`, quick", "make-check-quick"),
                 ("Don't: A/B", "dont-ab")]
        for heading, expected in cases:
            with self.subTest(heading):
                self.assertEqual(anchor_of(heading), expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
