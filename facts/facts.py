"""What startlog.exe, historial.exe, the history page and the tests must agree
on, read from facts.json beside this file and written out for the others:

    python3 facts/facts.py header OUTPUT   the C++ header both programs include
    python3 facts/facts.py page OUTPUT     the page's script of them, facts.js

The build makes the header; the page joiner puts the script in the page where
page.html names facts.js (write it into page/ to open page.html as it is); the
Python of the scripts and the tests imports this module.

historial.exe carries each log to the page in blocks: elements
<script type="text/plain" class="CLASS" data-NAME="VALUE"...>TEXT</script>,
whose text is escaped so that nothing in it can end the block or read as
markup: a byte from plain_first to plain_last stands for itself, save the
escaped punctuation; every other byte is the escape prefix and two lowercase
hex digits.
"""
import json
import pathlib
import re
import sys
import textwrap

FACTS = json.loads(pathlib.Path(__file__).with_name("facts.json").read_text(encoding="utf-8"))

LOG_NAME = FACTS["log_name"]
_RECORD = FACTS["record"]
RECORD_TEMPLATE = _RECORD["template"]
RECORD_LINE_END = _RECORD["line_end"]
RECORD_LENGTH = len(RECORD_TEMPLATE)  # without its line end
# What startlog.exe can write: the date's fields around one separator, the text
# between, the time's fields around another; nothing between them that would
# read as a field.
_RECORD_LAYOUT = re.fullmatch(r"(DD)([^0-9A-Z])(MM)\2(YYYY)([^0-9A-Z]*)(HH)([^0-9A-Z])(MM)\7(SS)", RECORD_TEMPLATE)
if not _RECORD_LAYOUT:
    raise SystemExit(f"facts: the record's template {RECORD_TEMPLATE!r} is not DD, MM and YYYY around one "
                     "separator, a text, then HH, MM and SS around another, which is what startlog.exe writes")
if RECORD_LINE_END not in ("\r\n", "\n", "\r"):
    raise SystemExit(f"facts: the record's line end {RECORD_LINE_END!r} is none of CR LF, LF and CR, "
                     "where the page's reader ends a line")
RECORD_DATE_SEPARATOR, RECORD_SEPARATOR, RECORD_TIME_SEPARATOR = _RECORD_LAYOUT.group(2, 5, 7)
# Where each field's digits start in a record, and how many there are, in the
# order of the template and of record_text's arguments.
RECORD_FIELDS = {name: (_RECORD_LAYOUT.start(group), len(_RECORD_LAYOUT.group(group))) for name, group in
                 [("day", 1), ("month", 3), ("year", 4), ("hour", 6), ("minute", 8), ("second", 9)]}
# The template with a 0 wherever a digit goes.
RECORD_SHAPE = re.sub("[A-Z]", "0", RECORD_TEMPLATE)
KEPT_LOG_PREFIX = FACTS["kept_log"]["prefix"]
KEPT_LOG_SUFFIX = FACTS["kept_log"]["suffix"]
_PAGE = FACTS["page"]
LOG_MARKER = _PAGE["marker"]
# Each kind of block, in the order they come on the page: its class, and the
# attributes it may carry, the first carried by every block of its kind.
BLOCK_CLASSES = {kind: block["class"] for kind, block in _PAGE["blocks"].items()}
BLOCK_ATTRIBUTES = {kind: tuple(block["attributes"]) for kind, block in _PAGE["blocks"].items()}
# The kinds written for the same thing (a log's three), together, in order:
# the page holds any number of each group, one group's all before the next.
BLOCK_GROUPS = []
for _kind, _block in _PAGE["blocks"].items():
    if BLOCK_GROUPS and _PAGE["blocks"][BLOCK_GROUPS[-1][0]]["each"] == _block["each"]:
        BLOCK_GROUPS[-1].append(_kind)
    else:
        BLOCK_GROUPS.append([_kind])
if len({_PAGE["blocks"][group[0]]["each"] for group in BLOCK_GROUPS}) != len(BLOCK_GROUPS):
    raise SystemExit("facts: the blocks written for one thing must come together")
LOG_STATES = tuple(_PAGE["log_states"])
NOT_A_DISK_FILE = _PAGE["not_a_disk_file"]
LEFT_OUT_REASONS = tuple(_PAGE["left_out_reasons"])
_ESCAPE = _PAGE["escape"]
STANDS_FOR_ITSELF = frozenset(range(_ESCAPE["plain_first"], _ESCAPE["plain_last"] + 1)) - frozenset(
    _ESCAPE["escaped_punctuation"].encode("ascii"))
ESCAPE_PREFIX = _ESCAPE["escape_prefix"]
LIMITS = {name: limit["value"] for name, limit in FACTS["limits"].items()}
MOST_UNSEARCHED = LIMITS["most_unsearched"]
MOST_LEFT_OUT_NAMED = LIMITS["most_left_out_named"]
PATH_UNITS = LIMITS["path_units"]
LOG_WINDOW_BYTES = LIMITS["log_window_bytes"]
MOST_PAGE_LOG_BYTES = LIMITS["most_page_log_bytes"]


def record_text(day, month, year, hour, minute, second):
    """A record's text, without its line end, from its six numbers, whether or
    not they make a real moment; each takes its field's width, or more when
    it has more digits."""
    text = RECORD_TEMPLATE
    values = dict(day=day, month=month, year=year, hour=hour, minute=minute, second=second)
    # From the last field back: one wider than its place moves none still to fill.
    for name, (at, width) in sorted(RECORD_FIELDS.items(), key=lambda field: -field[1][0]):
        text = text[:at] + f"{values[name]:0{width}}" + text[at + width:]
    return text


RECORD_SAMPLE_CLOCK = _RECORD["sample"]["clock"]
RECORD_SAMPLE_LINE = _RECORD["sample"]["line"]
if RECORD_SAMPLE_LINE != record_text(**RECORD_SAMPLE_CLOCK) + RECORD_LINE_END:
    raise SystemExit(f"facts: the record's sample line {RECORD_SAMPLE_LINE!r} is not the template filled with "
                     f"its clock, {record_text(**RECORD_SAMPLE_CLOCK) + RECORD_LINE_END!r}")

BLOCK_END = "</script>"
_ESCAPED = [chr(byte) if byte in STANDS_FOR_ITSELF else f"{ESCAPE_PREFIX}{byte:02x}" for byte in range(256)]


def escaped(data):
    """`data` (bytes) as the text of a block."""
    return "".join(_ESCAPED[byte] for byte in data)


def block_opening(kind):
    """The start of a block of `kind` (a key of BLOCK_CLASSES), before its
    attributes and the closing ">"."""
    return f'<script type="text/plain" class="{BLOCK_CLASSES[kind]}"'


def attribute(name, value):
    return f' data-{name}="{value}"'


def _camel(name):
    return "".join(word.capitalize() for word in name.split("_"))


_C_ESCAPES = {"\\": "\\\\", '"': '\\"', "\r": "\\r", "\n": "\\n"}


def _c_string(text):
    if any(not 0x20 <= ord(c) <= 0x7E and c not in "\r\n" for c in text):
        raise SystemExit(f"facts: {text!r} is not printable ASCII, which the header writes as it is")
    return '"' + "".join(_C_ESCAPES.get(c, c) for c in text) + '"'


def _comment(text):
    return textwrap.wrap(text, 77, initial_indent="// ", subsequent_indent="// ")


def header_text():
    """The C++ header: the names both programs and their tests use."""
    classes = {kind: block_opening(kind) for kind in BLOCK_CLASSES}
    strings = [
        ("kLogFileName", LOG_NAME),
        ("kKeptLogPrefix", KEPT_LOG_PREFIX),
        ("kKeptLogSuffix", KEPT_LOG_SUFFIX),
        ("kLogMarker", LOG_MARKER),
        # Each kind's opening, k<Kind>BlockOpening: up to its first
        # attribute's value, or to its text when it has none.
        *((f"k{_camel(kind)}BlockOpening",
           classes[kind] + (attribute(attributes[0], "")[:-1] if attributes else ">"))
          for kind, attributes in BLOCK_ATTRIBUTES.items()),
        ("kErrorAttribute", '"' + attribute("error", "")[:-1]),
        ("kLimitAttribute", '"' + attribute("limit", "")[:-1]),
        ("kAttributesEnd", '">'),
        ("kBlockEnd", BLOCK_END),
        ("kNotADiskFileName", NOT_A_DISK_FILE),
        ("kEscapedPunctuation", _ESCAPE["escaped_punctuation"]),
        ("kEscapePrefix", ESCAPE_PREFIX),
    ]
    lines = ["// Made by facts/facts.py from facts/facts.json: change them, not this.",
             "#pragma once", "", "#include <stdint.h>", "", "namespace facts {", ""]
    lines += [f"constexpr char {name}[] = {_c_string(value)};" for name, value in strings]
    lines.append(f"constexpr char16_t kLogFileNameWide[] = u{_c_string(LOG_NAME)};")
    lines += ["", *_comment(FACTS["kept_log"]["why"]),
              f"constexpr char16_t kKeptLogPrefixWide[] = u{_c_string(KEPT_LOG_PREFIX)};",
              f"constexpr char16_t kKeptLogSuffixWide[] = u{_c_string(KEPT_LOG_SUFFIX)};"]
    fields = {name: at for name, (at, _) in RECORD_FIELDS.items()}
    lines += ["", *_comment(_RECORD["why"]),
              "// Here a 0 stands for a digit, and the separators are those of the template.",
              f"constexpr char kRecordShape[] = {_c_string(RECORD_SHAPE)};",
              f"constexpr uint32_t kRecordLength = {RECORD_LENGTH}u;  // without its line end",
              f"constexpr char kRecordDateSeparator[] = {_c_string(RECORD_DATE_SEPARATOR)};",
              f"constexpr char kRecordSeparator[] = {_c_string(RECORD_SEPARATOR)};  // between date and time",
              f"constexpr char kRecordTimeSeparator[] = {_c_string(RECORD_TIME_SEPARATOR)};",
              f"constexpr char kRecordLineEnd[] = {_c_string(RECORD_LINE_END)};",
              "// Where each field's digits start.",
              *(f"constexpr uint32_t kRecord{_camel(name)}At = {at}u;" for name, at in fields.items()),
              "struct RecordClock {", "    uint16_t " + ", ".join(RECORD_FIELDS) + ";", "};",
              *_comment(_RECORD["sample"]["why"]),
              "constexpr RecordClock kRecordSampleClock{" +
              ", ".join(f"{RECORD_SAMPLE_CLOCK[name]}" for name in RECORD_FIELDS) + "};",
              f"constexpr char kRecordSampleLine[] = {_c_string(RECORD_SAMPLE_LINE)};"]
    lines += ["", "// A log block's data-state, and its name on the page, in the same order.",
              "enum class LogState : uint8_t { " + ", ".join(_camel(s) for s in LOG_STATES) + " };",
              "constexpr const char* const kLogStateNames[] = {" +
              ", ".join(_c_string(s) for s in LOG_STATES) + "};",
              "// Why logs were left out, in the order their blocks come.",
              "enum class LeftOutReason : uint8_t { " + ", ".join(_camel(s) for s in LEFT_OUT_REASONS) + " };",
              "constexpr const char* const kLeftOutReasonNames[] = {" +
              ", ".join(_c_string(s) for s in LEFT_OUT_REASONS) + "};", ""]
    lines.append(f"constexpr uint8_t kPlainFirst = {_ESCAPE['plain_first']};")
    lines.append(f"constexpr uint8_t kPlainLast = {_ESCAPE['plain_last']};")
    for name, limit in FACTS["limits"].items():
        if not 0 <= limit["value"] <= 0xFFFFFFFF:
            raise SystemExit(f"facts: the limit {name} does not fit 32 bits")
        lines += ["", *_comment(limit["why"]),
                  f"constexpr uint32_t k{_camel(name)} = {limit['value']}u;"]
    lines += ["", "}  // namespace facts"]
    return "\n".join(lines) + "\n"


def page_script_text():
    """The page's script of the facts it reads: StartLog.facts."""
    shown = {key: FACTS[key] for key in ("log_name",)}
    shown["record"] = {"template": RECORD_TEMPLATE}
    shown["kept_log"] = {key: FACTS["kept_log"][key] for key in ("prefix", "suffix")}
    shown["limits"] = LIMITS
    shown["block_classes"] = BLOCK_CLASSES
    shown.update({key: _PAGE[key] for key in ("log_states", "not_a_disk_file", "left_out_reasons", "escape")})
    return ("// Made by facts/facts.py from facts/facts.json.\n"
            "(function (root) {\n  \"use strict\";\n"
            "  root.StartLog = root.StartLog || {};\n"
            f"  root.StartLog.facts = Object.freeze({json.dumps(shown, ensure_ascii=False)});\n"
            "})(globalThis);\n")


def _write_if_changed(path, text):
    path = pathlib.Path(path)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8", newline="\n")


def main(argv):
    makers = {"header": header_text, "page": page_script_text}
    if len(argv) != 3 or argv[1] not in makers:
        raise SystemExit("usage: facts.py header|page OUTPUT")
    _write_if_changed(argv[2], makers[argv[1]]())


if __name__ == "__main__":
    main(sys.argv)
