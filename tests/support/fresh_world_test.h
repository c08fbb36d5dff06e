// GoogleTest's fixtures over the job's worlds: each test, and each case of a
// table, in a world of its own, and misuse of the in-memory Windows as a
// failure of the test at hand.
#pragma once

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/startlog_world.h"

// Each test, and each case of a table through ForEachCase, in a world of its
// own made by Begin; End releases what the job left.
template <void (*Begin)(), void (*End)()>
class FreshWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Misuse = [](const std::string& what) { ADD_FAILURE() << what; };
        Begin();
    }
    void TearDown() override { End(); }
    fake::World& world() { return fake::TheWorld(); }
    job::Observations& observed() { return job::Observed(); }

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

// The job's routines, between the frame's set-up and its exit.
using JobTest = FreshWorldTest<job::BeginJobWorld, job::EndJobWorld>;
// The whole process, frame and all.
using ProcessTest = FreshWorldTest<job::BeginProcessWorld, NothingToRelease>;
