"""The log as the program writes it (harness/winrun/log.py): whole records
alone, and what one start may add when the disk fills."""
import unittest

import facts
from winrun import log


class LogShapeTest(unittest.TestCase):
    RECORD = facts.RECORD_SAMPLE_LINE.encode("ascii")
    TEXT = RECORD[:-len(log.LINE_END)]
    LATER = log.text(13, 12, 2026, 8, 0, 0)  # a record's text, for its parts

    def test_records_are_whole_records_alone(self):
        cases = [
            (b"", []),
            (self.RECORD, [self.RECORD]),
            (self.RECORD * 2, [self.RECORD] * 2),
            (self.RECORD[:-1], None),
            (self.RECORD + b"x", None),
            (self.TEXT + b"\n\r", None),
            (self.RECORD[1:] + b" ", None),
        ]
        for data, expected in cases:
            with self.subTest(data):
                self.assertEqual(log.records(data), expected)
        self.assertEqual(log.LENGTH, len(self.RECORD))

    def test_part_of_one_record_is_a_prefix_of_its_shape_then_of_its_line_end(self):
        date, later = self.LATER[:10], self.LATER
        cases = [
            (b"", True), (date, True), (date + b"\r\n", True), (date[:4] + b"\r", True),
            (self.RECORD, True), (b"\r\n", True), (later + b" ", False),
            (date.replace(date[2:3], b"-"), False), (b"ab", False), (date[:5] + b"\n", False),
            (date[:2] + b"\r\n\r\n", False),
            (date[:8] + b"\xb2\xb3", False),  # superscript digits of windows-1252 are no digits
        ]
        for appended, expected in cases:
            with self.subTest(appended):
                self.assertEqual(log.is_part_of_one_record(appended), expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
