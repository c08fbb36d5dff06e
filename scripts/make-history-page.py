#!/usr/bin/env python3
"""Writes the offline history page, "Historial de Arranques.html", as one file.

    scripts/make-history-page.py OUTPUT

history/page.html opens as it is from its folder while the page is worked on;
this inlines every stylesheet and script it links into one self-contained file
that a person can double-click beside the log. The output depends on the
sources alone (no time, no path, LF line ends), so two builds are the same
bytes.

The page has a size budget, SIZE_BUDGET, that a joined page over it fails:
so the inlined scripts and stylesheets lose their indentation, their blank
lines and their whole-line comments. The sources keep no string that spans
lines, so this changes no meaning.

historial.exe shows the log with one click: it writes a copy of this page
with the log in place of the one comment LOG_MARKER, so the joined page must
hold that comment exactly once.
"""
import pathlib
import re
import sys

SOURCES = pathlib.Path(__file__).resolve().parent.parent / "history"
STYLESHEET = re.compile(r'<link rel="stylesheet" href="([\w.-]+)">')
SCRIPT = re.compile(r'<script src="([\w.-]+)"></script>')
# Anything that would make the browser ask for a file or a host once inlined.
SIZE_BUDGET = 48_000  # bytes
LOG_MARKER = "<!--startlog:log-->"
OUTSIDE_REFERENCE = re.compile(r'(?:\s(?:src|href)\s*=\s*(?!["\']?(?:data:|#))|@import|url\((?!#))')


def source_text(sources, name):
    text = (sources / name).read_text(encoding="utf-8")
    return text.replace("\r\n", "\n").rstrip("\n") + "\n"


def without_layout(text):
    kept = (line.strip() for line in text.split("\n"))
    return "".join(line + "\n" for line in kept if line and not line.startswith("//"))


def inlined(sources, name, closing_tag):
    text = without_layout(source_text(sources, name))
    if closing_tag in text.lower():
        raise SystemExit(f"make-history-page: {name} holds {closing_tag}, which would end its inlined element")
    return text


def page_text(sources=SOURCES):
    page = source_text(sources, "page.html")
    page = STYLESHEET.sub(lambda m: "<style>\n" + inlined(sources, m.group(1), "</style") + "</style>", page)
    page = SCRIPT.sub(lambda m: "<script>\n" + inlined(sources, m.group(1), "</script") + "</script>", page)
    markers = page.count(LOG_MARKER)
    if markers != 1:
        raise SystemExit(f"make-history-page: the page holds {LOG_MARKER} {markers} times, "
                         "and historial.exe puts the log in place of the one there must be")
    found = OUTSIDE_REFERENCE.search(page)
    if found:
        line = page.count("\n", 0, found.start()) + 1
        raise SystemExit(f"make-history-page: line {line} of the page refers outside it: {found.group(0)!r}")
    return page


def main(argv):
    if argv[1:] == ["--marker"]:
        # For the build of historial.exe, which puts the log in its place.
        sys.stdout.write(LOG_MARKER)
        return
    if len(argv) != 2:
        raise SystemExit("usage: make-history-page.py OUTPUT | --marker")
    output = pathlib.Path(argv[1])
    page = page_text().encode("utf-8")
    if len(page) >= SIZE_BUDGET:
        raise SystemExit(f"make-history-page: the page is {len(page):,} bytes, over its budget of {SIZE_BUDGET:,}")
    output.write_bytes(page)


if __name__ == "__main__":
    main(sys.argv)
