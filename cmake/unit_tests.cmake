# Both programs' routines over the in-memory Windows, in one GoogleTest
# executable: every startlog/, historial/, platform/ and copiar-registro/
# *_test.cpp, beside the source it tests.
find_package(GTest REQUIRED)

file(GLOB STARTLOG_UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/startlog/*_test.cpp
     ${CMAKE_SOURCE_DIR}/historial/*_test.cpp ${CMAKE_SOURCE_DIR}/platform/*_test.cpp
     ${CMAKE_SOURCE_DIR}/copiar-registro/*_test.cpp)
add_executable(unit_tests ${STARTLOG_UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE copiar_registro_core historial_core startlog_worlds
                                         GTest::gtest_main)
# One CTest test that runs the executable once: a process for each case
# would start (and, under the sanitizers, set up) the executable dozens of
# times over for what one run does. A failure prints its case's name and
# message, and only those (--gtest_brief); --gtest_filter runs one case.
add_test(NAME unit_tests COMMAND unit_tests --gtest_brief=1)
