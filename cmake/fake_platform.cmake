# The core built for the host, over the in-memory Windows of the tests.
find_package(GTest REQUIRED)

add_library(startlog_core STATIC ${STARTLOG_CORE_SOURCES})
target_include_directories(startlog_core PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(startlog_core PUBLIC STARTLOG_TEST_HOOKS)

add_library(fake_platform STATIC tests/fake_platform.cpp tests/start_invariants.cpp)
target_link_libraries(fake_platform PUBLIC startlog_core GTest::gtest)
