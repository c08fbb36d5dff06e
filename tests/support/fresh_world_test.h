// GoogleTest's fixtures over the in-memory Windows: each test, and each case
// of a table, in a world of its own, and misuse of the in-memory Windows as a
// failure of the test at hand. What startlog.exe's tests add to them is in
// startlog_world_test.h.
#pragma once

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "platform/in_memory_windows.h"
#include "tests/support/default_log.h"

// Each test, and each case of a table through ForEachCase, in a world of its
// own made by Begin; End releases what the program left.
template <void (*Begin)(), void (*End)()>
class FreshWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Misuse = [](const std::string& what) { ADD_FAILURE() << what; };
        Begin();
    }
    void TearDown() override { End(); }
    fake::World& world() { return fake::TheWorld(); }

    template <typename Case, size_t N, typename Body>
    void ForEachCase(const Case (&cases)[N], Body body) {
        for (const Case& c : cases) {
            End();
            Begin();
            body(c);
        }
    }
};

inline void NothingToRelease() {}

// A program's whole process in a world with nothing set up, as Windows
// starts it.
using WorldTest = FreshWorldTest<fake::Reset, NothingToRelease>;
