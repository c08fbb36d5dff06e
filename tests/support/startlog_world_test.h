// startlog.exe's fixtures: the fresh worlds of fresh_world_test.h, made as
// its job or its whole process starts, with the statement errors it
// recorded.
#pragma once

#include "tests/support/fresh_world_test.h"
#include "tests/support/startlog_world.h"

template <void (*Begin)(), void (*End)()>
class StartlogWorldTest : public FreshWorldTest<Begin, End> {
protected:
    job::Observations& observed() { return job::Observed(); }
};

// The job's routines, between the frame's set-up and its exit.
using JobTest = StartlogWorldTest<job::BeginJobWorld, job::EndJobWorld>;
// The whole process, frame and all.
using ProcessTest = StartlogWorldTest<job::BeginProcessWorld, NothingToRelease>;
