// startlog.exe opens its log for itself alone and never waits, so any reader
// in that moment makes the start fail. Where Windows grants it, the log is
// read under a lock (log_lock.h) that a start's open breaks instead of
// failing: the start waits while we let go at once, and we read again after
// it.
#include "historial/log_reading.h"

#include "historial/log_lock.h"
#include "historial/long_path.h"
#include "platform/shell_platform.h"

using facts::LogState;

namespace {

// What a read under the lock came to.
enum class ReadEnd { Done, Broken };

// Read access alone, and both sharing flags: startlog may append its line
// while the page is being made, and nothing here must ever stop it. When it
// cannot be opened, the reading says why: not there, held, or there but
// refused (a folder in its place, no right to read it).
platform::Handle OpenLog(const WidePath& log, LogReading& reading) {
    OpenablePath room;
    const platform::WideChar* name = ToOpenLiterally(log, room);
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        platform::SetLastError(platform::kErrorSuccess);
        platform::Handle file = platform::CreateFileW(
            name, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
            nullptr, platform::kOpenExisting,
            platform::kFileFlagOverlapped | platform::kSecuritySqosPresent |
                platform::kSecurityIdentification,
            nullptr);
        if (file != platform::InvalidHandleValue()) return file;
        platform::Dword error = platform::GetLastError();
        if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
            reading.state = LogState::Missing;
            break;
        }
        if (error != platform::kErrorSharingViolation) {
            reading.state = LogState::Refused;
            reading.error = error;
            break;
        }
        reading.state = LogState::Held;
        if (attempt == kOpenAttempts) break;
        platform::Sleep(kOpenRetryPause);
    }
    return platform::InvalidHandleValue();
}

// Reads `count` bytes from `offset` on, in pieces of at most `piece`, looking
// at the lock before each. A read that fails leaves its error in `error`;
// the file's end reached early ends the read with what came.
ReadEnd ReadRange(platform::Handle file, platform::Handle readDone, const LockWatch& watch,
                  uint64_t offset, char* buffer, uint32_t count, uint32_t piece, uint32_t& got,
                  platform::Dword& error) {
    got = 0;
    while (got < count) {
        if (LockBroken(watch)) return ReadEnd::Broken;
        uint32_t asked = count - got < piece ? count - got : piece;
        uint64_t at = offset + got;
        platform::Overlapped io{0, 0, static_cast<platform::Dword>(at),
                                static_cast<platform::Dword>(at >> 32), readDone};
        platform::Dword read = 0;
        platform::SetLastError(platform::kErrorSuccess);
        bool ok = platform::ReadFile(file, buffer + got, asked, nullptr, &io) != 0;
        if (ok || platform::GetLastError() == platform::kErrorIoPending) {
            ok = platform::GetOverlappedResult(file, &io, &read, 1) != 0;
        }
        if (!ok) {
            platform::Dword failure = platform::GetLastError();
            if (failure != platform::kErrorHandleEof) error = failure ? failure : 1;
            break;
        }
        if (read == 0) break;
        got += read;
    }
    return LockBroken(watch) ? ReadEnd::Broken : ReadEnd::Done;
}

bool IsDiskFile(platform::Handle file) {
    return platform::GetFileType(file) == platform::kFileTypeDisk;
}

// The whole log, or its last window when it is larger.
ReadEnd ReadOpenLog(platform::Handle file, platform::Handle readDone, const LockWatch& watch,
                    uint32_t limit, LogReading& reading) {
    reading.state = LogState::Refused;
    int64_t size = 0;
    platform::SetLastError(platform::kErrorSuccess);
    if (!platform::GetFileSizeEx(file, &size) || size < 0) {
        reading.error = platform::GetLastError() ? platform::GetLastError() : 1;
        return ReadEnd::Done;
    }
    if (size == 0) {
        reading.state = LogState::Empty;
        return LockBroken(watch) ? ReadEnd::Broken : ReadEnd::Done;
    }
    bool tail = static_cast<uint64_t>(size) > limit;
    uint32_t count = tail ? limit : static_cast<uint32_t>(size);
    reading.buffer = static_cast<char*>(platform::HeapAlloc(count));
    if (!reading.buffer) {
        reading.outOfMemory = true;
        return ReadEnd::Done;
    }
    // Without the lock, in one go: the shortest hold that can be had.
    uint32_t piece = watch.held ? kLockedPieceBytes : count;
    uint32_t got = 0;
    platform::Dword error = 0;
    ReadEnd end = ReadRange(file, readDone, watch, static_cast<uint64_t>(size) - count,
                            reading.buffer, count, piece, got, error);
    if (error != 0) {
        // Never shown as whole: the page would count starts from half a log.
        reading.error = error;
        return end;
    }
    // Let go halfway for a start: read again, or shown as held.
    if (end == ReadEnd::Broken && got < count) {
        reading.state = LogState::Held;
        return end;
    }
    reading.state = tail ? LogState::Tail : LogState::Whole;
    reading.bytes = reading.buffer;
    reading.length = got;
    if (!tail) return end;
    // The window's first line is most likely cut; the page starts with the
    // first whole one, or shows nothing when the window holds no line end.
    uint32_t lineEnd = 0;
    while (lineEnd < got && reading.buffer[lineEnd] != '\n') ++lineEnd;
    uint32_t start = lineEnd < got ? lineEnd + 1 : got;
    reading.bytes = reading.buffer + start;
    reading.length = got - start;
    return end;
}

// One round: open, look at what it is, ask for the lock, read, close.
ReadEnd ReadOnce(const WidePath& log, platform::Handle readDone, uint32_t limit,
                 LogReading& reading) {
    platform::Handle file = OpenLog(log, reading);
    if (file == platform::InvalidHandleValue()) return ReadEnd::Done;
    if (!IsDiskFile(file)) {
        reading.state = LogState::Refused;
        reading.error = kNotADiskFile;
        platform::CloseHandle(file);
        return ReadEnd::Done;
    }
    auto* watch = static_cast<LockWatch*>(platform::HeapAlloc(sizeof(LockWatch)));
    platform::Handle lockDone = watch ? platform::CreateEventW() : nullptr;
    if (!watch || !lockDone) {
        if (watch) platform::HeapFree(watch);
        platform::CloseHandle(file);
        reading.outOfMemory = true;
        return ReadEnd::Done;
    }
    watch->overlapped.hEvent = lockDone;
    RequestLock(file, *watch);
    ReadEnd end = ReadOpenLog(file, readDone, *watch, limit, reading);
    CloseLog(file, watch);
    return end;
}

}  // namespace

LogReading ReadLog(const WidePath& log, uint32_t limit) {
    LogReading reading{LogState::Missing, nullptr, nullptr, 0, {}, 0, false};
    platform::Handle readDone = log.length > 0 ? platform::CreateEventW() : nullptr;
    if (log.length > 0 && !readDone) reading.outOfMemory = true;
    for (int round = 1; readDone && round <= kReadRounds; ++round) {
        ReadEnd end = ReadOnce(log, readDone, limit, reading);
        if (end == ReadEnd::Done || reading.outOfMemory) break;
        // A start broke the lock: what was read is from before its line.
        // Read again after it; the last round keeps a read that ended whole.
        bool whole = reading.state == LogState::Whole || reading.state == LogState::Tail;
        if (round == kReadRounds) {
            if (!whole) reading.state = LogState::Held;
            break;
        }
        ReleaseLog(reading);
        reading = {LogState::Missing, nullptr, nullptr, 0, {}, 0, false};
    }
    if (readDone) platform::CloseHandle(readDone);
    platform::GetLocalTime(&reading.readAt);
    return reading;
}

// For its attributes alone, which no start's open for itself alone
// refuses, and with every sharing flag.
uint64_t LogBytes(const WidePath& log) {
    if (log.length == 0) return 0;
    OpenablePath room;
    platform::Handle file = platform::CreateFileW(
        ToOpenLiterally(log, room), platform::kFileReadAttributes,
        platform::kFileShareRead | platform::kFileShareWrite | platform::kFileShareDelete, nullptr,
        platform::kOpenExisting, platform::kSecuritySqosPresent | platform::kSecurityIdentification,
        nullptr);
    if (file == platform::InvalidHandleValue()) return 0;
    int64_t size = 0;
    bool known = IsDiskFile(file) && platform::GetFileSizeEx(file, &size) && size > 0;
    platform::CloseHandle(file);
    return known ? static_cast<uint64_t>(size) : 0;
}

void ReleaseLog(LogReading& reading) {
    if (reading.buffer) platform::HeapFree(reading.buffer);
    reading.buffer = nullptr;
    reading.bytes = nullptr;
    reading.length = 0;
}
