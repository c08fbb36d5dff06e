# The core built for the host over the in-memory Windows
# (platform/in_memory_windows.cpp), with what the tests and the fuzzers share:
# the job's worlds and what must hold after a start. No test framework here:
# the unit tests add GoogleTest, the fuzzers libFuzzer.
add_library(startlog_core STATIC ${STARTLOG_CORE_SOURCES})
target_include_directories(startlog_core PUBLIC ${CMAKE_SOURCE_DIR} ${STARTLOG_GENERATED})
target_compile_definitions(startlog_core PUBLIC STARTLOG_TEST_HOOKS)

add_library(in_memory_windows STATIC platform/in_memory_windows.cpp tests/support/startlog_world.cpp
                                     tests/support/start_invariants.cpp)
target_link_libraries(in_memory_windows PUBLIC startlog_core)

# historial.exe's job over the same in-memory Windows.
add_library(historial_core STATIC ${HISTORIAL_CORE_SOURCES})
target_link_libraries(historial_core PUBLIC in_memory_windows)

# copiar-registro.exe's job over the same in-memory Windows, with the parts of
# historial.exe it reads the log with.
add_library(copiar_registro_core STATIC ${COPIAR_REGISTRO_CORE_SOURCES})
target_link_libraries(copiar_registro_core PUBLIC historial_core)
