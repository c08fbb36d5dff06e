# libFuzzer targets over the in-memory Windows, with AddressSanitizer and
# UBSan. Each keeps a corpus in tests/fuzz/corpus/<target>, replayed as a test.
enable_testing()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
include(cmake/fake_platform.cmake)

foreach(target day_month_year command_line_tail program_directory whole_start)
  add_executable(fuzz_${target} tests/fuzz/fuzz_${target}.cpp)
  target_link_libraries(fuzz_${target} PRIVATE fake_platform)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  add_test(NAME fuzz_replay.${target}
           COMMAND fuzz_${target} -runs=0 ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${target})
endforeach()
