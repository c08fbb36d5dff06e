#!/usr/bin/env python3
"""Writes the offline history page, "Historial de Arranques.html", as one file.

    scripts/make-history-page.py OUTPUT

page/page.html opens as it is from its folder while the page is worked on
(once `python3 facts/facts.py page page/facts.js` has written its facts);
this inlines every stylesheet and script it links into one self-contained file
that a person can double-click beside the log. The output depends on the
sources alone (no time, no path, LF line ends), so two builds are the same
bytes.

The page has a size goal, SIZE_GOAL, that make bench holds it to, and a
ceiling, SIZE_CEILING, that a joined page over it fails at once; so Debian's
esbuild minifies the stylesheet, and the scripts joined into one in the order
the page lists them, with every option it takes given here.

historial.exe shows the log with one click: it writes a copy of this page
with the log in place of the one comment LOG_MARKER, so the joined page must
hold that comment exactly once.

The page allows itself nothing but its own inline code: its
Content-Security-Policy names the SHA-256 of each inline script and
stylesheet and nothing else, so no other code runs in it, not even code that
a damaged or forged log block might carry. The log blocks that historial.exe
writes are data (type text/plain), never run, and outside every hash.
"""
import base64
import hashlib
import pathlib
import re
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "facts"))
import facts  # noqa: E402  (found through the line above)

SOURCES = ROOT / "page"
STYLESHEET = re.compile(r'<link rel="stylesheet" href="([\w.-]+)">')
SCRIPT = re.compile(r'<script src="([\w.-]+)"></script>')
SIZE_GOAL = 80_500  # bytes
# Past the goal, a page that grows this far is no longer a matter for the bench.
SIZE_CEILING = 84_000  # bytes
LOG_MARKER = facts.LOG_MARKER
# The script of the facts the page shares with the programs, made here.
FACTS_SCRIPT = "facts.js"
ESBUILD = shutil.which("esbuild")
# Comments of any kind stay out: the page's own say nothing its reader needs.
SCRIPT_OPTIONS = ["--minify", "--target=es2020", "--charset=utf8", "--loader=js", "--legal-comments=none"]
STYLE_OPTIONS = ["--minify", "--charset=utf8", "--loader=css", "--legal-comments=none"]
INLINE_CODE = re.compile(r"<(script|style)>(.*?)</\1>", re.S)
POLICY = ("default-src 'none'; script-src {script}; style-src {style}; img-src data:; base-uri 'none'; "
          "form-action 'none'")
# Anything that would make the browser ask for a file or a host once inlined.
OUTSIDE_REFERENCE = re.compile(r'(?:\s(?:src|href)\s*=\s*(?!["\']?(?:data:|#))|@import|url\((?!#))')


def source_text(sources, name):
    if name == FACTS_SCRIPT:
        return facts.page_script_text()
    text = (sources / name).read_text(encoding="utf-8")
    return text.replace("\r\n", "\n").rstrip("\n") + "\n"


def minified(parts, options):
    """The texts of `parts`, (name, text) pairs, one after another as esbuild
    leaves them with `options`. They go on stdin, so that no path of this
    machine can reach the page; a ";" between two keeps each one's last
    statement its own, as in scripts of their own."""
    if not ESBUILD:
        raise SystemExit("make-history-page: needs Debian's esbuild (scripts/install-deps.sh installs it)")
    text = ";\n".join(text for _, text in parts)
    done = subprocess.run([ESBUILD, *options], input=text.encode("utf-8"), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False)
    said = done.stderr.decode("utf-8", "replace")
    if done.returncode:
        raise SystemExit(f"make-history-page: esbuild refused {where(parts, said)}:\n{said}")
    sys.stderr.write(said)
    return done.stdout.decode("utf-8")


def where(parts, said):
    """The source, and its line, of the first line of stdin that esbuild names in `said`."""
    found = re.search(r"<stdin>:(\d+):", said)
    line = int(found.group(1)) if found else 0
    for name, text in parts:
        if 0 < line <= text.count("\n"):
            return f"{name}, line {line}"
        line -= text.count("\n") + 1  # and the line of the ";" after it
    return ", ".join(name for name, _ in parts)


def inline_element(tag, name, text):
    """`text` as the content of an inline <tag> element, refused if it would
    end that element early."""
    if f"</{tag}" in text.lower():
        raise SystemExit(f"make-history-page: {name} holds </{tag}, which would end its inlined element")
    return f"<{tag}>\n{text}</{tag}>"


def page_text(sources=SOURCES):
    page = source_text(sources, "page.html")
    page = STYLESHEET.sub(lambda m: inline_element(
        "style", m.group(1), minified([(m.group(1), source_text(sources, m.group(1)))], STYLE_OPTIONS)), page)
    # One script for them all, where the last one was.
    names = SCRIPT.findall(page)
    script = inline_element("script", ", ".join(names),
                            minified([(name, source_text(sources, name)) for name in names], SCRIPT_OPTIONS))
    page = re.sub(SCRIPT.pattern + "\n", "", page, count=len(names) - 1)
    page = SCRIPT.sub(lambda m: script, page)
    markers = page.count(LOG_MARKER)
    if markers != 1:
        raise SystemExit(f"make-history-page: the page holds {LOG_MARKER} {markers} times, "
                         "and historial.exe puts the log in place of the one there must be")
    page = with_policy(page)
    found = OUTSIDE_REFERENCE.search(page)
    if found:
        line = page.count("\n", 0, found.start()) + 1
        raise SystemExit(f"make-history-page: line {line} of the page refers outside it: {found.group(0)!r}")
    size = len(page.encode("utf-8"))
    if size >= SIZE_CEILING:
        raise SystemExit(f"make-history-page: the page is {size:,} bytes, over its ceiling of {SIZE_CEILING:,}")
    return page


def with_policy(page):
    """The page with its Content-Security-Policy first in its head."""
    hashes = {"script": [], "style": []}
    for element in INLINE_CODE.finditer(page):
        digest = base64.b64encode(hashlib.sha256(element.group(2).encode("utf-8")).digest()).decode("ascii")
        hashes[element.group(1)].append(f"'sha256-{digest}'")
    policy = POLICY.format(**{kind: " ".join(found) for kind, found in hashes.items()})
    return page.replace('<meta charset="utf-8">\n', f'<meta charset="utf-8">\n<meta http-equiv="Content-Security-Policy" '
                        f'content="{policy}">\n', 1)


def main(argv):
    if len(argv) != 2:
        raise SystemExit("usage: make-history-page.py OUTPUT")
    output = pathlib.Path(argv[1])
    output.write_bytes(page_text().encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv)
