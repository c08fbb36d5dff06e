#include "historial/log_lock.h"

// A granted lock stays pending until it breaks. Not granted (before Windows
// 7, on FAT, over some shares, under Wine), the log is read without it.
void RequestLock(platform::Handle file, LockWatch& watch) {
    watch.held = false;
    watch.overlapped.Internal = 0;
    watch.overlapped.InternalHigh = 0;
    watch.overlapped.Offset = 0;
    watch.overlapped.OffsetHigh = 0;
    watch.request = {1, sizeof(platform::OplockRequest),
                     platform::kOplockLevelCacheRead | platform::kOplockLevelCacheHandle,
                     platform::kRequestOplockInputFlagRequest};
    watch.answer = {};
    platform::Dword returned = 0;
    platform::SetLastError(platform::kErrorSuccess);
    if (platform::DeviceIoControl(file, platform::kFsctlRequestOplock, &watch.request,
                                  sizeof watch.request, &watch.answer, sizeof watch.answer,
                                  &returned, &watch.overlapped))
        return;
    watch.held = platform::GetLastError() == platform::kErrorIoPending;
}

bool LockBroken(const LockWatch& watch) {
    return watch.held &&
           platform::WaitForSingleObject(watch.overlapped.hEvent, 0) == platform::kWaitObject0;
}

// Closing the log ends the lock, and a start waiting on it goes on; the
// request's record is let go once Windows has ended it. Were it ever not to,
// the record stays, as Windows may still write to it.
void CloseLog(platform::Handle file, LockWatch* watch) {
    platform::CloseHandle(file);
    if (watch->held && platform::WaitForSingleObject(watch->overlapped.hEvent, kLockReleaseWait) !=
                           platform::kWaitObject0)
        return;
    platform::CloseHandle(watch->overlapped.hEvent);
    platform::HeapFree(watch);
}
