// What must hold after any start of the program over the fake, whatever
// failed on the way: used by the fault sweep and by the whole-start fuzzer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/startlog_world.h"

namespace fake {

struct Start {
    platform::SystemTime clock{2024, 3, 2, 5, 9, 7, 3, 0};
    std::string modulePath = kDefaultModulePath;
    bool doubleByteCodePage = false;
    // 01/03/2024 08:00:00
    std::optional<std::string> oldLog = RecordLine({2024, 3, 5, 1, 8, 0, 0, 0});
    std::vector<CallFault> faults;
    long failAllocationAt = 0;
    bool allocationsFailFromThen = false;
};

// The log of the default module path.
extern const std::u16string kStartLog;

// Runs the whole process, frame and all, in a new world; gives its exit code.
unsigned RunStart(const Start& start);

// What went wrong in the world the last RunStart left: empty when every
// invariant held.
std::vector<std::string> BrokenInvariants(const Start& start);

}  // namespace fake
