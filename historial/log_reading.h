// Reading a log without costing a start its line.
#pragma once

#include <stdint.h>

#include "facts/facts.h"
#include "historial/wide_path.h"
#include "platform/platform.h"

// Another program (startlog itself, appending its line) may hold the log for
// a moment; beyond a second, it is held for good.
constexpr int kOpenAttempts = 5;
constexpr platform::Dword kOpenRetryPause = 200;
// Reads begun again after a start broke the lock; a log started that often
// in a row is shown as read the last time, or as held.
constexpr int kReadRounds = 5;
// Under the lock, the log is read in pieces this size, and the lock looked
// at between them: a start waits at most for one piece.
constexpr uint32_t kLockedPieceBytes = 1u << 20;

// Why a refused log was refused: a Win32 error, or this for a path that
// names no disk file (a device, a pipe).
constexpr platform::Dword kNotADiskFile = 0xFFFFFFFFu;

struct LogReading {
    facts::LogState state;
    char* buffer;       // the heap allocation read into, or null
    const char* bytes;  // what the page shows of it
    uint32_t length;
    platform::SystemTime readAt;
    platform::Dword error;  // for a refused log: why
    bool outOfMemory;
};

// Opens the log for reading alone, letting others read and write it, under a
// lock that a start's open breaks where Windows grants one; reads it and
// closes it at once, and reads it again after a start that broke the lock.
// A log larger than `limit` bytes (at least one) is read from its last
// `limit` on, as a tail. An empty path is missing unopened.
LogReading ReadLog(const WidePath& log, uint32_t limit);
// How many bytes the log holds, asked without reading it (so without
// holding up a start); 0 for one that cannot be asked or is no disk file.
uint64_t LogBytes(const WidePath& log);
void ReleaseLog(LogReading& reading);
