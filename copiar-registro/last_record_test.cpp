// The last record of a log read in pieces of any size, and the moment that
// names a kept copy.
#include "copiar-registro/last_record.h"

#include <string>

#include <gtest/gtest.h>

#include "facts/facts.h"
#include "platform/in_memory_windows.h"

namespace {

// A record's text, without its line end.
std::string Record(platform::Word year, platform::Word month, platform::Word day,
                   platform::Word hour, platform::Word minute, platform::Word second) {
    // substr keeps the record's text and drops whatever follows it on the line, so the result can
    // be compared with `scan.last`.
    return fake::RecordLine({year, month, 0, day, hour, minute, second, 0})
        .substr(0, kRecordLength);
}

// `record` with its byte at `at` made `byte`.
std::string Spoilt(std::string record, size_t at, char byte) {
    record[at] = byte;
    return record;
}

// The last record's text, or "" for none, with the log given `piece` bytes
// at a time.
std::string LastRecord(const std::string& log, size_t piece) {
    RecordScan scan;
    BeginScan(scan);
    // Each call gets at most `piece` bytes, and the last call gets what remains. For example, a
    // 10-byte log in pieces of 7 is scanned as 7 bytes, then 3.
    for (size_t at = 0; at < log.size(); at += piece)
        ScanBytes(scan, log.data() + at, static_cast<uint32_t>(std::min(piece, log.size() - at)));
    // Without EndScan, a final line with no '\n' would never be judged, and the "the last without
    // a line end" case would find `first`.
    EndScan(scan);
    return scan.found ? std::string(scan.last, kRecordLength) : std::string();
}

TEST(LastRecord, IsTheLastLineThatHoldsARecordAlone) {
    const std::string first = Record(2023, 2, 1, 7, 8, 9);
    const std::string last = Record(2024, 12, 28, 23, 59, 58);
    struct Case {
        const char* name;
        std::string log;
        std::string found;
    };
    // "a long line that ends like one" finds nothing because ScanBytes pins `lineLength` at
    // kRecordLength + 2 once a line outgrows the buffer. A record's bytes at the end of 5000 zeros
    // therefore still make a line too long to count.
    const Case cases[] = {
        {"an empty log", "", ""},
        {"records with CR LF", first + "\r\n" + last + "\r\n", last},
        {"records with LF", first + "\n" + last + "\n", last},
        {"the last without a line end", first + "\r\n" + last, last},
        {"junk after the last record", first + "\r\nno es un registro\r\n\r\n", first},
        {"a record with more on its line", first + "\r\n" + last + " y algo\r\n", first},
        {"a record after more on its line", first + "\r\nx" + last + "\r\n", first},
        {"a record with a CR too many", first + "\r\n" + last + "\r\r\n", first},
        {"a letter for a digit",
         first + "\r\n" + Spoilt(last, facts::kRecordMonthAt + 1, 'O') + "\r\n", first},
        {"a line as long as a record", std::string(kRecordLength, 'x') + "\n" + first, first},
        {"a long line that ends like one", std::string(5000, '0') + last + "\r\n", ""},
        {"a zero byte in a record",
         first + "\r\n" + Spoilt(last, facts::kRecordYearAt + 4, '\0') + "\r\n", first},
        {"no record at all", std::string(100000, '\xff'), ""},
    };
    for (const Case& c : cases) {
        // Pieces of 1 split every line, and pieces of 7 split lines at shifting places. Pieces of
        // 65536 give most logs in one call, but the 100000-byte log takes two.
        for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 16}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(LastRecord(c.log, piece), c.found);
        }
    }
}

TEST(LastRecord, NamesTheKeptCopyYearFirstWithoutColons) {
    const std::string record = Record(2024, 3, 5, 9, 7, 3);
    platform::WideChar stamp[kStampLength + 1];
    // Record returns exactly kRecordLength bytes, so its data can be viewed as the fixed array
    // StampOf takes.
    StampOf(reinterpret_cast<const char(&)[kRecordLength]>(*record.data()), stamp);
    EXPECT_EQ(std::u16string(stamp), u"2024-03-05 09.07.03");
}

TEST(LastRecord, TheClockIsWrittenAsARecord) {
    const facts::RecordClock& at = facts::kRecordSampleClock;
    char record[kRecordLength];
    RecordTextOf({at.year, at.month, 0, at.day, at.hour, at.minute, at.second, 0}, record);
    EXPECT_EQ(std::string(record, kRecordLength) + facts::kRecordLineEnd, facts::kRecordSampleLine);
    // A day of week of 3 and 999 milliseconds leave the text unchanged. RecordTextOf writes only
    // day, month, year, hour, minute and second, so this matches Record, which passes 0 for both.
    RecordTextOf({2031, 12, 3, 9, 0, 5, 59, 999}, record);
    EXPECT_EQ(std::string(record, kRecordLength), Record(2031, 12, 9, 0, 5, 59));
}

}  // namespace
