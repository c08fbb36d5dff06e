# The core built for the host, over the in-memory Windows, with what the tests
# and fuzzers share: the job's worlds and what must hold after a start.
find_package(GTest REQUIRED)

add_library(startlog_core STATIC ${STARTLOG_CORE_SOURCES})
target_include_directories(startlog_core PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(startlog_core PUBLIC STARTLOG_TEST_HOOKS)

add_library(fake_platform STATIC platform/fake_windows.cpp tests/job_world.cpp
                                 tests/start_invariants.cpp)
target_link_libraries(fake_platform PUBLIC startlog_core GTest::gtest)
