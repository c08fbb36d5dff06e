#include "support/statement_error.h"

#include "platform/platform.h"

namespace {

// The thread-local storage index that holds the innermost routine's slot.
platform::Dword ThreadStateIndex = platform::kTlsOutOfIndexes;

ErrorSlot* InnermostSlot() {
    if (ThreadStateIndex == platform::kTlsOutOfIndexes) return nullptr;
    return static_cast<ErrorSlot*>(platform::TlsGetValue(ThreadStateIndex));
}

}  // namespace

bool SetUpThreadState() {
    ThreadStateIndex = platform::TlsAlloc();
    if (ThreadStateIndex == platform::kTlsOutOfIndexes) return false;
    if (platform::TlsSetValue(ThreadStateIndex, nullptr)) return true;
    ReleaseThreadState();
    return false;
}

void ReleaseThreadState() {
    if (ThreadStateIndex == platform::kTlsOutOfIndexes) return;
    platform::TlsFree(ThreadStateIndex);
    ThreadStateIndex = platform::kTlsOutOfIndexes;
}

void EnterRoutine(ErrorSlot& slot, const char* routine) {
    slot.routine = routine;
    slot.number = 0;
    slot.caller = InnermostSlot();
    if (ThreadStateIndex != platform::kTlsOutOfIndexes)
        platform::TlsSetValue(ThreadStateIndex, &slot);
}

void LeaveRoutine(ErrorSlot& slot) {
#if defined(STARTLOG_TEST_HOOKS)
    WitnessRoutineEnd(slot);
#endif
    if (ThreadStateIndex != platform::kTlsOutOfIndexes)
        platform::TlsSetValue(ThreadStateIndex, slot.caller);
}

void RecordStatementError(StatementError number) {
    if (number == 0) number = kUnspecifiedError;
    ErrorSlot* slot = InnermostSlot();
    if (slot) slot->number = number;
#if defined(STARTLOG_TEST_HOOKS)
    WitnessRecordedError(slot, number);
#endif
    if (number >= kFirstFatalError) platform::ExitProcess(255);
}
