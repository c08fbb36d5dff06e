/*
 * Tests the startup job in the fake world: the clock texts and their single reading under the
 * error-mode discipline, the date rearrangement, the program directory taken from the module path,
 * and the whole line RecordStartup appends. Expected texts are built from the facts' separators
 * and positions rather than spelled out, so a layout change in facts moves the tests with it.
 * Cases also check that no statement error number is recorded unless provoked and that every text
 * is released.
 */
#include <string>

#include "facts/facts.h"
#include "startlog/startup_record.h"
#include "tests/support/startlog_world_test.h"

namespace {

// Guards a null bytes pointer so that an empty text compares as an empty string.
std::string Bytes(const ByteText& text) {
    return std::string(text.bytes ? text.bytes : "", text.length);
}

// Releases the text after copying it, so texts made by the tests are not left allocated.
std::string Owned(ByteText text) {
    std::string bytes = Bytes(text);
    ReleaseText(text);
    return bytes;
}

const std::u16string kToolsLog = fake::kDefaultLog;

// A time text with the facts' separator where "HH:MM:SS" has its colons.
std::string TimeText(std::string hhmmss) {
    hhmmss[2] = hhmmss[5] = facts::kRecordTimeSeparator[0];
    return hhmmss;
}

// The pieces of a whole line: the day-first date, the separator, the time.
std::string DatePiece(const std::string& line) {
    // The static asserts put the hour at 10 plus the separator's length, so this is always the
    // first 10 bytes, the day-first date.
    return line.substr(0, facts::kRecordHourAt - (sizeof facts::kRecordSeparator - 1));
}
std::string TimePiece(const std::string& line) {
    // The time text runs from the hour to the line's length, 8 bytes.
    return line.substr(facts::kRecordHourAt, facts::kRecordLength - facts::kRecordHourAt);
}

}  // namespace

class ClockTexts : public JobTest {};

TEST_F(ClockTexts, HaveFixedZeroPaddedLayouts) {
    struct Case {
        platform::SystemTime clock;  // year, month, weekday, day, hour, minute, second, ms
        const char* date;
        const char* time;
    };
    // Each field is padded to two digits, so month 3 and day 5 give 03-05. The year is written as
    // its hundreds and its rest, 20 and 24.
    const Case cases[] = {
        {{2024, 3, 2, 5, 9, 7, 3, 0}, "03-05-2024", "09:07:03"},
        {{2024, 1, 1, 1, 0, 0, 0, 0}, "01-01-2024", "00:00:00"},
        {{2023, 12, 0, 31, 23, 59, 59, 999}, "12-31-2023", "23:59:59"},
        {{2023, 7, 0, 14, 13, 5, 0, 0}, "07-14-2023", "13:05:00"},
        {{2005, 5, 2, 31, 12, 0, 0, 0}, "05-31-2005", "12:00:00"},
        {{1999, 10, 0, 10, 10, 10, 10, 0}, "10-10-1999", "10:10:10"},
        {{2000, 2, 0, 29, 1, 2, 3, 0}, "02-29-2000", "01:02:03"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Owned(CurrentDateText(c.clock)), c.date);
        EXPECT_EQ(Owned(CurrentTimeText(c.clock)), TimeText(c.time));
    }
}

TEST_F(ClockTexts, AreEmptyWithoutMemory) {
    // NewText's text falls short of the asked length, so each function returns it as it is and
    // records nothing.
    world().failAllocationAt = 1;
    world().allocationsFailFromThen = true;
    EXPECT_EQ(Owned(CurrentDateText(world().clock)), "");
    EXPECT_EQ(Owned(CurrentTimeText(world().clock)), "");
    EXPECT_TRUE(job::RecordedNumbers().empty());
}

TEST_F(ClockTexts, ComeFromOneReadingUnderTheDiscipline) {
    world().calls.clear();
    // A mode set before the call must come back afterwards, and the fault on GetLocalTime must
    // change neither the reading nor the recorded numbers.
    world().errorMode = 0x2;
    world().faults.push_back({"GetLocalTime", 1, platform::kErrorInvalidParameter});
    platform::SystemTime clock = LocalClockReading();
    EXPECT_EQ(clock.wDay, 5);
    std::vector<std::string> names;
    for (const auto& call : world().calls) names.push_back(call.name);
    // The mode is set and the last error cleared before the call, and the error is read before the
    // mode is restored.
    EXPECT_EQ(names, (std::vector<std::string>{"SetErrorMode", "SetLastError", "GetLocalTime",
                                               "GetLastError", "SetErrorMode"}));
    EXPECT_EQ(world().errorMode, 0x2u);
    EXPECT_TRUE(job::RecordedNumbers().empty()) << "the clock's verdict is ignored";
}

class DayMonthYearTest : public JobTest {};

TEST_F(DayMonthYearTest, RearrangesPiecesAroundTheSeparator) {
    struct Case {
        std::string date;
        std::string separator;
        std::string dayFirst;
    };
    // DayMonthYear takes 2 bytes from position 4, 2 from position 1 and 4 from position 7,
    // counting from 1. Pieces past the end come out short or empty, so "12-2" gives "2", "12" and
    // nothing, and "1" gives only its middle piece.
    const Case cases[] = {
        {"12-25-2023", "/", "25/12/2023"},
        {"03-05-2024", "/", "05/03/2024"},
        {"", "/", "//"},
        {"12-2", "/", "2/12/"},
        {"12-25-20", "/", "25/12/20"},
        {"12-25-2023 and more", "/", "25/12/2023"},
        {"12-25-2023", "", "25122023"},
        {"12-25-2023", " de ", "25 de 12 de 2023"},
        {"1", "-", "-1-"},
        {"ab-cd-efghij", "/", "cd/ab/efgh"},
    };
    for (const Case& c : cases) {
        ByteText date{const_cast<char*>(c.date.data()), static_cast<uint32_t>(c.date.size()),
                      false};
        ByteText separator{const_cast<char*>(c.separator.data()),
                           static_cast<uint32_t>(c.separator.size()), false};
        EXPECT_EQ(Owned(DayMonthYear(date, separator)), c.dayFirst) << "date " << c.date;
    }
    EXPECT_TRUE(job::RecordedNumbers().empty());
}

class ProgramDirectoryTest : public JobTest {};

TEST_F(ProgramDirectoryTest, IsTheModulePathUpToItsLastBackslash) {
    const std::string longParent(100, 'a');
    const std::string longChild(200, 'b');
    // deep is 254 characters, the most that ProgramDirectory's 255 bytes hold beside their
    // terminator.
    const std::string deep = "C:\\" + std::string(251, 'd');
    struct Case {
        const char* what;
        std::string modulePath;
        bool doubleByte;
        bool unterminatedCut;
        std::string directory;
    };
    // In the cut path, only the backslash after longParent falls within the 255 bytes offered, so
    // the directory stops there. In the deep case the trailing backslash would be the 255th
    // character, so it is dropped. Under the double-byte code page, 0x95 and 0x81 are taken as
    // lead bytes, each swallowing the backslash behind it.
    const Case cases[] = {
        {"a tools folder", "C:\\Tools\\logger.exe", false, false, "C:\\Tools\\"},
        {"a drive root", "C:\\logger.exe", false, false, "C:\\"},
        {"a UNC path", "\\\\server\\share\\logger.exe", false, false, "\\\\server\\share\\"},
        {"a \\\\?\\ path", "\\\\?\\C:\\Tools\\logger.exe", false, false, "\\\\?\\C:\\Tools\\"},
        {"no backslash", "logger.exe", false, false, ""},
        {"forward slashes only", "C:/Tools/logger.exe", false, false, ""},
        {"an empty path", "", false, false, ""},
        {"a path cut by the system", "C:\\" + longParent + "\\" + longChild + "\\x.exe", false,
         false, "C:\\" + longParent + "\\"},
        {"a directory over 254 characters", deep + "\\x.exe", false, true, deep},
        {"a trail byte 0x5C under a double-byte code page", "C:\\Tools\\\x95\\name\x81\x5C.exe",
         true, false, "C:\\Tools\\"},
        {"the same bytes under a single-byte code page", "C:\\Tools\\\x95\\name\x81\x5C.exe", false,
         false, "C:\\Tools\\\x95\\name\x81\\"},
        {"a double-byte folder name", "C:\\\x83\x5C\x83\x74\x83\x67\\logger.exe", true, false,
         "C:\\\x83\x5C\x83\x74\x83\x67\\"},
        {"a character the code page cannot show", "C:\\Caf?\\logger.exe", false, false,
         "C:\\Caf?\\"},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        world().modulePath = c.modulePath;
        world().doubleByteCodePage = c.doubleByte;
        world().unterminatedCutPath = c.unterminatedCut;
        // The arguments are ignored, so empty values serve.
        EXPECT_EQ(RecordStartup(nullptr, 0, u"", 10), 0);
        EXPECT_EQ(std::string(ProgramDirectory), c.directory);
        ASSERT_LE(std::string(ProgramDirectory).size(), 254u);
    });
}

TEST_F(ProgramDirectoryTest, AsksForTheModulePathOfTheExecutableWith255Bytes) {
    RecordStartup(nullptr, 0, u"", 10);
    ASSERT_EQ(fake::CountCalls("GetModuleHandleA"), 1);
    EXPECT_EQ(fake::CallsNamed("GetModuleHandleA")[0].args[0], 0u);
    ASSERT_EQ(fake::CountCalls("GetModuleFileNameA"), 1);
    // 255 is the size offered, short of the 260-byte buffer, so the path always ends on zero
    // bytes.
    EXPECT_EQ(fake::CallsNamed("GetModuleFileNameA")[0].args,
              (std::vector<uint64_t>{0x400000, 255}));
}

// With no module path the directory stays empty, so the log's bare name is opened; in the fake
// world it is found under C:\Work.
TEST_F(ProgramDirectoryTest, IsEmptyWhenTheSystemGivesNoPathAndTheLogIsOpenedByItsBareName) {
    world().faults.push_back({"GetModuleFileNameA", 1, platform::kErrorAccessDenied});
    EXPECT_EQ(RecordStartup(nullptr, 0, u"", 10), 0);
    EXPECT_EQ(std::string(ProgramDirectory), "");
    ASSERT_EQ(fake::CountCalls("CreateFileW"), 1);
    EXPECT_EQ(fake::CallsNamed("CreateFileW")[0].text, "Registro de Arranques.txt");
    EXPECT_TRUE(fake::FileContent(u"C:\\Work\\Registro de Arranques.txt").has_value());
    EXPECT_TRUE(job::RecordedNumbers().empty());
}

class RecordStartupTest : public JobTest {};

TEST_F(RecordStartupTest, WritesTheSampleLineOfTheFactsAtItsClock) {
    const facts::RecordClock& at = facts::kRecordSampleClock;
    // Weekday and milliseconds are left 0 because the line uses neither.
    world().clock = {at.year, at.month, 0, at.day, at.hour, at.minute, at.second, 0};
    EXPECT_EQ(RecordStartup(nullptr, 0, u"", 10), 0);
    EXPECT_EQ(fake::FileContent(kToolsLog), facts::kRecordSampleLine);
}

TEST_F(RecordStartupTest, AppendsTheDatedLineBesideTheExecutable) {
    EXPECT_EQ(RecordStartup(nullptr, 0, u"", 10), 0);
    EXPECT_EQ(fake::FileContent(kToolsLog), fake::RecordLine(world().clock));
    EXPECT_EQ(fake::CountCalls("GetLocalTime"), 1) << "date and time come from one reading";
    EXPECT_TRUE(fake::HeapBalanced()) << "every text released";
    EXPECT_TRUE(job::RecordedNumbers().empty());
}

TEST_F(RecordStartupTest, NeverPairsOneDaysDateWithTheNextDaysTime) {
    // One reading at the last second of the year gives one consistent moment.
    world().clock = {2024, 12, 2, 31, 23, 59, 59, 999};
    RecordStartup(nullptr, 0, u"", 10);
    EXPECT_EQ(fake::FileContent(kToolsLog), fake::RecordLine(world().clock));
}

TEST_F(RecordStartupTest, RunsToItsEndAndReturnsZeroWhateverAllocationFails) {
    struct Case {
        long allocation;
        std::vector<std::string> recorded;
        std::optional<std::string> log;
    };
    // A start allocates, in order: the date text, the day-first date, the time
    // text, the line, the log path and the file's entry.
    const std::string line = fake::RecordLine(fake::TheWorld().clock);
    const std::string separator = facts::kRecordSeparator;
    const std::string end = facts::kRecordLineEnd;
    const std::string noDate =
        std::string(facts::kRecordDateSeparator) + facts::kRecordDateSeparator;
    // Allocation 1 leaves the date empty, so DayMonthYear joins only its two separators.
    // Allocation 2 fails inside DayMonthYear, which records 7 and yields an empty date, and 3
    // drops the time. Allocation 4 fails the line itself, so an empty text is appended and only
    // the line end reaches the log. Allocations 5 and 6 keep the log from being written.
    const Case cases[] = {
        {1, {}, noDate + separator + TimePiece(line) + end},
        {2, {"DayMonthYear:7"}, separator + TimePiece(line) + end},
        {3, {}, DatePiece(line) + separator + end},
        {4, {"RecordStartup:7"}, end},
        {5,
         {"AppendToStartupLog:7", "AppendToStartupLog:64", "AppendToStartupLog:52",
          "AppendToStartupLog:52"},
         std::nullopt},
        {6,
         {"AppendToStartupLog:7", "AppendToStartupLog:52", "AppendToStartupLog:52"},
         std::nullopt},
        {7, {}, line},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.allocation);
        world().failAllocationAt = c.allocation;
        EXPECT_EQ(RecordStartup(nullptr, 0, u"", 10), 0);
        EXPECT_EQ(job::RecordedNumbers(), c.recorded);
        EXPECT_EQ(fake::FileContent(kToolsLog), c.log);
        EXPECT_TRUE(fake::HeapBalanced());
        EXPECT_TRUE(world().openHandles.empty());
        // Whatever fails, RecordStartup is the last routine to leave, so it ran to its end.
        ASSERT_FALSE(observed().routineEnds.empty());
        EXPECT_EQ(observed().routineEnds.back().routine, "RecordStartup");
    });
}

TEST_F(RecordStartupTest, AFailureInDayMonthYearLeavesTheCallersSlotAlone) {
    world().failAllocationAt = 2;
    RecordStartup(nullptr, 0, u"", 10);
    // The second allocation fails inside DayMonthYear, whose own slot takes the 7, while
    // RecordStartup's slot ends at 0.
    ASSERT_EQ(observed().routineEnds.size(), 3u);
    EXPECT_EQ(observed().routineEnds[0].routine, "DayMonthYear");
    EXPECT_EQ(observed().routineEnds[0].number, 7);
    EXPECT_EQ(observed().routineEnds[2].routine, "RecordStartup");
    EXPECT_EQ(observed().routineEnds[2].number, 0);
}
