# The core over an in-memory platform, with the unit tests.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB STARTLOG_UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/startlog/*_test.cpp
     ${CMAKE_SOURCE_DIR}/historial/*_test.cpp ${CMAKE_SOURCE_DIR}/platform/*_test.cpp
     ${CMAKE_SOURCE_DIR}/copiar-registro/*_test.cpp)
add_executable(unit_tests ${STARTLOG_UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE copiar_registro_core historial_core in_memory_windows
                                         GTest::gtest_main)
gtest_discover_tests(unit_tests PROPERTIES LABELS quick)
