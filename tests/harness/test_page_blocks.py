"""The blocks of the history page as historial.exe writes them: what the
writer here writes reads back the same, in the exact form the program
writes, and the reader refuses every block that breaks the rules, so that
the tests of the program catch it writing one."""
import unittest

import facts
import page_blocks
from page_blocks import Malformed, block, escaped, raw_log_blocks

AT = "13/12/2026 08:00:00"
NAME = "D:\\Año \"&'<>\\PC01\\" + facts.LOG_NAME
NAME_TEXT = escaped(NAME.encode())
EVERY_BYTE = bytes(range(256)) + b"</script><!--" + facts.LOG_MARKER.encode()
# For each state, a log it may hold and the error it may carry.
STATES = {
    "whole": [(EVERY_BYTE, None), (b"", None)],
    "tail": [(EVERY_BYTE, None), (b"\n", None)],
    "missing": [(b"", None)],
    "empty": [(b"", None)],
    "held": [(b"", None)],
    "refused": [(b"", 5), (b"", 0), (b"", 0xFFFFFFFF), (b"", facts.NOT_A_DISK_FILE)],
}
COUNTS = [1, 7, 0xFFFFFFFF]


def log_blocks(state="whole", log=b"a", error=None):
    return page_blocks.log_blocks(state, log, NAME, AT, error)


def with_attributes(*attributes, log="a", name=NAME_TEXT, read_at=AT):
    """A log's blocks, the log block's attributes as given."""
    return raw_log_blocks(list(attributes), log, name, read_at)


def left_out(reason="size", count=1, limit=None, attributes=None):
    """A count's block; its data-limit `limit`, its reason's by default."""
    attributes = [("reason", reason), ("limit", page_blocks.LIMIT_OF_REASON[reason] if limit is None else limit)] \
        if attributes is None else attributes
    return block("left_out", attributes, count)


def folder(error=5, path="D:\\x5cPC03"):
    return block("unsearched", [] if error is None else [("error", error)], path)


def named(reason="size", path=NAME_TEXT, attributes=None):
    """A log left out and named, its reason `reason` unless `attributes` says otherwise."""
    return block("left_out_log", [("reason", reason)] if attributes is None else attributes, path)


LOG = log_blocks()
FOLDER = folder()
# The limit of a tail of one byte, as the log blocks above carry.
TAIL_LIMIT = ("limit", 1)
WINDOW = facts.LOG_WINDOW_BYTES

# Blocks the reader must refuse, each breaking one rule.
MALFORMED = [
    ("no block", ""),
    ("an unknown state", with_attributes(("state", "partial"))),
    ("no state", with_attributes()),
    ("a state in capitals", with_attributes(("state", "WHOLE"))),
    ("a tail without its limit", with_attributes(("state", "tail"))),
    # A tail's limit is the count of the bytes it holds, whatever its share was.
    ("a tail's limit below its bytes", with_attributes(("state", "tail"), TAIL_LIMIT, log="ab")),
    ("a tail's limit beyond its bytes", with_attributes(("state", "tail"), ("limit", 2))),
    ("a tail's limit the window, of one byte", with_attributes(("state", "tail"), ("limit", WINDOW))),
    ("a tail's limit beyond the window", with_attributes(("state", "tail"), ("limit", WINDOW + 1))),
    ("a tail's limit of none", with_attributes(("state", "tail"), ("limit", 0), log="")),
    ("a tail's limit with a leading zero", with_attributes(("state", "tail"), ("limit", "01"))),
    ("a tail's limit below none", with_attributes(("state", "tail"), ("limit", -1))),
    ("a tail's limit that is no number", with_attributes(("state", "tail"), ("limit", "1B"))),
    ("a tail's limit that is empty", with_attributes(("state", "tail"), ("limit", ""))),
    ("a tail's limit before its state", with_attributes(TAIL_LIMIT, ("state", "tail"))),
    ("a tail's limit twice", with_attributes(("state", "tail"), TAIL_LIMIT, TAIL_LIMIT)),
    ("a limit on a whole log", with_attributes(("state", "whole"), TAIL_LIMIT)),
    ("an unknown attribute", with_attributes(("state", "whole"), ("reason", "size"))),
    ("a value in single quotes", LOG.replace('"whole"', "'whole'")),
    *[(f"an error on the {state} log", with_attributes(("state", state), *([TAIL_LIMIT] if state == "tail" else []),
                                                      ("error", 5), log="" if state not in ("whole", "tail") else "a"))
      for state in facts.LOG_STATES if state != "refused"],
    ("a refused log without its error", with_attributes(("state", "refused"), log="")),
    ("a refused log with a limit too", with_attributes(("state", "refused"), ("error", 5), TAIL_LIMIT, log="")),
    ("an error with a leading zero", with_attributes(("state", "refused"), ("error", "05"), log="")),
    ("an error beyond 32 bits", with_attributes(("state", "refused"), ("error", 0x100000000), log="")),
    ("an error that is no number", with_attributes(("state", "refused"), ("error", "5a"), log="")),
    ("an empty error", with_attributes(("state", "refused"), ("error", ""), log="")),
    ("an error in capitals", with_attributes(("state", "refused"), ("error", "DEVICE"), log="")),
    ("a refused log with bytes", with_attributes(("state", "refused"), ("error", 5), log="a")),
    ("a missing log with bytes", with_attributes(("state", "missing"), log="a")),
    ("a tail without bytes", with_attributes(("state", "tail"), TAIL_LIMIT, log="")),
    ("an unescaped < in a log", with_attributes(("state", "whole"), log="a<b")),
    ("an unescaped < in a name", with_attributes(("state", "whole"), name="C:<b")),
    ("an unescaped < in a folder", LOG + folder(path="D:<")),
    ("a backslash alone", with_attributes(("state", "whole"), log="a\\b")),
    ("a backslash alone in a name", with_attributes(("state", "whole"), name="C:\\Users")),
    ("a capital hex digit", with_attributes(("state", "whole"), log="\\x0D")),
    ("an escape cut short", with_attributes(("state", "whole"), log="a\\x0")),
    ("a letter escaped", with_attributes(("state", "whole"), log="\\x41")),
    ("a name without a byte", with_attributes(("state", "whole"), name="")),
    ("no time of reading", with_attributes(("state", "whole"), read_at="13/12/2026")),
    ("a time that never was", with_attributes(("state", "whole"), read_at="32/12/2026 08:00:00")),
    ("a name block with an attribute", LOG.replace("log-name\"", "log-name\" data-error=\"5\"")),
    ("the log block alone", block("log", [("state", "whole")], "a")),
    ("a log without its time", LOG.rsplit("<script", 1)[0]),
    ("a name before its log", block("log_name", (), NAME_TEXT) + block("log", [("state", "whole")], "a") +
     block("log_read", (), AT)),
    ("text between two logs", LOG + " " + LOG),
    ("a block after the others", LOG + left_out() + "<p>" + left_out("long")),
    ("a block with another type", LOG + left_out().replace("text/plain", "text/html")),
    ("the marker left", LOG + facts.LOG_MARKER),
    ("a folder said to be a device", LOG + folder(facts.NOT_A_DISK_FILE)),
    ("a folder without its error", LOG + folder(None)),
    ("a folder without a path", LOG + folder(path="")),
    ("a folder before a log", FOLDER + LOG),
    ("a count before a folder", LOG + left_out() + FOLDER),
    ("a count before a log", left_out() + LOG),
    (f"{facts.MOST_UNSEARCHED + 1} folders", LOG + FOLDER * (facts.MOST_UNSEARCHED + 1)),
    ("an unknown reason", LOG + left_out(attributes=[("reason", "many"), ("limit", 1)])),
    ("a reason no longer given", LOG + left_out(attributes=[("reason", "most"), ("limit", 100)])),
    ("a count without its reason", LOG + left_out(attributes=[("limit", facts.MOST_PAGE_LOG_BYTES)])),
    ("a count without its limit", LOG + left_out(attributes=[("reason", "size")])),
    ("a limit before its reason", LOG + left_out(attributes=[("limit", facts.MOST_PAGE_LOG_BYTES), ("reason", "size")])),
    *[(f"{reason} with another's limit", LOG + left_out(reason, limit=page_blocks.LIMIT_OF_REASON[other]))
      for reason, other in zip(facts.LEFT_OUT_REASONS, facts.LEFT_OUT_REASONS[1:] + facts.LEFT_OUT_REASONS[:1])],
    ("a reason twice", LOG + left_out() + left_out()),
    ("reasons out of order", LOG + left_out("size") + left_out("long")),
    ("a count of none", LOG + left_out(count=0)),
    ("a count with a leading zero", LOG + left_out(count="07")),
    ("a count that is no number", LOG + left_out(count="x")),
    ("a count beyond 32 bits", LOG + left_out(count=0x100000000)),
    ("a log named without its count", LOG + named() + left_out("long")),
    ("more logs named than counted", LOG + named() * 2 + left_out("size", 1)),
    (f"{facts.MOST_LEFT_OUT_NAMED + 1} logs named", LOG + named() * (facts.MOST_LEFT_OUT_NAMED + 1) +
     left_out("size", facts.MOST_LEFT_OUT_NAMED + 1)),
    ("a folder named as a log left out", LOG + named("unsearched") + left_out("unsearched")),
    ("a log named without a reason", LOG + named(attributes=[]) + left_out()),
    ("a log named with another attribute", LOG + named(attributes=[("reason", "size"), ("limit", 1)]) + left_out()),
    ("a log named without a path", LOG + named(path="") + left_out()),
    ("a log named with a backslash alone", LOG + named(path="C:\\Users") + left_out()),
    ("a log named before a folder", LOG + named() + FOLDER + left_out()),
    ("a log named after the counts", LOG + left_out() + named()),
]


class PageBlocksTest(unittest.TestCase):
    def test_every_state_reads_back_as_written(self):
        self.assertEqual(sorted(STATES), sorted(facts.LOG_STATES), "a case for every state")
        for state, cases in STATES.items():
            for log, error in cases:
                with self.subTest(state=state, error=error, bytes=len(log)):
                    text = log_blocks(state, log, error)
                    self.assertEqual(page_blocks.read(text).logs, [page_blocks.Log(state, log, NAME.encode(), AT, error)])

    def test_every_reason_reads_back_as_written_with_its_limit(self):
        for reason in facts.LEFT_OUT_REASONS:
            for count in COUNTS:
                with self.subTest(reason=reason, count=count):
                    text = page_blocks.all_blocks([], {reason: count})
                    self.assertEqual(page_blocks.read(text), page_blocks.Carried([], [], [], {reason: count}))
                    self.assertIn(f' data-reason="{reason}" data-limit="{page_blocks.LIMIT_OF_REASON[reason]}">', text)

    def test_a_whole_page_reads_back_in_order(self):
        logs = [("held", b"", "C:\\b"), ("whole", b"a\r\n", NAME), ("refused", b"", "\\\\.\\NUL", facts.NOT_A_DISK_FILE),
                ("refused", b"", "E:\\x", 5)]
        folders = [(5, "D:\\PC03"), (1920, "\\\\servidor\\ñ")] * (facts.MOST_UNSEARCHED // 2)
        counts = {reason: n for n, reason in enumerate(reversed(facts.LEFT_OUT_REASONS), 1)}
        named_logs = [("long", "D:\\" + "x" * 1100 + "\\" + facts.LOG_NAME), ("size", "D:\\ñ\\" + facts.LOG_NAME),
                      ("size", NAME)]
        counts["size"] += len(named_logs)
        page = page_blocks.page_with_logs(f"<html><body>{facts.LOG_MARKER}</body></html>", logs, counts, AT, folders,
                                          named_logs)
        self.assertTrue(page.startswith("<html><body><script ") and page.endswith("</script></body></html>"))
        for read in (page, page.encode()):
            self.assertEqual(page_blocks.carried(read), [(state, log, name.encode()) for state, log, name, *_ in logs])
            self.assertEqual(page_blocks.errors(read), [None, None, facts.NOT_A_DISK_FILE, 5])
            self.assertEqual(page_blocks.unsearched(read), [(error, path.encode()) for error, path in folders])
            self.assertEqual(page_blocks.named(read), [(reason, path.encode()) for reason, path in named_logs])
            self.assertEqual(list(page_blocks.left_out_by_reason(read)), list(facts.LEFT_OUT_REASONS))
            self.assertEqual(page_blocks.left_out(read), sum(counts.values()))

    def test_the_blocks_are_those_the_program_writes(self):
        opening = '<script type="text/plain" class="startlog-'
        cases = [
            (log_blocks("tail", b"a\n"), f'{opening}log" data-state="tail" data-limit="2">a\\x0a'
             f'</script>{opening}log-name">{NAME_TEXT}</script>{opening}log-read">{AT}</script>'),
            (log_blocks("refused", b"", 5), f'{opening}log" data-state="refused" data-error="5"></script>'),
            (log_blocks("held", b""), f'{opening}log" data-state="held"></script>'),
            (page_blocks.unsearched_block(3, "D:\\"), f'{opening}unsearched" data-error="3">D:\\x5c</script>'),
            (page_blocks.left_out_block("size", 2),
             f'{opening}left-out" data-reason="size" data-limit="{facts.MOST_PAGE_LOG_BYTES}">2</script>'),
            (page_blocks.left_out_block("unsearched", 2),
             f'{opening}left-out" data-reason="unsearched" data-limit="{facts.MOST_UNSEARCHED}">2</script>'),
            (page_blocks.all_blocks([], {"long": 1}, named=[("long", "D:\\")]),
             f'{opening}left-out-log" data-reason="long">D:\\x5c</script>{opening}left-out" data-reason="long"'),
        ]
        for text, start in cases:
            with self.subTest(start):
                self.assertTrue(text.startswith(start), text)

    def test_blocks_that_break_the_rules_are_refused(self):
        for what, text in MALFORMED:
            for page in (text, f"<html><body>{text}</body></html>".encode()):
                with self.subTest(what, page=type(page).__name__), self.assertRaises(Malformed):
                    page_blocks.read(page)

    def test_the_refused_cases_differ_from_a_good_page_by_their_fault_alone(self):
        # The table's pieces themselves read, so a case fails for its fault.
        good = [LOG, LOG + FOLDER * facts.MOST_UNSEARCHED + left_out() + left_out("unsearched"), LOG * 1000,
                LOG + FOLDER + named("long") + named() * (facts.MOST_LEFT_OUT_NAMED - 1) + left_out("long") +
                left_out("size", facts.MOST_LEFT_OUT_NAMED),
                with_attributes(("state", "refused"), ("error", "4294967295"), log=""),
                with_attributes(("state", "whole"), log="\\x0d", read_at="29/02/2024 23:59:59"),
                with_attributes(("state", "tail"), TAIL_LIMIT),
                with_attributes(("state", "tail"), ("limit", 4), log="\\x0d\\x0a\\x0d\\x0a"),
                with_attributes(("state", "tail"), ("limit", WINDOW), log="a" * WINDOW)]
        for text in good:
            with self.subTest(text[:120]):
                page_blocks.read(text)

    def test_the_writer_refuses_what_the_program_never_writes(self):
        cases = [
            ("an unknown state", lambda: log_blocks("partial")),
            ("an error on a whole log", lambda: log_blocks("whole", b"a", 5)),
            ("a refused log without its error", lambda: log_blocks("refused", b"")),
            ("an error below 0", lambda: log_blocks("refused", b"", -1)),
            ("an error beyond 32 bits", lambda: log_blocks("refused", b"", 0x100000000)),
            ("bytes in a missing log", lambda: log_blocks("missing", b"a")),
            ("a tail of no bytes", lambda: log_blocks("tail", b"")),
            ("a tail beyond the window", lambda: log_blocks("tail", b"a" * (WINDOW + 1))),
            ("a limit on a whole log", lambda: page_blocks.log_attributes("whole", limit=1)),
            ("a tail's limit beyond the window", lambda: page_blocks.log_attributes("tail", limit=WINDOW + 1)),
            ("a time that is no time", lambda: page_blocks.log_blocks("whole", b"a", NAME, "13/12/2026")),
            ("a folder said to be a device", lambda: page_blocks.unsearched_block(facts.NOT_A_DISK_FILE, "D:\\")),
            ("an unknown reason", lambda: page_blocks.left_out_blocks({"many": 1})),
            ("a count of none", lambda: page_blocks.left_out_blocks({"size": 0})),
            ("a reason no longer given", lambda: page_blocks.left_out_blocks({"most": 1})),
            ("a log named and not counted", lambda: page_blocks.all_blocks([], named=[("size", "D:\\")])),
            ("too many folders", lambda: page_blocks.all_blocks([], unsearched=[(5, "D:\\")] * (facts.MOST_UNSEARCHED + 1))),
        ]
        for what, write in cases:
            with self.subTest(what), self.assertRaises(ValueError):
                write()

    def test_every_byte_is_escaped_or_stands_for_itself_and_reads_back(self):
        for byte in range(256):
            with self.subTest(byte=byte):
                text = escaped(bytes([byte]))
                stands = byte in facts.STANDS_FOR_ITSELF
                self.assertEqual(text == chr(byte), stands)
                self.assertTrue(text.isascii() and text.isprintable(), text)
                self.assertFalse(set(text) & set("<>&\"'"), "nothing in a block can end it or read as markup")
                self.assertEqual(page_blocks.decoded(text.encode()), bytes([byte]))
                # The form the writer does not write, and an escape in capitals.
                others = [f"{facts.ESCAPE_PREFIX}{byte:02x}".encode()] if stands else [bytes([byte])]
                if not stands and f"{byte:02x}" != f"{byte:02X}":
                    others.append(f"{facts.ESCAPE_PREFIX}{byte:02X}".encode())
                for other in others:
                    with self.assertRaises(Malformed):
                        page_blocks.decoded(b"a" + other + b"a")

    def test_the_page_must_have_one_place_for_the_blocks(self):
        for page in ("<p></p>", facts.LOG_MARKER * 2):
            with self.subTest(page), self.assertRaises(ValueError):
                page_blocks.page_with_blocks(page, LOG)


if __name__ == "__main__":
    unittest.main(verbosity=2)
