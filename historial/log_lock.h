// The lock a log is read under where Windows grants it: a read-and-handle
// lock, which a start's open breaks instead of failing.
#pragma once

#include "platform/platform.h"
#include "platform/shell_platform.h"

// The lock's request stays with Windows until the lock ends: its record
// lives on the heap, and is let go only once Windows is done with it.
struct LockWatch {
    platform::Overlapped overlapped;
    platform::OplockRequest request;
    platform::OplockAnswer answer;
    bool held;
};

// How long the lock's request may take to end once the log is closed.
constexpr platform::Dword kLockReleaseWait = 5000;

// Asks for the lock on `file`, its end signalled by the event already in
// `watch.overlapped`.
void RequestLock(platform::Handle file, LockWatch& watch);
// Whether a start has broken the lock; never for a lock not held.
bool LockBroken(const LockWatch& watch);
// Closes `file`, which ends the lock, and lets `watch` go with its event.
void CloseLog(platform::Handle file, LockWatch* watch);
