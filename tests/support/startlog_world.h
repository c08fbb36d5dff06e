// The program's job over the in-memory Windows: what a test sees of the
// statement errors (through the observers the test build installs), and the
// worlds a test or a fuzz input starts from. GoogleTest's fixtures over them
// are in startlog_world_test.h, so that the fuzzers link no test framework.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/in_memory_windows.h"
#include "startlog/statement_error.h"
#include "tests/support/default_log.h"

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

}  // namespace job
