#include "historial/historial_parts.h"
#include "platform/shell_platform.h"

namespace {

// Read access alone, and both sharing flags: startlog may append its line
// while the page is being made, and nothing here must ever stop it. When it
// cannot be opened, `state` says why: not there, held, or there but refused
// (a folder in its place, no right to read it).
platform::Handle OpenLog(const WidePath& log, LogState& state) {
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        platform::SetLastError(platform::kErrorSuccess);
        platform::Handle file = platform::CreateFileW(
            log.units, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
            nullptr, platform::kOpenExisting, platform::kFileAttributeNormal, nullptr);
        if (file != platform::InvalidHandleValue()) return file;
        platform::Dword error = platform::GetLastError();
        if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
            state = LogState::Missing;
            break;
        }
        state = error == platform::kErrorSharingViolation ? LogState::Held : LogState::Refused;
        if (state == LogState::Refused || attempt == kOpenAttempts) break;
        platform::Sleep(kOpenRetryPause);
    }
    return platform::InvalidHandleValue();
}

// A short read keeps what came: the page shows what could be had.
uint32_t ReadInto(platform::Handle file, char* block, uint32_t count) {
    uint32_t got = 0;
    while (got < count) {
        platform::Dword read = 0;
        if (!platform::ReadFile(file, block + got, count - got, &read, nullptr) || read == 0) break;
        got += read;
    }
    return got;
}

bool MoveTo(platform::Handle file, uint64_t position) {
    int32_t high = static_cast<int32_t>(position >> 32);
    platform::SetLastError(platform::kErrorSuccess);
    platform::Dword low =
        platform::SetFilePointer(file, static_cast<int32_t>(position), &high, platform::kFileBegin);
    return low != platform::kInvalidSetFilePointer ||
           platform::GetLastError() == platform::kErrorSuccess;
}

// The whole log, or its last window when it is larger.
void ReadOpenLog(platform::Handle file, LogReading& reading) {
    reading.state = LogState::Refused;
    int64_t size = 0;
    if (!platform::GetFileSizeEx(file, &size) || size < 0) return;
    if (size == 0) {
        reading.state = LogState::Empty;
        return;
    }
    bool tail = static_cast<uint64_t>(size) > kLogWindowBytes;
    uint32_t count = tail ? kLogWindowBytes : static_cast<uint32_t>(size);
    if (tail && !MoveTo(file, static_cast<uint64_t>(size) - count)) return;
    reading.block = static_cast<char*>(platform::HeapAlloc(count));
    if (!reading.block) {
        reading.outOfMemory = true;
        return;
    }
    uint32_t got = ReadInto(file, reading.block, count);
    reading.state = tail ? LogState::Tail : LogState::Whole;
    reading.bytes = reading.block;
    reading.length = got;
    if (!tail) return;
    // The window's first line is most likely cut; the page starts with the
    // first whole one, or shows nothing when the window holds no line end.
    uint32_t lineEnd = 0;
    while (lineEnd < got && reading.block[lineEnd] != '\n') ++lineEnd;
    uint32_t start = lineEnd < got ? lineEnd + 1 : got;
    reading.bytes = reading.block + start;
    reading.length = got - start;
}

}  // namespace

const char* LogStateName(LogState state) {
    switch (state) {
        case LogState::Whole:
            return "whole";
        case LogState::Tail:
            return "tail";
        case LogState::Empty:
            return "empty";
        case LogState::Held:
            return "held";
        case LogState::Refused:
            return "refused";
        case LogState::Missing:
            break;
    }
    return "missing";
}

LogReading ReadLog(const WidePath& log) {
    LogReading reading{LogState::Missing, nullptr, nullptr, 0, {}, false};
    platform::Handle file =
        log.length > 0 ? OpenLog(log, reading.state) : platform::InvalidHandleValue();
    if (file != platform::InvalidHandleValue()) {
        ReadOpenLog(file, reading);
        platform::CloseHandle(file);
    }
    platform::GetLocalTime(&reading.readAt);
    return reading;
}

void ReleaseLog(LogReading& reading) {
    if (reading.block) platform::HeapFree(reading.block);
    reading.block = nullptr;
    reading.bytes = nullptr;
    reading.length = 0;
}
