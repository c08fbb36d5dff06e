// Statement errors: a step that fails records a number in the error slot of
// the routine it belongs to, and the routine goes on with its next step. The
// numbers 241 and above end the process with exit code 255 at once.
#pragma once

#include <stdint.h>

using StatementError = uint8_t;

constexpr StatementError kOutOfMemory = 7;
constexpr StatementError kBadFileNumber = 52;
constexpr StatementError kBadFileMode = 54;
constexpr StatementError kFileAlreadyOpen = 55;
constexpr StatementError kDiskFull = 61;
constexpr StatementError kBadFileName = 64;
constexpr StatementError kUnspecifiedError = 51;
constexpr StatementError kFirstFatalError = 241;

// One per invocation of a routine of the program. Slots chain to the caller's
// so that the innermost routine in progress is always known.
struct ErrorSlot {
    const char* routine;
    StatementError number;
    ErrorSlot* caller;
};

// Creates and releases the thread's state, which tells RecordStatementError
// where the innermost routine's slot is. False when the system has no room.
bool SetUpThreadState();
void ReleaseThreadState();

// Makes `slot` the innermost slot (empty) until the matching LeaveRoutine.
void EnterRoutine(ErrorSlot& slot, const char* routine);
void LeaveRoutine(ErrorSlot& slot);

// Stores `number` (0 counts as 51) in the innermost routine's slot; a fatal
// number ends the process instead of returning.
void RecordStatementError(StatementError number);

#if defined(STARTLOG_TEST_HOOKS)
// Observers that a test build may install, null until then: told of each
// number as it is recorded (with the slot it went to, null outside any
// routine), and of each routine's slot as the routine ends. The shipped
// program has neither.
extern void (*OnStatementErrorRecorded)(const ErrorSlot* slot, StatementError number);
extern void (*OnRoutineEnded)(const ErrorSlot& slot);
#endif
