// The program's job over the in-memory Windows: what a test sees of the
// statement errors (through the observers the test build installs), and the
// fixtures that give each test, and each case of a table, a world of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake_windows.h"
#include "support/statement_error.h"

namespace job {

struct RecordedError {
    std::string routine;  // "" outside any routine
    StatementError number;
    size_t callsBefore = 0;  // platform calls made before it was recorded
};

struct Observations {
    std::vector<RecordedError> recorded;
    std::vector<RecordedError> routineEnds;  // each routine's slot as it ended
};

Observations& Observed();

// Installs the observers and forgets what they saw.
void BeginObserving();

// The numbers recorded, in order, as "Routine:number".
std::vector<std::string> RecordedNumbers();

// A new world for the whole process: nothing set up, as Windows starts it.
void BeginProcessWorld();

// A new world as the process frame leaves it for the program's job: the
// thread's state set up, the program's global data zero, and the counts of
// calls and allocations starting from here.
void BeginJobWorld();

// Releases what a start may leave behind when it ended on a fatal number (the
// thread's state, the log's file number), as the end of the process would.
void EndJobWorld();

// Misuse of the in-memory Windows as a failure of the test at hand.
void FailTheTest(const std::string& what);

}  // namespace job

// Each test, and each case of a table through ForEachCase, in a world of its
// own made by Begin; End releases what the job left.
template <void (*Begin)(), void (*End)()>
class FreshWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Misuse = job::FailTheTest;
        Begin();
    }
    void TearDown() override { End(); }
    fake::World& world() { return fake::TheWorld(); }
    job::Observations& observed() { return job::Observed(); }

    template <typename Case, size_t N, typename Body>
    void ForEachCase(const Case (&cases)[N], Body body) {
        for (const Case& c : cases) {
            End();
            Begin();
            body(c);
        }
    }
};

inline void NothingToRelease() {}

// The job's routines, between the frame's set-up and its exit.
using JobTest = FreshWorldTest<job::BeginJobWorld, job::EndJobWorld>;
// The whole process, frame and all.
using ProcessTest = FreshWorldTest<job::BeginProcessWorld, NothingToRelease>;
