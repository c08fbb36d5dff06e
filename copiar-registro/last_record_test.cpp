// The last record of a log read in pieces of any size, and the moment that
// names a kept copy.
#include "copiar-registro/last_record.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The last record's text, or "" for none, with the log given `piece` bytes
// at a time.
std::string LastRecord(const std::string& log, size_t piece) {
    RecordScan scan;
    BeginScan(scan);
    for (size_t at = 0; at < log.size(); at += piece)
        ScanBytes(scan, log.data() + at, static_cast<uint32_t>(std::min(piece, log.size() - at)));
    EndScan(scan);
    return scan.found ? std::string(scan.last, kRecordLength) : std::string();
}

TEST(LastRecord, IsTheLastLineThatHoldsARecordAlone) {
    const std::string first = "01/02/2023 a las 07:08:09";
    const std::string last = "28/12/2024 a las 23:59:58";
    struct Case {
        const char* name;
        std::string log;
        std::string found;
    };
    const Case cases[] = {
        {"an empty log", "", ""},
        {"records with CR LF", first + "\r\n" + last + "\r\n", last},
        {"records with LF", first + "\n" + last + "\n", last},
        {"the last without a line end", first + "\r\n" + last, last},
        {"junk after the last record", first + "\r\nno es un registro\r\n\r\n", first},
        {"a record with more on its line", first + "\r\n" + last + " y algo\r\n", first},
        {"a record after more on its line", first + "\r\nx" + last + "\r\n", first},
        {"a record with a CR too many", first + "\r\n" + last + "\r\r\n", first},
        {"a letter for a digit", first + "\r\n28/1O/2024 a las 23:59:58\r\n", first},
        {"a line as long as a record", std::string(25, 'x') + "\n" + first, first},
        {"a long line that ends like one", std::string(5000, '0') + last + "\r\n", ""},
        {"a zero byte in a record", first + "\r\n28/12/2024\0a las 23:59:58\r\n", first},
        {"no record at all", std::string(100000, '\xff'), ""},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 16}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(LastRecord(c.log, piece), c.found);
        }
    }
}

TEST(LastRecord, NamesTheKeptCopyYearFirstWithoutColons) {
    const char record[kRecordLength + 1] = "05/03/2024 a las 09:07:03";
    platform::WideChar stamp[kStampLength + 1];
    StampOf(reinterpret_cast<const char(&)[kRecordLength]>(record), stamp);
    EXPECT_EQ(std::u16string(stamp), u"2024-03-05 09.07.03");
}

TEST(LastRecord, TheClockIsWrittenAsARecord) {
    char record[kRecordLength];
    RecordTextOf({2031, 12, 3, 9, 0, 5, 59, 999}, record);
    EXPECT_EQ(std::string(record, kRecordLength), "09/12/2031 a las 00:05:59");
}

}  // namespace
