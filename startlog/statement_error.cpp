#include "startlog/statement_error.h"

#include "platform/platform.h"

namespace {

// The thread's state: where the innermost routine's error slot is.
struct ThreadState {
    ErrorSlot* innermost;
};

// The thread-local storage index that holds the thread's state.
platform::Dword ThreadStateIndex = platform::kTlsOutOfIndexes;

ThreadState* CurrentThreadState() {
    if (ThreadStateIndex == platform::kTlsOutOfIndexes) return nullptr;
    return static_cast<ThreadState*>(platform::TlsGetValue(ThreadStateIndex));
}

}  // namespace

#if defined(STARTLOG_TEST_HOOKS)
void (*OnStatementErrorRecorded)(const ErrorSlot* slot, StatementError number) = nullptr;
void (*OnRoutineEnded)(const ErrorSlot& slot) = nullptr;
#endif

bool SetUpThreadState() {
    ThreadStateIndex = platform::TlsAlloc();
    if (ThreadStateIndex == platform::kTlsOutOfIndexes) return false;
    auto* state = static_cast<ThreadState*>(platform::HeapAlloc(sizeof(ThreadState)));
    if (state) {
        state->innermost = nullptr;
        if (platform::TlsSetValue(ThreadStateIndex, state)) return true;
        platform::HeapFree(state);
    }
    platform::TlsFree(ThreadStateIndex);
    ThreadStateIndex = platform::kTlsOutOfIndexes;
    return false;
}

void ReleaseThreadState() {
    if (ThreadState* state = CurrentThreadState()) platform::HeapFree(state);
    if (ThreadStateIndex != platform::kTlsOutOfIndexes) platform::TlsFree(ThreadStateIndex);
    ThreadStateIndex = platform::kTlsOutOfIndexes;
}

void EnterRoutine(ErrorSlot& slot, const char* routine) {
    ThreadState* state = CurrentThreadState();
    slot.routine = routine;
    slot.number = 0;
    slot.caller = state ? state->innermost : nullptr;
    if (state) state->innermost = &slot;
}

void LeaveRoutine(ErrorSlot& slot) {
#if defined(STARTLOG_TEST_HOOKS)
    if (OnRoutineEnded) OnRoutineEnded(slot);
#endif
    if (ThreadState* state = CurrentThreadState()) state->innermost = slot.caller;
}

void RecordStatementError(StatementError number) {
    if (number == 0) number = kUnspecifiedError;
    ThreadState* state = CurrentThreadState();
    ErrorSlot* slot = state ? state->innermost : nullptr;
    if (slot) slot->number = number;
#if defined(STARTLOG_TEST_HOOKS)
    if (OnStatementErrorRecorded) OnStatementErrorRecorded(slot, number);
#endif
    if (number >= kFirstFatalError) platform::ExitProcess(255);
}
