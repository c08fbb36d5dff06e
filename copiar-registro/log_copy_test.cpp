// copiar-registro.exe's job over the in-memory Windows: the share's copy of
// the machine's log only grows, whatever it held that the local log does not
// begin with is kept whole beside it first, and no failure anywhere loses a
// byte of it.
#include "copiar-registro/log_copy.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "facts/facts.h"
#include "platform/copy_platform.h"
#include "tests/support/fresh_world_test.h"

namespace {

const std::u16string kLocal = u"C:\\Program Files\\startlog\\Registro de Arranques.txt";
const std::u16string kFolder = u"\\\\servidor\\Registros\\AULA-07";
const std::u16string kServer = kFolder + u"\\Registro de Arranques.txt";
const std::u16string kCommand =
    u"\"C:\\Program Files\\startlog\\copiar-registro.exe\" \\\\servidor\\Registros";

void BeginCopyWorld() {
    fake::Reset();
    fake::World& world = fake::TheWorld();
    world.modulePath = "C:\\Program Files\\startlog\\copiar-registro.exe";
    world.commandLine = kCommand;
    world.directories.insert({u"C:\\Program Files", u"C:\\Program Files\\startlog",
                              u"\\\\servidor\\Registros", kFolder});
    fake::MarkStart();
}
void NothingLeft() {}

using CopyTest = FreshWorldTest<BeginCopyWorld, NothingLeft>;

// The `i`th record of the tests' logs: a day apart from 01/01/2020, each at
// 08:MM:00 with the minute its number's; and the kept copy's moment for it.
struct Moment {
    int day, month, year, minute;
};
Moment MomentOf(int i) { return {1 + i % 28, 1 + i / 28 % 12, 2020 + i / 336, i % 60}; }

std::string Records(int first, int count) {
    std::string records;
    for (int i = first; i < first + count; ++i) {
        Moment at = MomentOf(i);
        auto word = [](int value) { return static_cast<platform::Word>(value); };
        records += fake::RecordLine(
            {word(at.year), word(at.month), 0, word(at.day), 8, word(at.minute), 0, 0});
    }
    return records;
}

std::u16string KeptName(const std::u16string& stamp) {
    return std::u16string(facts::kKeptLogPrefixWide) + stamp + facts::kKeptLogSuffixWide;
}

std::u16string KeptNameOf(int i) {
    Moment at = MomentOf(i);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d 08.%02d.00", at.year, at.month, at.day,
                  at.minute);
    return KeptName(fake::Utf16(stamp));
}

// Several pieces each, so that every read and write goes piece by piece.
const std::string kYears = Records(0, 6000);
const std::string kSince = Records(6000, 40);
const std::string kReset = Records(7000, 3);
const std::string kElsewhere = Records(100, 6000);
const std::u16string kYearsKept = kFolder + u"\\" + KeptNameOf(5999);

int32_t CopyInWorld(const std::u16string& commandLine = kCommand) {
    int32_t code = CopyLog(commandLine.c_str());
    EXPECT_TRUE(fake::TheWorld().openHandles.empty()) << "every file closed";
    EXPECT_TRUE(fake::TheWorld().events.empty()) << "every event closed";
    EXPECT_TRUE(fake::HeapBalanced());
    return code;
}

// The files of the machine's folder, by name.
std::map<std::u16string, std::string> FolderFiles() {
    std::map<std::u16string, std::string> files;
    const std::u16string folder = fake::FileKey(kFolder) + u"\\";
    for (const auto& [key, file] : fake::TheWorld().files)
        if (key.rfind(folder, 0) == 0 && key.find(u'\\', folder.size()) == std::u16string::npos)
            files[file.name] = *fake::FileContent(key);
    return files;
}

// Every byte of the share's earlier copy in one file of the folder.
bool KeptSomewhere(const std::string& earlier) {
    for (const auto& [name, bytes] : FolderFiles())
        if (bytes.compare(0, earlier.size(), earlier) == 0) return true;
    return false;
}

uint64_t BytesWritten() {
    uint64_t written = 0;
    for (const auto& call : fake::CallsNamed("WriteFile")) written += call.args[1];
    return written;
}

// The share's files opened for more than reading and adding.
long WritableOpens() {
    long opens = 0;
    for (const auto& call : fake::CallsNamed("CreateFileW"))
        opens += (call.args[0] & platform::kGenericWrite) != 0;
    return opens;
}

TEST_F(CopyTest, TheSharesCopyOnlyGrowsAndWhatItHeldIsKept) {
    struct Case {
        const char* name;
        std::optional<std::string> server;  // none: no copy on the share yet
        std::string local;
        bool kept;         // the share's copy kept beside it
        uint64_t written;  // bytes written, kept copy and log together
        long writableOpens;
    };
    const Case cases[] = {
        {"no copy yet", std::nullopt, kYears, false, kYears.size(), 1},
        {"a grown log", kYears, kYears + kSince, false, kSince.size(), 0},
        {"the same log", kYears, kYears, false, 0, 0},
        {"a reset log", kYears, kReset, true, kYears.size() + kReset.size(), 2},
        {"another machine's log", kYears, kElsewhere, true, kYears.size() + kElsewhere.size(), 2},
        {"a longer copy on the share", kYears + kSince, kYears, true,
         kYears.size() + kSince.size() + kYears.size(), 2},
        {"an empty copy on the share", "", kReset, false, kReset.size(), 0},
        {"an empty local log", kYears, "", true, kYears.size(), 2},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        fake::PutFile(kLocal, c.local);
        if (c.server) fake::PutFile(kServer, *c.server);
        fake::MarkStart();
        EXPECT_EQ(CopyInWorld(), kCopied);
        EXPECT_EQ(fake::FileContent(kServer), c.local);
        EXPECT_EQ(fake::FileContent(kLocal), c.local);
        std::map<std::u16string, std::string> files = FolderFiles();
        EXPECT_EQ(files.size(), c.kept ? 2u : 1u);
        if (c.kept) {
            EXPECT_EQ(files[KeptNameOf(c.server->size() > kYears.size() ? 6039 : 5999)], *c.server);
        }
        EXPECT_TRUE(!c.server || KeptSomewhere(*c.server));
        EXPECT_EQ(BytesWritten(), c.written);
        EXPECT_EQ(WritableOpens(), c.writableOpens) << "a grown log is only added to";
    });
}

TEST_F(CopyTest, EveryPathOnTheShareIsInItsLongForm) {
    fake::PutFile(kLocal, kReset);
    fake::PutFile(kServer, kYears);
    EXPECT_EQ(CopyInWorld(), kCopied);
    for (const auto& call : fake::CallsNamed("CreateFileW")) {
        EXPECT_EQ(call.text.rfind("\\\\?\\", 0), 0u) << call.text;
        EXPECT_TRUE(call.args[6] & platform::kSecuritySqosPresent) << "identified, never acted as";
    }
    EXPECT_EQ(fake::CallsNamed("CreateFileW")[1].text,
              "\\\\?\\UNC\\servidor\\Registros\\AULA-07\\Registro de Arranques.txt");
}

// Every platform call that can fail, failing in turn with each kind of
// error, in each case that writes: the earlier copy stays whole in some file
// of the folder, and the log is the local log only when the run says done.
TEST_F(CopyTest, NoFailureLosesAByteOfTheSharesCopy) {
    struct Case {
        const char* name;
        std::string server;
        std::string local;
    };
    const Case cases[] = {
        {"a grown log", kYears, kYears + kSince},
        {"a reset log", kYears, kReset},
        {"a longer copy on the share", kYears + kSince, kYears},
    };
    // A short write or any call failing, where Windows grants the lock and
    // where it does not.
    const std::pair<bool, bool> modes[] = {
        {false, true}, {true, true}, {false, false}, {true, false}};
    for (const Case& c : cases) {
        for (auto [shortWrite, locked] : modes) {
            // The calls a run without a fault makes, to fail each in turn.
            BeginCopyWorld();
            fake::TheWorld().oplocksGranted = locked;
            fake::PutFile(kLocal, c.local);
            fake::PutFile(kServer, c.server);
            fake::MarkStart();
            EXPECT_EQ(CopyInWorld(), kCopied);
            long calls = 0;
            for (const auto& call : fake::TheWorld().calls)
                calls += call.fallible && (!shortWrite || call.name == "WriteFile");
            for (long nth = 1; nth <= calls; ++nth) {
                BeginCopyWorld();
                fake::TheWorld().oplocksGranted = locked;
                SCOPED_TRACE(std::string(c.name) + (locked ? "" : ", no lock") +
                             (shortWrite ? ", a short write " : ", call ") + std::to_string(nth));
                fake::PutFile(kLocal, c.local);
                fake::PutFile(kServer, c.server);
                fake::TheWorld().faults = {shortWrite
                                               ? fake::CallFault{"WriteFile", nth, 0, false, true}
                                               : fake::CallFault{"", nth, 5, false, false}};
                fake::MarkStart();
                int32_t code = CopyInWorld();
                EXPECT_TRUE(KeptSomewhere(c.server));
                if (code == kCopied) {
                    EXPECT_EQ(fake::FileContent(kServer), c.local);
                }
                // Until a kept copy is whole, the log is as it was.
                std::map<std::u16string, std::string> files = FolderFiles();
                bool keptWhole = false;
                for (const auto& [name, bytes] : files)
                    keptWhole |= name != u"Registro de Arranques.txt" && bytes == c.server;
                if (!keptWhole) {
                    EXPECT_EQ(fake::FileContent(kServer)->compare(0, c.server.size(), c.server), 0);
                }
            }
        }
    }
}

TEST_F(CopyTest, EachFailureSaysWhereItHappened) {
    struct Case {
        const char* name;
        fake::CallFault fault;
        std::string server;
        int32_t code;
    };
    const Case cases[] = {
        {"the computer's name", {"GetComputerNameW", 1, 5}, kYears, kServerUnreachable},
        {"the local log", {"CreateFileW", 1, 32}, kYears, kLocalLogUnreadable},
        {"the share's copy", {"CreateFileW", 2, 53}, kYears, kServerUnreachable},
        // The share's copy is longer than a reset log: it is read first for
        // its last record, then to be kept; then the local log is read.
        {"the share's copy read", {"ReadFile", 1, 59}, kYears, kServerUnreachable},
        {"the local log read", {"ReadFile", 7, 23}, kYears, kLocalLogUnreadable},
        {"the kept copy made", {"CreateFileW", 3, 5}, kYears, kKeptCopyNotWritten},
        {"the kept copy written", {"WriteFile", 1, 112}, kYears, kKeptCopyNotWritten},
        {"the kept copy flushed", {"FlushFileBuffers", 1, 112}, kYears, kKeptCopyNotWritten},
        {"the log opened to be replaced", {"CreateFileW", 4, 5}, kYears, kServerLogNotWritten},
        {"the log replaced", {"WriteFile", 4, 112}, kYears, kServerLogNotWritten},
        {"the log's end", {"SetEndOfFile", 1, 5}, kYears, kServerLogNotWritten},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        fake::PutFile(kLocal, kReset);
        fake::PutFile(kServer, c.server);
        fake::TheWorld().faults = {c.fault};
        fake::MarkStart();
        EXPECT_EQ(CopyInWorld(), c.code);
        EXPECT_TRUE(KeptSomewhere(c.server));
    });
}

TEST_F(CopyTest, WhatIsMissingOrNoFileIsSaid) {
    struct Case {
        const char* name;
        bool local;
        bool folder;
        fake::FileKind server;
        std::u16string computer;
        int32_t code;
    };
    const Case cases[] = {
        {"no local log", false, true, fake::FileKind::Disk, u"AULA-07", kLocalLogUnreadable},
        {"no machine's folder", true, false, fake::FileKind::Disk, u"AULA-07", kServerUnreachable},
        {"a device on the share", true, true, fake::FileKind::Character, u"AULA-07",
         kServerUnreachable},
        {"a pipe on the share", true, true, fake::FileKind::Pipe, u"AULA-07", kServerUnreachable},
        {"a name that climbs", true, true, fake::FileKind::Disk, u"..", kServerUnreachable},
        {"a name with a backslash", true, true, fake::FileKind::Disk, u"A\\B", kServerUnreachable},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        if (c.local) fake::PutFile(kLocal, kReset);
        if (!c.folder) fake::TheWorld().directories.erase(kFolder);
        if (c.folder) fake::PutFile(kServer, kYears).kind = c.server;
        fake::TheWorld().computerName = c.computer;
        fake::MarkStart();
        EXPECT_EQ(CopyInWorld(), c.code);
        EXPECT_EQ(fake::CountCalls("WriteFile"), 0);
        if (c.folder) {
            EXPECT_EQ(fake::FileContent(kServer), kYears);
        }
    });
}

TEST_F(CopyTest, ATakenKeptNameMovesOnAndTheSameBytesAreKeptOnce) {
    struct Case {
        const char* name;
        std::string taken;  // what lies under the first kept name already
        size_t files;
        std::u16string kept;
    };
    const Case cases[] = {
        {"another file", "someone else's", 3,
         KeptNameOf(5999).replace(KeptNameOf(5999).size() - 4, 4, u" (2).txt")},
        {"the same bytes, kept by an earlier run", kYears, 2, KeptNameOf(5999)},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        fake::PutFile(kLocal, kReset);
        fake::PutFile(kServer, kYears);
        fake::PutFile(kYearsKept, c.taken);
        fake::MarkStart();
        EXPECT_EQ(CopyInWorld(), kCopied);
        std::map<std::u16string, std::string> files = FolderFiles();
        EXPECT_EQ(files.size(), c.files);
        EXPECT_EQ(files[c.kept], kYears);
        EXPECT_EQ(fake::FileContent(kYearsKept), c.taken);
        EXPECT_EQ(fake::FileContent(kServer), kReset);
    });
}

TEST_F(CopyTest, ACopyWithoutARecordIsKeptUnderTheClocksMoment) {
    const std::string junk = "no es un registro\r\n05/03/2024 a las 09:07:0\r\n\xff\x00 a las\n";
    fake::PutFile(kLocal, kReset);
    fake::PutFile(kServer, junk);
    fake::MarkStart();
    EXPECT_EQ(CopyInWorld(), kCopied);
    // The in-memory clock: 05/03/2024 09:07:03.
    EXPECT_EQ(FolderFiles()[KeptName(u"2024-03-05 09.07.03")], junk);
    EXPECT_EQ(fake::FileContent(kServer), kReset);
}

// The lock is looked at around every piece read, of the local log or of a
// file on the share: a start waits one piece at most.
TEST_F(CopyTest, AStartThatBreaksTheLockEndsTheRunAtOnce) {
    struct Case {
        const char* name;
        std::string local;
        long startAtRead;
        long writes;  // pieces written before it
    };
    const Case cases[] = {
        {"while comparing", kYears + kSince, 1, 0},
        // The compare reads the local log and the share's copy in turn, three
        // pieces each.
        {"while appending", kYears + kSince, 7, 0},
        // A reset log: the share's copy read for its last record, then copied.
        {"while looking for the last record", kReset, 2, 0},
        {"while keeping the share's copy", kReset, 5, 1},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        fake::PutFile(kLocal, c.local);
        fake::PutFile(kServer, kYears);
        fake::TheWorld().startAtRead = c.startAtRead;
        fake::TheWorld().startLog = kLocal;
        fake::MarkStart();
        EXPECT_EQ(CopyInWorld(), kStartArrived);
        EXPECT_EQ(fake::CountCalls("ReadFile"), c.startAtRead) << "no piece read after it";
        EXPECT_EQ(fake::CountCalls("WriteFile"), c.writes);
        EXPECT_EQ(fake::TheWorld().startsLost, 0);
        EXPECT_EQ(fake::TheWorld().startsRecorded, 1);
        EXPECT_EQ(fake::FileContent(kLocal), c.local + fake::TheWorld().startLine);
        EXPECT_EQ(fake::FileContent(kServer), kYears);
    });
}

TEST_F(CopyTest, WithoutALockTheLogIsCopiedAllTheSame) {
    fake::TheWorld().oplocksGranted = false;
    fake::TheWorld().readsPend = true;
    fake::PutFile(kLocal, kYears + kSince);
    fake::PutFile(kServer, kYears);
    EXPECT_EQ(CopyInWorld(), kCopied);
    EXPECT_EQ(fake::FileContent(kServer), kYears + kSince);
}

// Where Windows grants no lock, the local log is open only for the instant
// of each piece read of it: a start at any other moment of the run, here
// while the share is read or written, finds it closed and writes its line.
TEST_F(CopyTest, WithoutALockAStartMeanwhileKeepsItsLine) {
    struct Case {
        const char* name;
        std::optional<std::string> server;  // none: no copy on the share yet
        std::string local;
        long startAtRead;   // the start comes during this read, or
        long startAtWrite;  // this write
    };
    const Case cases[] = {
        // The compare reads a piece of the local log, then one of the share's.
        {"while the share's copy is compared", kYears, kYears + kSince, 2, 0},
        {"while appending", kYears, kYears + kSince, 0, 1},
        // A reset log: the share's copy read for its last record, then
        // written whole beside it, then the log replaced.
        {"while looking for the last record", kYears, kReset, 1, 0},
        {"while keeping the share's copy", kYears, kReset, 0, 2},
        {"while replacing the share's copy", kYears, kReset, 0, 4},
        {"while making the share's first copy", std::nullopt, kYears, 0, 2},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        fake::TheWorld().oplocksGranted = false;
        fake::PutFile(kLocal, c.local);
        if (c.server) fake::PutFile(kServer, *c.server);
        fake::TheWorld().startAtRead = c.startAtRead;
        fake::TheWorld().startLog = kLocal;
        fake::TheWorld().onWrite = [&c] {
            if (fake::CountCalls("WriteFile") == c.startAtWrite) fake::StartArrives(kLocal);
        };
        fake::MarkStart();
        EXPECT_EQ(CopyInWorld(), kCopied);
        EXPECT_EQ(fake::TheWorld().startsLost, 0);
        EXPECT_EQ(fake::TheWorld().startsRecorded, 1);
        EXPECT_EQ(fake::FileContent(kLocal), c.local + fake::TheWorld().startLine);
        EXPECT_EQ(fake::FileContent(kServer), c.local) << "the log as the run began";
        EXPECT_TRUE(!c.server || KeptSomewhere(*c.server));
    });
}

// Without a lock the log is opened again for each piece: one gone, or
// shorter than when the run began, ends the run there, and what the share
// holds is still the earlier copy, kept whole, or a beginning of the log.
TEST_F(CopyTest, WithoutALockALogGoneOrShorterEndsTheRun) {
    struct Case {
        const char* name;
        std::optional<std::string> server;
        std::string local;
        long atWrite;  // the log changes during this write, before the last
        bool gone;     // deleted, or else begun again
    };
    const Case cases[] = {
        {"gone while appending", kYears, kYears + kElsewhere, 1, true},
        {"begun again while appending", kYears, kYears + kElsewhere, 1, false},
        {"gone while replacing", kYears, kElsewhere, 4, true},
        {"begun again while replacing", kYears, kElsewhere, 4, false},
        {"gone while making the first copy", std::nullopt, kYears, 1, true},
        {"begun again while making the first copy", std::nullopt, kYears, 2, false},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.name);
        fake::TheWorld().oplocksGranted = false;
        fake::PutFile(kLocal, c.local);
        if (c.server) fake::PutFile(kServer, *c.server);
        fake::TheWorld().onWrite = [&c] {
            if (fake::CountCalls("WriteFile") != c.atWrite) return;
            if (c.gone) fake::TheWorld().files.erase(fake::FileKey(kLocal));
            if (!c.gone) fake::PutFile(kLocal, kReset);
        };
        fake::MarkStart();
        EXPECT_EQ(CopyInWorld(), kLocalLogUnreadable);
        std::string server = fake::FileContent(kServer).value_or("");
        EXPECT_TRUE(!c.server || KeptSomewhere(*c.server));
        EXPECT_GE(server.size(), c.server.value_or("").size()) << "never shorter";
        bool begun = c.local.compare(0, server.size(), server) == 0;
        bool kept = c.server && FolderFiles().size() == 2;
        EXPECT_TRUE(begun || kept) << "a beginning of the log, or the earlier copy kept";
    });
}

TEST_F(CopyTest, ArgumentsOtherThanOneWholeFolderAreRefused) {
    const std::u16string program = u"\"C:\\Program Files\\startlog\\copiar-registro.exe\"";
    const std::u16string refused[] = {
        program,
        program + u" \"\"",
        program + u" \\\\servidor\\Registros D:\\Otros",
        program + u" Registros",
        program + u" C:Registros",
        program + u" \\\\.\\pipe\\registros",
    };
    for (const std::u16string& line : refused) {
        BeginCopyWorld();
        SCOPED_TRACE(fake::Narrow(line));
        fake::PutFile(kLocal, kReset);
        fake::MarkStart();
        EXPECT_EQ(CopyInWorld(line), kWrongArguments);
        EXPECT_EQ(fake::CountCalls("CreateFileW"), 0);
    }
}

TEST_F(CopyTest, AFolderOnADriveOrInLongFormIsTakenAsTheShare) {
    const std::u16string program = u"\"C:\\Program Files\\startlog\\copiar-registro.exe\"";
    struct Case {
        std::u16string argument;
        std::string opened;
    };
    const Case cases[] = {
        {u"\"D:\\Registros de aula\\\"", "\\\\?\\D:\\Registros de aula\\AULA-07\\"},
        {u"\\\\?\\D:\\Registros", "\\\\?\\D:\\Registros\\AULA-07\\"},
        {u"\\\\servidor\\Registros\\", "\\\\?\\UNC\\servidor\\Registros\\AULA-07\\"},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(fake::Narrow(c.argument));
        fake::PutFile(kLocal, kReset);
        fake::MarkStart();
        CopyInWorld(program + u" " + c.argument);
        std::vector<fake::Call> opens = fake::CallsNamed("CreateFileW");
        ASSERT_GE(opens.size(), 2u);
        EXPECT_EQ(opens[1].text, c.opened + facts::kLogFileName);
    });
}

}  // namespace
