// The discipline under which file and clock calls run: the system shows no
// error box of its own during the call, and the last error, cleared before
// the call, gives the verdict afterwards.
#pragma once

#include <type_traits>

#include "platform/platform.h"
#include "startlog/statement_error.h"

struct PlatformVerdict {
    bool failed;
    StatementError number;  // what the last error maps to; 0 when succeeded
};

template <typename Result>
struct PlatformOutcome {
    Result result;
    PlatformVerdict verdict;
};

StatementError MapWin32Error(platform::Dword code);

// The two halves of a call under the discipline; CallPlatform joins them.
unsigned BeginPlatformCall();
PlatformVerdict EndPlatformCall(unsigned savedErrorMode);

// Runs `call` under the discipline. It gives the call's own result (when it
// has one) and the verdict of the last error; it records nothing itself.
template <typename Call>
auto CallPlatform(Call call) {
    unsigned savedErrorMode = BeginPlatformCall();
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        return EndPlatformCall(savedErrorMode);
    } else {
        auto result = call();
        return PlatformOutcome<decltype(result)>{result, EndPlatformCall(savedErrorMode)};
    }
}
