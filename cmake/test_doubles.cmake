# The cores built for the host over the in-memory Windows
# (platform/in_memory_windows.cpp, the tests' double of platform/), and what
# the tests and the fuzzers share of startlog.exe (tests/support/): its
# worlds and what must hold after a start. No test framework here: the unit
# tests add GoogleTest, the fuzzers libFuzzer.
add_library(in_memory_windows STATIC platform/in_memory_windows.cpp)
target_include_directories(in_memory_windows PUBLIC ${CMAKE_SOURCE_DIR} ${STARTLOG_GENERATED})

add_library(startlog_core STATIC ${STARTLOG_CORE_SOURCES})
target_include_directories(startlog_core PUBLIC ${CMAKE_SOURCE_DIR} ${STARTLOG_GENERATED})
target_compile_definitions(startlog_core PUBLIC STARTLOG_TEST_HOOKS)
target_link_libraries(startlog_core PUBLIC in_memory_windows)

add_library(startlog_worlds STATIC tests/support/startlog_world.cpp tests/support/start_invariants.cpp)
target_link_libraries(startlog_worlds PUBLIC startlog_core)

# historial.exe's job over the same in-memory Windows (with the command line's
# reading, which it shares with startlog.exe).
add_library(historial_core STATIC ${HISTORIAL_CORE_SOURCES})
target_link_libraries(historial_core PUBLIC startlog_core)

# copiar-registro.exe's job over the same in-memory Windows, with the parts of
# historial.exe it reads the log with.
add_library(copiar_registro_core STATIC ${COPIAR_REGISTRO_CORE_SOURCES})
target_link_libraries(copiar_registro_core PUBLIC historial_core)
