# The core over an in-memory platform, with the unit tests.
find_package(GTest REQUIRED)
include(GoogleTest)
enable_testing()

add_library(startlog_core STATIC ${STARTLOG_CORE_SOURCES})
target_include_directories(startlog_core PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(startlog_core PUBLIC STARTLOG_TEST_HOOKS)

add_library(fake_platform STATIC tests/fake_platform.cpp)
target_link_libraries(fake_platform PUBLIC startlog_core GTest::gtest)

file(GLOB STARTLOG_UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
add_executable(unit_tests ${STARTLOG_UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE fake_platform startlog_core GTest::gtest_main)
gtest_discover_tests(unit_tests)
