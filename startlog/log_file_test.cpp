#include <string>

#include "startlog/log_file.h"
#include "startlog/startup_record.h"
#include "tests/support/startlog_world_test.h"

namespace {

const std::u16string kLog = fake::kDefaultLog;
const std::string kLine = "05/03/2024 a las 09:07:03";

void SetProgramDirectory(const std::string& directory) {
    StoreInField(ProgramDirectory, kProgramDirectorySize, TextOf(directory.c_str()));
}

ByteText View(const std::string& bytes) {
    return {const_cast<char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), false};
}

std::vector<std::string> Numbers(std::initializer_list<int> numbers) {
    std::vector<std::string> named;
    for (int number : numbers) named.push_back("AppendToStartupLog:" + std::to_string(number));
    return named;
}

}  // namespace

class AppendToStartupLogTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        SetProgramDirectory("C:\\Tools\\");
    }
};

TEST_F(AppendToStartupLogTest, CreatesTheLogOnFirstUseWithTheLineAndCrLf) {
    AppendToStartupLog(kLine.c_str());
    EXPECT_EQ(fake::FileContent(kLog), kLine + "\r\n");
    EXPECT_TRUE(job::RecordedNumbers().empty());
    EXPECT_TRUE(world().openHandles.empty());
    EXPECT_TRUE(fake::HeapBalanced());
    EXPECT_TRUE(fake::ErrorModeRestoredAfterEachCall());
}

TEST_F(AppendToStartupLogTest, OpensExclusivelyCreatingWhenMissingAndMovesToTheTrueEnd) {
    AppendToStartupLog(kLine.c_str());
    auto creates = fake::CallsNamed("CreateFileW");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].text, fake::Narrow(kLog));
    EXPECT_EQ(creates[0].args,
              (std::vector<uint64_t>{platform::kGenericRead | platform::kGenericWrite, 0,
                                     sizeof(platform::SecurityAttributes), 0, 1,
                                     platform::kOpenAlways, platform::kFileAttributeNormal, 0}));
    auto moves = fake::CallsNamed("SetFilePointer");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].args[1], 0u) << "distance";
    EXPECT_EQ(moves[0].args[2], 0u) << "a high part of 0 is passed";
    EXPECT_EQ(moves[0].args[3], platform::kFileEnd);
    auto writes = fake::CallsNamed("WriteFile");
    ASSERT_EQ(writes.size(), 2u) << "the text, then the line end; nothing buffered";
    EXPECT_EQ(writes[0].text, kLine);
    EXPECT_EQ(writes[1].text, "\r\n");
    EXPECT_EQ(writes[0].args[2], 0u) << "no overlapped I/O";
    EXPECT_EQ(fake::CountCalls("CloseHandle"), 1);
    // Each file call runs under the discipline: the error mode switched and
    // restored once per call.
    EXPECT_EQ(fake::CountCalls("SetErrorMode"), 2 * (1 + 1 + 1 + 2 + 1));
    EXPECT_TRUE(fake::ErrorModeRestoredAfterEachCall());
}

TEST_F(AppendToStartupLogTest, AddsOnlyBytesBehindWhatTheLogHeld) {
    const std::string before[] = {
        "",
        "01/03/2024 a las 08:00:00\r\n",
        "a last line without its end",
        "old\r\n\x1A",
        std::string("\0\xFF\r\r\n", 5),
    };
    ForEachCase(before, [&](const std::string& old) {
        SCOPED_TRACE(old);
        SetProgramDirectory("C:\\Tools\\");
        fake::PutFile(kLog, old);
        AppendToStartupLog(kLine.c_str());
        EXPECT_EQ(fake::FileContent(kLog), old + kLine + "\r\n");
        EXPECT_TRUE(job::RecordedNumbers().empty());
    });
}

TEST_F(AppendToStartupLogTest, WritesTheLinesBytesUnconverted) {
    const std::string line = "05/03/2024 a las 09:07:03 \xE9\xF1\x80\xFF";
    AppendToStartupLog(line.c_str());
    EXPECT_EQ(fake::FileContent(kLog), line + "\r\n");
}

TEST_F(AppendToStartupLogTest, PutsTheLineAtTheTrueEndOfALogOf4GiBOrMore) {
    const uint64_t sizes[] = {0xFFFFFFFFull, 0x100000000ull, 0x1FFFFFFFFull, 5ull << 30};
    ForEachCase(sizes, [&](uint64_t size) {
        SCOPED_TRACE(size);
        SetProgramDirectory("C:\\Tools\\");
        fake::PutFile(kLog, "").hole = size;
        AppendToStartupLog(kLine.c_str());
        const fake::File& after = world().files.begin()->second;
        EXPECT_EQ(after.size(), size + 27);
        EXPECT_EQ(after.bytes, kLine + "\r\n");
        EXPECT_TRUE(job::RecordedNumbers().empty())
            << "a low part of 0xFFFFFFFF is a position, not a failure";
    });
}

TEST_F(AppendToStartupLogTest, RecordsEachFailureAndRunsEveryStep) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> recorded;
        std::optional<std::string> logAfter;
    };
    const std::string old = "old line\r\n";
    const Case cases[] = {
        {"the directory does not exist", [] { SetProgramDirectory("C:\\Missing\\"); },
         Numbers({76, 52, 52}), std::nullopt},
        {"a read-only log", [&] { fake::PutFile(kLog, old).readOnly = true; },
         Numbers({70, 52, 52}), old},
        {"a directory in the log's place", [&] { fake::TheWorld().directories.insert(kLog); },
         Numbers({70, 52, 52}), std::nullopt},
        {"the log held open by another program",
         [&] { fake::PutFile(kLog, old).heldByOther = true; }, Numbers({70, 52, 52}), old},
        {"a write-protected medium", [] { fake::TheWorld().writeProtected = true; },
         Numbers({70, 52, 52}), std::nullopt},
        {"a drive without its medium", [] { fake::TheWorld().notReady = true; },
         Numbers({71, 52, 52}), std::nullopt},
        {"a disk with 10 bytes free",
         [&] {
             fake::PutFile(kLog, old);
             fake::TheWorld().freeBytes = 10;
         },
         Numbers({61, 61}), old + kLine.substr(0, 10)},
        {"a disk full as the text is written",
         [] {
             fake::TheWorld().faults.push_back({"WriteFile", 1, platform::kErrorHandleDiskFull});
         },
         Numbers({61}), "\r\n"},
        {"a short write of the line end",
         [] {
             fake::TheWorld().faults.push_back({"WriteFile", 2, 0, false, true});
         },
         Numbers({61}), kLine + "\r"},
        {"a wildcard ? in the directory", [] { SetProgramDirectory("C:\\Caf?\\"); },
         Numbers({64, 52, 52}), std::nullopt},
        {"a wildcard * in the directory", [] { SetProgramDirectory("C:\\*\\"); },
         Numbers({64, 52, 52}), std::nullopt},
        {"a log that is not a disk file",
         [&] { fake::PutFile(kLog, old).kind = fake::FileKind::Character; }, Numbers({54, 52, 52}),
         old},
        {"moving to the end fails",
         [&] {
             fake::PutFile(kLog, old);
             fake::TheWorld().faults.push_back(
                 {"SetFilePointer", 1, platform::kErrorInvalidParameter});
         },
         Numbers({5, 52, 52}), old},
        {"the close fails",
         [] {
             fake::TheWorld().faults.push_back({"CloseHandle", 1, 6});
         },
         Numbers({57}), kLine + "\r\n"},
        {"the open fails with no last error",
         [] {
             fake::TheWorld().faults.push_back({"CreateFileW", 1, 0});
         },
         Numbers({51, 52, 52}), std::nullopt},
        {"the name cannot be converted",
         [] {
             fake::TheWorld().faults.push_back({"MultiByteToWideChar", 1, 1113});
         },
         Numbers({64, 52, 52}), std::nullopt},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        SetProgramDirectory("C:\\Tools\\");
        c.arrange();
        AppendToStartupLog(kLine.c_str());
        EXPECT_EQ(job::RecordedNumbers(), c.recorded);
        if (c.logAfter)
            EXPECT_EQ(fake::FileContent(kLog), c.logAfter);
        else
            EXPECT_FALSE(fake::FileContent(kLog).has_value());
        EXPECT_TRUE(world().openHandles.empty()) << "no handle left open";
        EXPECT_TRUE(fake::HeapBalanced()) << "every allocation released, the file table's too";
        EXPECT_TRUE(fake::ErrorModeRestoredAfterEachCall());
    });
}

TEST_F(AppendToStartupLogTest, MakesNoFileCallAfterAFailedOpen) {
    SetProgramDirectory("C:\\Missing\\");
    AppendToStartupLog(kLine.c_str());
    EXPECT_EQ(fake::CountCalls("WriteFile"), 0);
    EXPECT_EQ(fake::CountCalls("CloseHandle"), 0);
    EXPECT_EQ(fake::CountCalls("GetFileType"), 0);
}

TEST_F(AppendToStartupLogTest, RefusesANameTheSystemWouldNotTakeWholeAndTouchesNothing) {
    // The name is 25 units behind the directory: a 230-character directory
    // fits 255 units exactly, one more would cut the file's name.
    const size_t lengths[] = {229, 230, 231, 240, 254};
    ForEachCase(lengths, [&](size_t length) {
        SCOPED_TRACE(length);
        std::string directory = "C:\\" + std::string(length - 4, 'x') + "\\";
        std::u16string folder = fake::Utf16(directory.substr(0, directory.size() - 1));
        world().directories.insert(folder);
        SetProgramDirectory(directory);
        AppendToStartupLog(kLine.c_str());
        if (length <= 230) {
            EXPECT_TRUE(job::RecordedNumbers().empty());
            EXPECT_EQ(fake::FileContent(folder + u"\\Registro de Arranques.txt"), kLine + "\r\n");
        } else {
            EXPECT_EQ(job::RecordedNumbers(), Numbers({64, 52, 52}));
            EXPECT_EQ(fake::CountCalls("CreateFileW"), 0);
            EXPECT_TRUE(world().files.empty());
        }
    });
}

TEST_F(AppendToStartupLogTest, ConvertsThePathFromTheAnsiCodePageByItsLength) {
    AppendToStartupLog(kLine.c_str());
    auto conversions = fake::CallsNamed("MultiByteToWideChar");
    ASSERT_EQ(conversions.size(), 2u) << "one call to measure, one to convert";
    const uint64_t length = kLog.size();
    EXPECT_EQ(conversions[0].args, (std::vector<uint64_t>{0, 1, length, 0}));
    EXPECT_EQ(conversions[1].args, (std::vector<uint64_t>{0, 1, length, length}));
}

TEST_F(AppendToStartupLogTest, EndsTheProcessAtAFatalNumberWithNothingMoreWritten) {
    world().faults.push_back({"WriteFile", 1, platform::kErrorInvalidBlock});
    auto exit = fake::RunUntilExit([] { AppendToStartupLog(kLine.c_str()); });
    EXPECT_EQ(exit, 255u);
    EXPECT_EQ(fake::CountCalls("WriteFile"), 1);
    EXPECT_EQ(fake::FileContent(kLog), "");
    EXPECT_EQ(job::RecordedNumbers(), Numbers({241}));
}

class NumberedFiles : public JobTest {};

TEST_F(NumberedFiles, RefuseBadNumbersAndKeepAnOpenFileAsItWas) {
    const std::string path = "C:\\Tools\\a.txt";
    OpenFileAtEnd(-1, View(path));
    OpenFileAtEnd(2, View(path));
    OpenFileAtEnd(2, View("C:\\Tools\\b.txt"));
    WriteTextToFile(2, View("kept"));
    WriteTextToFile(3, View("lost"));
    WriteLineEndToFile(3);
    WriteTextToFile(2, View(""));
    CloseFileNumber(3);
    CloseFileNumber(2);
    CloseFileNumber(2);
    EXPECT_EQ(job::RecordedNumbers(), (std::vector<std::string>{":52", ":55", ":52", ":52"}));
    EXPECT_EQ(fake::FileContent(u"C:\\Tools\\a.txt"), "kept");
    EXPECT_FALSE(fake::FileContent(u"C:\\Tools\\b.txt").has_value());
    EXPECT_EQ(fake::CountCalls("WriteFile"), 1) << "an empty text writes nothing";
    EXPECT_EQ(fake::CountCalls("CloseHandle"), 1) << "closing a number not open does nothing";
    EXPECT_TRUE(fake::HeapBalanced());
}

TEST_F(NumberedFiles, AnEmptyPathIsABadFileName) {
    OpenFileAtEnd(2, View(""));
    EXPECT_EQ(job::RecordedNumbers(), (std::vector<std::string>{":64"}));
    EXPECT_EQ(fake::CountCalls("MultiByteToWideChar"), 0);
}
