# libFuzzer targets over the in-memory Windows, with AddressSanitizer and
# UBSan. Each keeps a corpus in tests/fuzz/corpus/<target>, replayed as a test.
enable_testing()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
include(cmake/test_doubles.cmake)

# Every tests/fuzz/fuzz_<target>.cpp is a target; scripts/fuzz.sh runs what
# was built.
file(GLOB STARTLOG_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
foreach(source ${STARTLOG_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" target ${name})
  add_executable(fuzz_${target} ${source})
  target_link_libraries(fuzz_${target} PRIVATE startlog_worlds)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  add_test(NAME fuzz_replay.${target}
           COMMAND fuzz_${target} -runs=0 ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${target})
  set_tests_properties(fuzz_replay.${target} PROPERTIES LABELS quick)
endforeach()
