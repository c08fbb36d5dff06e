#include "tests/support/start_invariants.h"

#include "facts/facts.h"
#include "startlog/platform_call.h"
#include "startlog/process_frame.h"
#include "startlog/startup_record.h"

namespace fake {

const std::u16string kStartLog = fake::kDefaultLog;

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The lines a start may write: the whole line, or the forms it takes when the
// memory for one of its texts could not be had (the day-first date of no
// date is its two separators). Made here from the whole line, not by the
// program's routines.
std::vector<std::string> AcceptableLines(const platform::SystemTime& clock) {
    const std::string whole = RecordLine(clock);
    const std::string separator = facts::kRecordSeparator;
    const std::string date = whole.substr(0, facts::kRecordHourAt - separator.size());
    const std::string time =
        whole.substr(facts::kRecordHourAt, facts::kRecordLength - facts::kRecordHourAt);
    const std::string noDate =
        std::string(facts::kRecordDateSeparator) + facts::kRecordDateSeparator;
    std::vector<std::string> lines{""};
    for (const std::string& dayFirst : {date, noDate, std::string()})
        for (const std::string& clockText : {time, std::string()})
            lines.push_back(dayFirst + separator + clockText);
    return lines;
}

// What one start may add: the start of a line, then the start of its line
// end. The line end follows a text that was cut short, as the line end is
// written whatever became of the text, so that the next line starts afresh.
bool IsAppendedLine(const std::string& appended, const platform::SystemTime& clock) {
    for (const auto& line : AcceptableLines(clock)) {
        size_t kept = 0;
        while (kept < appended.size() && kept < line.size() && appended[kept] == line[kept]) ++kept;
        if (StartsWith(facts::kRecordLineEnd, appended.substr(kept))) return true;
    }
    return false;
}

}  // namespace

unsigned RunStart(const Start& start) {
    job::BeginProcessWorld();
    World& w = TheWorld();
    w.clock = start.clock;
    w.modulePath = start.modulePath;
    w.doubleByteCodePage = start.doubleByteCodePage;
    if (start.oldLog) PutFile(kStartLog, *start.oldLog);
    w.faults = start.faults;
    w.failAllocationAt = start.failAllocationAt;
    w.allocationsFailFromThen = start.allocationsFailFromThen;
    std::optional<unsigned> exit = RunUntilExit(RunProcess);
    if (!exit) Misuse("the process frame returned");
    unsigned code = exit.value_or(~0u);
    // A start that ended on a fatal number leaves its thread's state and the
    // log open; the system would release both at the end of the process.
    job::Observations seen = job::Observed();
    std::vector<Call> calls = w.calls;
    w.faults.clear();
    job::EndJobWorld();
    w.calls = calls;
    job::Observed() = seen;
    return code;
}

std::vector<std::string> BrokenInvariants(const Start& start) {
    World& w = TheWorld();
    std::vector<std::string> broken;
    auto require = [&](bool holds, const std::string& what) {
        if (!holds) broken.push_back(what);
    };

    bool fatal = false;
    const std::vector<job::RecordedError>& recorded = job::Observed().recorded;
    for (const auto& error : recorded) fatal |= error.number >= kFirstFatalError;
    bool refused = CountCalls("MessageBoxA") > 0;
    bool started = CountCalls("GetModuleFileNameA") > 0;
    require(w.exitCode.has_value(), "the process did not end");
    unsigned expected = fatal || refused || !started ? 255 : 0;
    require(w.exitCode == expected, "exit code " + std::to_string(w.exitCode.value_or(~0u)) +
                                        ", expected " + std::to_string(expected));
    if (refused) require(!started, "the job ran after the platform message");

    if (fatal) {
        // The fatal number is the last thing that happened before the exit.
        size_t n = w.calls.size();
        require(n >= 1 && w.calls[n - 1].name == "ExitProcess" && !recorded.empty() &&
                    recorded.back().number >= kFirstFatalError &&
                    recorded.back().callsBefore == n - 1,
                "something ran after a fatal number");
    } else {
        require(w.openHandles.empty(), "a handle was left open");
        require(w.liveAllocations.empty(), "the heap does not balance");
        require(LiveTlsIndexes() == 0, "the thread's state was not released");
    }
    require(ErrorModeRestoredAfterEachCall(), "an error mode was not restored");

    const std::u16string logKey = FileKey(kStartLog);
    for (const auto& [path, file] : w.files) {
        std::string old = path == logKey && start.oldLog ? *start.oldLog : std::string();
        std::string now = std::string(file.hole, '\0') + file.bytes;
        if (!StartsWith(now, old)) {
            broken.push_back("the old bytes of " + Narrow(path) + " changed");
            continue;
        }
        if (!IsAppendedLine(now.substr(old.size()), start.clock))
            broken.push_back("appended to " + Narrow(path) + ": " + now.substr(old.size()));
    }
    if (start.oldLog) require(w.files.count(logKey) == 1, "the old log is gone");

    std::vector<StatementError> allowed{kOutOfMemory, kBadFileNumber, kBadFileMode,
                                        kDiskFull,    kBadFileName,   kUnspecifiedError};
    for (const auto& fault : start.faults) allowed.push_back(MapWin32Error(fault.error));
    // Other module paths may name folders this world does not have.
    if (start.modulePath != Start{}.modulePath) allowed.push_back(MapWin32Error(3));
    for (const auto& error : recorded) {
        bool known = false;
        for (StatementError number : allowed) known |= number == error.number;
        require(known, "unexpected number " + std::to_string(error.number));
    }
    return broken;
}

}  // namespace fake
