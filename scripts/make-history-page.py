#!/usr/bin/env python3
"""Writes the offline history page, "Historial de Arranques.html", as one file.

    scripts/make-history-page.py OUTPUT

history/page.html opens as it is from its folder while the page is worked on;
this inlines every stylesheet and script it links into one self-contained file
that a person can double-click beside the log. The output depends on the
sources alone (no time, no path, LF line ends), so two builds are the same
bytes.

The page has a size budget (40 KB), so the inlined scripts and stylesheets
lose their indentation, their blank lines and their whole-line comments. The
sources keep no string that spans lines, so this changes no meaning.
"""
import pathlib
import re
import sys

SOURCES = pathlib.Path(__file__).resolve().parent.parent / "history"
STYLESHEET = re.compile(r'<link rel="stylesheet" href="([\w.-]+)">')
SCRIPT = re.compile(r'<script src="([\w.-]+)"></script>')
# Anything that would make the browser ask for a file or a host once inlined.
OUTSIDE_REFERENCE = re.compile(r'(?:\s(?:src|href)\s*=\s*(?!["\']?(?:data:|#))|@import|url\((?!#))')


def source_text(name):
    text = (SOURCES / name).read_text(encoding="utf-8")
    return text.replace("\r\n", "\n").rstrip("\n") + "\n"


def without_layout(text):
    kept = (line.strip() for line in text.split("\n"))
    return "".join(line + "\n" for line in kept if line and not line.startswith("//"))


def inlined(name, closing_tag):
    text = without_layout(source_text(name))
    if closing_tag in text.lower():
        raise SystemExit(f"make-history-page: {name} holds {closing_tag}, which would end its inlined element")
    return text


def page_text():
    page = source_text("page.html")
    page = STYLESHEET.sub(lambda m: "<style>\n" + inlined(m.group(1), "</style") + "</style>", page)
    page = SCRIPT.sub(lambda m: "<script>\n" + inlined(m.group(1), "</script") + "</script>", page)
    found = OUTSIDE_REFERENCE.search(page)
    if found:
        line = page.count("\n", 0, found.start()) + 1
        raise SystemExit(f"make-history-page: line {line} of the page refers outside it: {found.group(0)!r}")
    return page


def main(argv):
    if len(argv) != 2:
        raise SystemExit("usage: make-history-page.py OUTPUT")
    output = pathlib.Path(argv[1])
    output.write_bytes(page_text().encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv)
