#include "startlog/statement_error.h"
#include "startlog/platform_call.h"
#include "tests/support/startlog_world_test.h"

using job::RecordedNumbers;

TEST(MapWin32Error, GivesTheNumberOfEachCode) {
    struct Case {
        platform::Dword code;
        StatementError number;
    };
    const Case cases[] = {
        {1, 75},    {2, 53},           {3, 76},   {4, 67},   {5, 70},   {6, 57},   {7, 241},
        {8, 7},     {9, 241},          {10, 241}, {11, 51},  {12, 51},  {13, 51},  {14, 7},
        {15, 68},   {16, 75},          {17, 74},  {18, 53},  {19, 70},  {20, 68},  {21, 71},
        {22, 51},   {23, 72},          {24, 51},  {25, 72},  {26, 72},  {27, 72},  {28, 72},
        {29, 72},   {30, 72},          {31, 72},  {32, 70},  {33, 70},  {34, 72},  {35, 72},
        {36, 70},   {37, 75},          {38, 62},  {39, 61},  {87, 5},   {112, 61}, {40, 75},
        {50, 75},   {86, 75},          {88, 75},  {111, 75}, {113, 75}, {122, 75}, {183, 75},
        {1224, 75}, {0xFFFFFFFFu, 75},
    };
    for (const Case& c : cases) EXPECT_EQ(MapWin32Error(c.code), c.number) << "code " << c.code;
}

class PlatformCallDiscipline : public JobTest {};

TEST_F(PlatformCallDiscipline, JudgesByTheLastErrorAloneAndRestoresTheErrorMode) {
    struct Case {
        const char* what;
        platform::Dword result;
        platform::Dword lastError;
        bool failed;
        StatementError number;
    };
    const Case cases[] = {
        {"success", 1, 0, false, 0},
        {"success that leaves ERROR_ALREADY_EXISTS", 1, platform::kErrorAlreadyExists, true, 75},
        {"failure value with no last error", 0, 0, false, 0},
        {"access denied", 0, platform::kErrorAccessDenied, true, 70},
        {"sharing violation", 0, platform::kErrorSharingViolation, true, 70},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        world().errorMode = 0x4;
        world().lastError = 1234;  // stale, from before
        auto outcome = CallPlatform([&] {
            EXPECT_EQ(world().errorMode, 0x8001u) << "no error boxes during the call";
            EXPECT_EQ(world().lastError, 0u) << "last error cleared before the call";
            platform::SetLastError(c.lastError);
            return c.result;
        });
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.verdict.failed, c.failed);
        EXPECT_EQ(outcome.verdict.number, c.number);
        EXPECT_EQ(world().errorMode, 0x4u);
        EXPECT_TRUE(fake::ErrorModeRestoredAfterEachCall());
        ASSERT_GE(world().calls.size(), 4u);
        EXPECT_EQ(world().calls[world().calls.size() - 2].name, "GetLastError")
            << "the last error is read before the mode is restored";
        EXPECT_TRUE(job::RecordedNumbers().empty()) << "the discipline records nothing itself";
    });
}

class StatementErrorPolicy : public JobTest {};

TEST_F(StatementErrorPolicy, StoresInTheInnermostSlotAndALaterNumberReplacesAnEarlierOne) {
    ErrorSlot outer;
    ErrorSlot inner;
    EnterRoutine(outer, "Outer");
    RecordStatementError(52);
    EnterRoutine(inner, "Inner");
    RecordStatementError(0);
    RecordStatementError(61);
    LeaveRoutine(inner);
    RecordStatementError(70);
    LeaveRoutine(outer);
    EXPECT_EQ(RecordedNumbers(),
              (std::vector<std::string>{"Outer:52", "Inner:51", "Inner:61", "Outer:70"}))
        << "0 is recorded as 51";
    ASSERT_EQ(observed().routineEnds.size(), 2u);
    EXPECT_EQ(observed().routineEnds[0].number, 61) << "the second number replaced the first";
    EXPECT_EQ(observed().routineEnds[1].number, 70);
}

TEST_F(StatementErrorPolicy, EndsTheProcessWith255OnAFatalNumberOnly) {
    const unsigned numbers[] = {1, 7, 75, 240, 241, 250, 255};
    ForEachCase(numbers, [&](unsigned number) {
        SCOPED_TRACE(number);
        ErrorSlot slot;
        auto exit = fake::RunUntilExit([&] {
            EnterRoutine(slot, "Routine");
            RecordStatementError(static_cast<StatementError>(number));
            LeaveRoutine(slot);
        });
        if (number >= 241)
            EXPECT_EQ(exit, 255u);
        else
            EXPECT_EQ(exit, std::nullopt);
        EXPECT_EQ(fake::CountCalls("MessageBoxA"), 0);
    });
}
