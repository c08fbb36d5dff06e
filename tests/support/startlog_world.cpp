#include "tests/support/startlog_world.h"

#include "startlog/log_file.h"
#include "startlog/startup_record.h"

namespace job {
namespace {

Observations observations;

void NoteRecorded(const ErrorSlot* slot, StatementError number) {
    observations.recorded.push_back(
        {slot ? slot->routine : "", number, fake::TheWorld().calls.size()});
}

void NoteRoutineEnd(const ErrorSlot& slot) {
    observations.routineEnds.push_back({slot.routine, slot.number});
}

}  // namespace

Observations& Observed() { return observations; }

void BeginObserving() {
    OnStatementErrorRecorded = NoteRecorded;
    OnRoutineEnded = NoteRoutineEnd;
    observations = {};
}

std::vector<std::string> RecordedNumbers() {
    std::vector<std::string> numbers;
    for (const auto& error : observations.recorded)
        numbers.push_back(error.routine + ":" + std::to_string(error.number));
    return numbers;
}

void BeginProcessWorld() {
    fake::Reset();
    BeginObserving();
}

void BeginJobWorld() {
    BeginProcessWorld();
    if (!SetUpThreadState()) fake::Misuse("no thread state");
    ZeroBytes(ProgramDirectory, kProgramDirectorySize);
    fake::MarkStart();
}

void EndJobWorld() {
    ReleaseThreadState();
    CloseFileNumber(kStartupLogFileNumber);
}

}  // namespace job
