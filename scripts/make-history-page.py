#!/usr/bin/env python3
"""Writes the offline history page, "Historial de Arranques.html", as one file.

    scripts/make-history-page.py OUTPUT

history/page.html opens as it is from its folder while the page is worked on;
this inlines every stylesheet and script it links into one self-contained file
that a person can double-click beside the log. The output depends on the
sources alone (no time, no path, LF line ends), so two builds are the same
bytes.

The page has a size goal, SIZE_GOAL, that make bench holds it to, and a
ceiling, SIZE_CEILING, that a joined page over it fails at once; so the inlined scripts and stylesheets lose their indentation, their blank
lines and their comments, the scripts become one, and spaces that nothing
needs go: between two tokens of a script that do not run together, and
around a stylesheet's punctuation. Strings, template literals and regular
expressions are kept as they are, and the sources keep none that spans lines,
so this changes no meaning.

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
import sys

SOURCES = pathlib.Path(__file__).resolve().parent.parent / "history"
STYLESHEET = re.compile(r'<link rel="stylesheet" href="([\w.-]+)">')
SCRIPT = re.compile(r'<script src="([\w.-]+)"></script>')
# Anything that would make the browser ask for a file or a host once inlined.
SIZE_GOAL = 48_000  # bytes
# Past the goal, a page that grows this far is no longer a matter for the bench.
SIZE_CEILING = 64_000  # bytes
LOG_MARKER = "<!--startlog:log-->"
INLINE_CODE = re.compile(r"<(script|style)>(.*?)</\1>", re.S)
POLICY = ("default-src 'none'; script-src {script}; style-src {style}; img-src data:; base-uri 'none'; "
          "form-action 'none'")
OUTSIDE_REFERENCE = re.compile(r'(?:\s(?:src|href)\s*=\s*(?!["\']?(?:data:|#))|@import|url\((?!#))')


def source_text(sources, name):
    text = (sources / name).read_text(encoding="utf-8")
    return text.replace("\r\n", "\n").rstrip("\n") + "\n"


def without_layout(text):
    kept = (line.strip() for line in text.split("\n"))
    return "".join(line + "\n" for line in kept if line and not line.startswith("//"))


WORD = re.compile(r"[\w$]+")
QUOTED = re.compile(r"""("|')(?:\\.|(?!\1).)*\1""")
REGEX = re.compile(r"/(?:\\.|\[(?:\\.|[^\]])*\]|[^/\\\n])+/[a-z]*")
# After these a slash starts a regular expression; after any other word, a division.
BEFORE_REGEX = {"return", "typeof", "case", "in", "of", "new", "delete", "void", "throw", "else", "do"}
# Characters that would read as one token, or start a comment, if they met.
RUN_TOGETHER = {"++", "--", "//", "/*", "<!"}
# A token ending so expects more after it, whatever line that is on.
OPEN_ENDED = set(";{,[(:?=+-*&|<>!")
CLOSING = {"}", ")", "]", ",", ";"}
FOLLOWS_BLOCK = {"else", "catch", "finally"}


def script_tokens(text, at=0, nested=False):
    """The tokens of `text` from `at`, comments left out and spaces as one
    " ": a string, template literal or regular expression is one token.
    Nested, it stops at the brace that closes a template's ${ and gives where
    that is."""
    tokens, depth = [], 0
    while at < len(text):
        ch, end = text[at], at + 1
        if ch in " \t":
            if tokens and tokens[-1] != " ":
                tokens.append(" ")
            at = end
            continue
        if text.startswith("//", at):
            at = text.index("\n", at)
            continue
        if ch in "'\"":
            end = QUOTED.match(text, at).end()
        elif ch == "`":
            while text[end] != "`":
                if text.startswith("${", end):
                    end = script_tokens(text, end + 2, nested=True)[1]
                end += 2 if text[end] == "\\" else 1
            end += 1
        elif ch == "/" and not (seen := [t for t in tokens[-2:] if t != " "]) or ch == "/" and (
                seen[-1] in BEFORE_REGEX or not WORD.fullmatch(seen[-1]) and seen[-1] not in ")]}"):
            end = REGEX.match(text, at).end()
        elif WORD.match(text, at):
            end = WORD.match(text, at).end()
        elif nested and ch == "}" and not depth:
            return tokens, at
        else:
            depth += {"{": 1, "}": -1}.get(ch, 0) if nested else 0
        tokens.append(text[at:end])
        at = end
    return tokens, at


def line_end_needed(before, after):
    """Whether a line end between what is written so far and the next token
    may be what ends a statement. After an operator or an opening, and before
    a closing, it never is; elsewhere it is kept, as the rules that insert
    semicolons may need it."""
    if before.endswith(("++", "--")):
        return True
    return not (before[-1:] in OPEN_ENDED or after in CLOSING or before.endswith("}") and after in FOLLOWS_BLOCK)


def compact_script(text):
    tokens = script_tokens(text)[0]
    out = []
    for token, after in zip(tokens, tokens[1:] + [""]):
        kept = out[-1] if out else ""
        if token == "\n":
            if kept and after and after != " " and line_end_needed("".join(out[-2:]), after):
                out.append(token)
            elif kept and after and kept[-1] + after[0] in RUN_TOGETHER:
                out.append(" ")
            continue
        # A space stays only where its two sides would otherwise run together.
        if token != " " or kept and after and kept != "\n" and after != "\n" and (
                WORD.fullmatch(kept[-1] + after[0]) or kept[-1] + after[0] in RUN_TOGETHER):
            out.append(token)
    # Ended as a line, so that the next script joined after it starts anew.
    return "".join(out) + "\n"


def compact_style(text):
    if any(re.search(r"[{};:,>]", m.group()) for m in QUOTED.finditer(text)):
        raise SystemExit("make-history-page: a string in the stylesheet holds punctuation the compacting would touch")
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r":\s+", ":", re.sub(r"\s*([{};,>])\s*", r"\1", text)).replace("\n", "") + "\n"


def inlined(sources, name, closing_tag):
    text = without_layout(source_text(sources, name))
    text = compact_script(text) if closing_tag == "</script" else compact_style(text)
    if closing_tag in text.lower():
        raise SystemExit(f"make-history-page: {name} holds {closing_tag}, which would end its inlined element")
    return text


def page_text(sources=SOURCES):
    page = source_text(sources, "page.html")
    page = STYLESHEET.sub(lambda m: "<style>\n" + inlined(sources, m.group(1), "</style") + "</style>", page)
    # One script for them all, where the last one was.
    scripts = [inlined(sources, name, "</script") for name in SCRIPT.findall(page)]
    page = re.sub(SCRIPT.pattern + "\n", "", page, count=len(scripts) - 1)
    page = SCRIPT.sub(lambda m: "<script>\n" + "".join(scripts) + "</script>", page)
    markers = page.count(LOG_MARKER)
    if markers != 1:
        raise SystemExit(f"make-history-page: the page holds {LOG_MARKER} {markers} times, "
                         "and historial.exe puts the log in place of the one there must be")
    page = with_policy(page)
    found = OUTSIDE_REFERENCE.search(page)
    if found:
        line = page.count("\n", 0, found.start()) + 1
        raise SystemExit(f"make-history-page: line {line} of the page refers outside it: {found.group(0)!r}")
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
    if argv[1:] == ["--marker"]:
        # For the build of historial.exe, which puts the log in its place.
        sys.stdout.write(LOG_MARKER)
        return
    if len(argv) != 2:
        raise SystemExit("usage: make-history-page.py OUTPUT | --marker")
    output = pathlib.Path(argv[1])
    page = page_text().encode("utf-8")
    if len(page) >= SIZE_CEILING:
        raise SystemExit(f"make-history-page: the page is {len(page):,} bytes, over its ceiling of {SIZE_CEILING:,}")
    output.write_bytes(page)


if __name__ == "__main__":
    main(sys.argv)
