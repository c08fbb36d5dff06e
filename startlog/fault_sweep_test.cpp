// Every allocation and every platform call of a whole start failing in turn,
// once and from then on, with each error the system may give: the process
// ends as it should and the log is never damaged.
#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "startlog/platform_call.h"
#include "tests/support/start_invariants.h"

namespace {

// Errors the log's calls meet in practice, one outside the table, and the
// three that mean the process itself is broken.
const platform::Dword kErrors[] = {2, 3, 5, 19, 21, 32, 39, 112, 1224, 7, 9, 10};

std::vector<int> NumbersRecorded() {
    std::vector<int> numbers;
    for (const auto& error : job::Observed().recorded) numbers.push_back(error.number);
    return numbers;
}

// The numbers a start records when the call `name` fails once with `error`.
std::vector<int> NumbersForOneFailure(const std::string& name, platform::Dword error) {
    int number = MapWin32Error(error);
    bool fatal = number >= kFirstFatalError;
    if (name == "MultiByteToWideChar") return {kBadFileName, kBadFileNumber, kBadFileNumber};
    if (name == "GetFileType") return {kBadFileMode, kBadFileNumber, kBadFileNumber};
    if (name == "CreateFileW" || name == "SetFilePointer")
        return fatal ? std::vector<int>{number} : std::vector<int>{number, 52, 52};
    if (name == "WriteFile" || name == "CloseHandle") return {number};
    return {};  // the frame's calls and the clock record nothing
}

std::string Describe(const std::vector<std::string>& broken) {
    std::string text;
    for (const auto& what : broken) text += "\n  " + what;
    return text;
}

}  // namespace

TEST(FaultSweep, EveryFailureOfAWholeStartLeavesTheLogSound) {
    fake::Start clean;
    ASSERT_EQ(fake::RunStart(clean), 0u);
    ASSERT_EQ(Describe(fake::BrokenInvariants(clean)), "");
    ASSERT_EQ(fake::FileContent(fake::kStartLog), *clean.oldLog + fake::RecordLine(clean.clock));
    std::vector<std::string> fallible;
    for (const auto& call : fake::TheWorld().calls)
        if (call.fallible) fallible.push_back(call.name);
    const long allocations = fake::TheWorld().allocations;

    long points = 0;
    long shortWrites = 0;
    for (long n = 1; n <= allocations; ++n) {
        for (bool fromThen : {false, true}) {
            fake::Start start;
            start.failAllocationAt = n;
            start.allocationsFailFromThen = fromThen;
            fake::RunStart(start);
            EXPECT_EQ(Describe(fake::BrokenInvariants(start)), "")
                << "allocation " << n << (fromThen ? " and every later one" : "") << " fails";
            ++points;
        }
    }
    for (size_t i = 0; i < fallible.size(); ++i) {
        const long nth = static_cast<long>(i) + 1;
        for (platform::Dword error : kErrors) {
            for (bool persistent : {false, true}) {
                fake::Start start;
                start.faults.push_back({"", nth, error, persistent});
                unsigned exit = fake::RunStart(start);
                std::string what = "call " + std::to_string(nth) + " (" + fallible[i] +
                                   ") fails with " + std::to_string(error) +
                                   (persistent ? ", and every later call" : "");
                EXPECT_EQ(Describe(fake::BrokenInvariants(start)), "") << what;
                if (!persistent) {
                    EXPECT_EQ(NumbersRecorded(), NumbersForOneFailure(fallible[i], error)) << what;
                    if (fallible[i] == "GetLocalTime" || fallible[i] == "GetModuleHandleA") {
                        EXPECT_EQ(exit, 0u) << what;
                    }
                }
                ++points;
            }
        }
        if (fallible[i] == "WriteFile") {
            fake::Start start;
            start.faults.push_back({"", nth, 0, false, true});
            fake::RunStart(start);
            EXPECT_EQ(Describe(fake::BrokenInvariants(start)), "") << "short write " << nth;
            EXPECT_EQ(NumbersRecorded(), std::vector<int>{kDiskFull});
            ++points;
            ++shortWrites;
        }
    }
    std::map<std::string, int> perCall;
    for (const auto& name : fallible) ++perCall[name];
    EXPECT_EQ(perCall["WriteFile"], 2);
    EXPECT_EQ(perCall["CreateFileW"], 1);
    std::cout << "fault sweep: " << points << " fault points: " << allocations
              << " allocations (each once and from then on), " << fallible.size()
              << " platform calls x " << std::size(kErrors)
              << " errors (each once and from then on), " << shortWrites << " short writes\n";
}

TEST(FaultSweep, AFirstStartInAFolderWithoutTheLogIsSoundUnderEveryFailure) {
    fake::Start clean;
    clean.oldLog.reset();
    ASSERT_EQ(fake::RunStart(clean), 0u);
    long calls = 0;
    for (const auto& call : fake::TheWorld().calls) calls += call.fallible;
    for (long nth = 1; nth <= calls; ++nth) {
        for (platform::Dword error : kErrors) {
            fake::Start start = clean;
            start.faults.push_back({"", nth, error, false});
            fake::RunStart(start);
            EXPECT_EQ(Describe(fake::BrokenInvariants(start)), "")
                << "call " << nth << " fails with " << error;
        }
    }
}
