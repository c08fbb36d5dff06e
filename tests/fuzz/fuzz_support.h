// Shared by the fuzz targets: a broken expectation is a crash, so that the
// fuzzer keeps the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/startlog_world.h"

[[noreturn]] inline void Crash(const std::string& what) {
    std::fprintf(stderr, "broken: %s\n", what.c_str());
    std::abort();
}

inline void Expect(bool holds, const std::string& what) {
    if (!holds) Crash(what);
}

// Once per fuzzer process: misuse of the fake platform is a crash too.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fake::Misuse = [](const std::string& what) { Crash(what); };
    return 0;
}
