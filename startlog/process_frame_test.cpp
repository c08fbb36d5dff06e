/*
 * Tests the process frame: how the argument tail and the show state are worked out, and what
 * RunProcess does as a whole when run to its ExitProcess in a fake world that records calls, files
 * and allocations. The whole-process cases cover a normal start, the sizes handed to the system,
 * the refusal of a non-NT platform, a failed thread-state set-up and a log that cannot be created.
 * Each checks the exit code and what was written, shown or left allocated.
 */
#include <string>

#include "startlog/process_frame.h"
#include "startlog/startup_record.h"
#include "tests/support/startlog_world_test.h"

namespace {

const std::u16string kLog = fake::kDefaultLog;

}  // namespace

TEST(CommandLineTail, SkipsTheProgramNameAndTheBlanksBehindIt) {
    struct Case {
        std::u16string commandLine;
        std::u16string tail;
    };
    // A tab is kept in the tail and blanks between arguments stay. A quote left open swallows the
    // rest, leaving an empty tail at the line's end.
    const Case cases[] = {
        {u"\"C:\\Program Files\\startlog.exe\"  -x", u"-x"},
        {u"startlog.exe", u""},
        {u"startlog.exe   a  b", u"a  b"},
        {u"startlog.exe\t-x", u"\t-x"},
        {u"\"C:\\Tools\\startlog.exe\"", u""},
        {u"\"\" a", u"a"},
        {u"  a b", u"a b"},
        {u"startlog.exe\"x\" y", u"y"},
        {u"", u""},
        {u"\"C:\\Tools\\startlog.exe -x", u""},
    };
    for (const Case& c : cases) {
        const platform::WideChar* tail = CommandLineTail(c.commandLine.c_str());
        EXPECT_EQ(std::u16string(tail), c.tail) << fake::Narrow(c.commandLine);
        // The tail must point inside the given line, at worst at its terminating zero.
        EXPECT_GE(tail, c.commandLine.c_str());
        EXPECT_LE(tail, c.commandLine.c_str() + c.commandLine.size()) << "stays within the line";
    }
}

TEST(ShowState, IsTheStartersWishOnlyWhenItGaveOne) {
    struct Case {
        platform::Dword flags;
        platform::Word showWindow;
        int32_t state;
    };
    // Flags 1 and 0x81 carry the use-show-window bit, so their wShowWindow is returned, even 0.
    // Flags 0 and 0x80 lack it and give the default, 10, whatever was asked.
    const Case cases[] = {{0, 0, 10}, {0, 3, 10},   {1, 0, 0},
                          {1, 7, 7},  {0x81, 2, 2}, {0x80, 2, 10}};
    for (const Case& c : cases) {
        platform::StartupInfo startup{};
        startup.dwFlags = c.flags;
        startup.wShowWindow = c.showWindow;
        EXPECT_EQ(ShowState(startup), c.state) << c.flags << " " << c.showWindow;
    }
}

// The frame sets up the thread's state itself, in a world of its own.
class ProcessFrame : public ProcessTest {};

TEST_F(ProcessFrame, RecordsTheStartOnceAndExitsWithZero) {
    const platform::Dword startupFlags[] = {0, 1};
    // With and without the starter's show wish, a start writes exactly one line and asks for the
    // module path once.
    ForEachCase(startupFlags, [&](platform::Dword flags) {
        SCOPED_TRACE(flags);
        world().startupFlags = flags;  // with show state 0, a hidden window
        EXPECT_EQ(fake::RunUntilExit(RunProcess), 0u);
        EXPECT_EQ(fake::FileContent(kLog), fake::RecordLine(world().clock));
        EXPECT_EQ(fake::CountCalls("MessageBoxA"), 0);
        EXPECT_EQ(fake::CountCalls("GetModuleFileNameA"), 1);
        EXPECT_EQ(fake::CountCalls("TlsFree"), 1) << "the thread's state is released at exit";
        EXPECT_TRUE(world().liveAllocations.empty());
    });
}

TEST_F(ProcessFrame, AsksTheSystemWithTheSizesItExpects) {
    fake::RunUntilExit(RunProcess);
    auto version = fake::CallsNamed("GetVersionExA");
    ASSERT_EQ(version.size(), 1u);
    // 148 is the size passed with the query, which RunProcess sets from sizeof(version).
    EXPECT_EQ(version[0].args[0], 148u);
    auto startup = fake::CallsNamed("GetStartupInfoA");
    ASSERT_EQ(startup.size(), 1u);
    EXPECT_EQ(startup[0].args[0], sizeof(platform::StartupInfo));
    EXPECT_EQ(startup[0].args[1], 0u) << "dwFlags cleared before the query";
    EXPECT_EQ(fake::CallsNamed("GetModuleHandleW").at(0).args[0], 0u);
    EXPECT_EQ(fake::CountCalls("GetCommandLineW"), 1);
}

TEST_F(ProcessFrame, RefusesAPlatformOutsideTheNtFamilyBeforeTouchingTheLog) {
    struct Case {
        const char* what;
        platform::Dword platformId;
        bool versionQueryFails;
    };
    const Case cases[] = {
        {"Windows 9x", 1, false},
        {"Win32s", 0, false},
        {"a failed version query", platform::kPlatformWin32Nt, true},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        world().platformId = c.platformId;
        // The world still says NT, yet the failed query leaves RunProcess's zeroed structure
        // unfilled, so the refusal still comes.
        if (c.versionQueryFails) world().faults.push_back({"GetVersionExA", 1, 1});
        EXPECT_EQ(fake::RunUntilExit(RunProcess), 255u);
        auto boxes = fake::CallsNamed("MessageBoxA");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Win98 No Support");
        EXPECT_EQ(boxes[0].args, (std::vector<uint64_t>{0, 0, 0x12000}))
            << "no owner, the system's own caption, OK alone, task-modal, in front";
        EXPECT_EQ(fake::CountCalls("CreateFileW"), 0);
        EXPECT_EQ(fake::CountCalls("GetStartupInfoA"), 0) << "nothing else has happened";
        EXPECT_TRUE(world().files.empty());
    });
}

TEST_F(ProcessFrame, EndsWith255WithoutAMessageWhenTheThreadsStateCannotBeSetUp) {
    // Either a failed TlsAlloc or the very first allocation failing makes the thread-state set-up
    // fail.
    const std::function<void()> shortages[] = {
        [] {
            fake::TheWorld().faults.push_back({"TlsAlloc", 1, platform::kErrorNotEnoughMemory});
        },
        [] { fake::TheWorld().failAllocationAt = 1; },
    };
    ForEachCase(shortages, [&](const std::function<void()>& arrangeShortage) {
        arrangeShortage();
        EXPECT_EQ(fake::RunUntilExit(RunProcess), 255u);
        EXPECT_EQ(fake::CountCalls("MessageBoxA"), 0);
        EXPECT_EQ(fake::CountCalls("GetModuleFileNameA"), 0) << "the job never started";
        EXPECT_TRUE(world().files.empty());
        EXPECT_TRUE(world().liveAllocations.empty());
    });
}

TEST_F(ProcessFrame, ExitsWithZeroWhenTheLineCannotBeWrittenAnd255OnAFatalNumber) {
    struct Case {
        platform::Dword createError;
        unsigned exitCode;
    };
    // A failed create leaves no log and no box. The first three errors still exit with 0, while
    // the last two map to a number that ends the process with 255.
    const Case cases[] = {{platform::kErrorAccessDenied, 0},
                          {platform::kErrorSharingViolation, 0},
                          {platform::kErrorNotEnoughMemory, 0},
                          {platform::kErrorArenaTrashed, 255},
                          {platform::kErrorBadEnvironment, 255}};
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.createError);
        world().faults.push_back({"CreateFileW", 1, c.createError});
        EXPECT_EQ(fake::RunUntilExit(RunProcess), c.exitCode);
        EXPECT_FALSE(fake::FileContent(kLog).has_value());
        EXPECT_EQ(fake::CountCalls("MessageBoxA"), 0);
    });
}
