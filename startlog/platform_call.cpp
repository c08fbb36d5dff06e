/*
 * Maps Win32 last-error codes to statement error numbers and brackets platform calls:
 * BeginPlatformCall hides the system's error boxes and clears the last error. EndPlatformCall,
 * given the mode Begin returned, reads the last error, restores that mode and turns the error into
 * a verdict.
 */
#include "startlog/platform_call.h"

namespace {

// Statement error numbers for the Win32 codes 1 to 39.
constexpr StatementError LowCodeNumbers[39] = {
    75, 53, 76, 67, 70, 57, 241, 7,  241, 241,  // 1-10
    51, 51, 51, 7,  68, 75, 74,  53, 70,  68,   // 11-20
    71, 51, 72, 51, 72, 72, 72,  72, 72,  72,   // 21-30
    72, 70, 70, 72, 72, 70, 75,  62, 61,        // 31-39
};

}  // namespace

StatementError MapWin32Error(platform::Dword code) {
    // Code 1 reads LowCodeNumbers[0] and code 39 the last entry; any code not listed here gives
    // 75.
    if (code >= 1 && code <= 39) return LowCodeNumbers[code - 1];
    if (code == platform::kErrorInvalidParameter) return 5;
    if (code == platform::kErrorDiskFull) return 61;
    return 75;
}

unsigned BeginPlatformCall() {
    unsigned saved =
        platform::SetErrorMode(platform::kSemFailCriticalErrors | platform::kSemNoOpenFileErrorBox);
    platform::SetLastError(0);
    return saved;
}

PlatformVerdict EndPlatformCall(unsigned savedErrorMode) {
    platform::Dword lastError = platform::GetLastError();
    platform::SetErrorMode(savedErrorMode);
    if (lastError == platform::kErrorSuccess) return {false, 0};
    return {true, MapWin32Error(lastError)};
}
