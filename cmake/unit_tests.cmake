# The core over an in-memory platform, with the unit tests.
enable_testing()
if(STARTLOG_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
include(cmake/test_doubles.cmake)
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB STARTLOG_UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/startlog/*_test.cpp
     ${CMAKE_SOURCE_DIR}/historial/*_test.cpp ${CMAKE_SOURCE_DIR}/platform/*_test.cpp
     ${CMAKE_SOURCE_DIR}/copiar-registro/*_test.cpp)
add_executable(unit_tests ${STARTLOG_UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE copiar_registro_core historial_core in_memory_windows
                                         GTest::gtest_main)
gtest_discover_tests(unit_tests PROPERTIES LABELS quick)

if(NOT STARTLOG_END_TO_END)
  return()
endif()

# The source keeps to its format.
find_program(CLANG_FORMAT clang-format REQUIRED)
file(GLOB_RECURSE STARTLOG_FORMATTED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/startlog/*.cpp ${CMAKE_SOURCE_DIR}/startlog/*.h
  ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.h
  ${CMAKE_SOURCE_DIR}/historial/*.cpp ${CMAKE_SOURCE_DIR}/historial/*.h
  ${CMAKE_SOURCE_DIR}/copiar-registro/*.cpp ${CMAKE_SOURCE_DIR}/copiar-registro/*.h
  ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h)
add_test(NAME clang_format COMMAND ${CLANG_FORMAT} --dry-run --Werror ${STARTLOG_FORMATTED_SOURCES})

# Every shell script and every Python file keeps its linter quiet (the page's
# JavaScript has its own check, in history_tests.cmake). The folders are named
# so that the globs never walk build/.
set(STARTLOG_SCRIPT_FOLDERS scripts harness facts tests .ci)
set(STARTLOG_SHELL_SCRIPTS ${CMAKE_SOURCE_DIR}/.ci/run)
set(STARTLOG_PYTHON_FILES)
foreach(folder ${STARTLOG_SCRIPT_FOLDERS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.sh)
  list(APPEND STARTLOG_SHELL_SCRIPTS ${found})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.py)
  list(APPEND STARTLOG_PYTHON_FILES ${found})
endforeach()
find_program(SHELLCHECK shellcheck REQUIRED)
add_test(NAME lint.shell COMMAND ${SHELLCHECK} -x ${STARTLOG_SHELL_SCRIPTS}
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
find_program(PYFLAKES pyflakes3 REQUIRED)
add_test(NAME lint.python COMMAND ${PYFLAKES} ${STARTLOG_PYTHON_FILES})

# The Windows executables, built by the win32 and win64 presets: the suites
# that run under this machine's wine64, one test each, then those that run
# with the shipped PE32 under a 32-bit Wine, in the guest where this machine
# cannot run 32-bit code. tests/e2e/suites.py says which run where.
find_program(PYTHON3 python3 REQUIRED)
# Every wait inside these tests watches its programs' progress
# (harness/winrun/patience.py), so a slow machine makes them slower, never
# red. CTest's limit is only a backstop beyond any honest run.
set(STARTLOG_TEST_BACKSTOP 10800)
set(STARTLOG_E2E ${CMAKE_SOURCE_DIR}/tests/e2e)
set(STARTLOG_PYTHON_ENV PYTHONPATH=${CMAKE_SOURCE_DIR}/harness:${CMAKE_SOURCE_DIR}/facts PYTHONDONTWRITEBYTECODE=1)
add_test(NAME e2e.wine_prefix COMMAND ${PYTHON3} -m winrun.wine prefix)
set_tests_properties(e2e.wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${STARTLOG_PYTHON_ENV}
                        ${PYTHON3} ${STARTLOG_E2E}/suites.py win64
                OUTPUT_VARIABLE STARTLOG_WIN64_SUITES OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${STARTLOG_E2E}/suites.py)
foreach(suite ${STARTLOG_WIN64_SUITES})
  string(REGEX REPLACE "^test_" "" name ${suite})
  add_test(NAME e2e.win64.${name} COMMAND ${PYTHON3} ${STARTLOG_E2E}/${suite}.py)
  set_tests_properties(e2e.win64.${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
endforeach()
add_test(NAME e2e.suites_table COMMAND ${PYTHON3} ${STARTLOG_E2E}/suites_test.py)
add_test(NAME e2e.win32 COMMAND ${PYTHON3} ${STARTLOG_E2E}/win32.py)
# It first asks this machine's prefix whether its Wine runs a PE32.
set_tests_properties(e2e.win32 PROPERTIES FIXTURES_REQUIRED wine_prefix)
get_property(STARTLOG_E2E_TESTS DIRECTORY PROPERTY TESTS)
list(FILTER STARTLOG_E2E_TESTS INCLUDE REGEX "^e2e\\.")
set_tests_properties(${STARTLOG_E2E_TESTS} PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}"
                     TIMEOUT ${STARTLOG_TEST_BACKSTOP})
# A first run builds the guest before the guest's own backstop starts.
math(EXPR STARTLOG_GUEST_BACKSTOP "${STARTLOG_TEST_BACKSTOP} + 3600")
set_tests_properties(e2e.win32 PROPERTIES TIMEOUT ${STARTLOG_GUEST_BACKSTOP})

# The history page's tests need Debian's python3-selenium and
# python3-websockets, which live in the system Python; a python3 first on PATH
# (a pyenv one, say) may lack them. With neither, the tests fail saying which
# package is missing.
set(STARTLOG_SELENIUM_PYTHON ${PYTHON3})
foreach(candidate ${PYTHON3} /usr/bin/python3)
  execute_process(COMMAND ${candidate} -c "import selenium, websockets" RESULT_VARIABLE missing
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT missing)
    set(STARTLOG_SELENIUM_PYTHON ${candidate})
    break()
  endif()
endforeach()
include(cmake/history_tests.cmake)
include(cmake/release_tests.cmake)

# The package that runs the Windows programs, on its own.
add_test(NAME winrun.unit COMMAND ${PYTHON3} -m unittest discover -v -s ${CMAKE_SOURCE_DIR}/tests/winrun)
set_tests_properties(winrun.unit PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")

# The harness's writer and reader of the blocks historial.exe puts in the page.
add_test(NAME page.blocks COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/page/test_page_blocks.py)
set_tests_properties(page.blocks PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")

# Every Windows command the docs give, read as cmd and its program read it.
add_test(NAME docs.commands COMMAND ${PYTHON3} -m unittest discover -v -s ${CMAKE_SOURCE_DIR}/tests/docs)
set_tests_properties(docs.commands PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")

# Every test by what it needs, so that `ctest -L LABEL` runs one tier:
#   quick    nothing but the build: unit tests, fuzz corpora, linters, the
#            page's reader under Node, the docs' commands (make check);
#   harness  nothing either, but it waits on real child processes for a minute;
#   wine     this machine's wine64;
#   guest    the 32-bit guest under qemu;
#   browser  headless Chromium and Firefox (some run historial.exe under Wine);
#   release  a release built and signed in a repository of its own.
# A test that falls in none stops the configuration, so none goes untiered.
# scripts/install-deps.sh takes the same names, to install one tier's tools.
get_property(STARTLOG_TESTS DIRECTORY PROPERTY TESTS)
foreach(test ${STARTLOG_TESTS})
  if(test MATCHES "^(clang_format|lint\\..*|js\\..*|page\\..*|docs\\..*|e2e\\.suites_table)$")
    set(label quick)
  elseif(test STREQUAL "winrun.unit")
    set(label harness)
  elseif(test MATCHES "^e2e\\.(wine_prefix|win64\\..*)$")
    set(label wine)
  elseif(test STREQUAL "e2e.win32")
    set(label guest)
  elseif(test MATCHES "^history\\.")
    set(label browser)
  elseif(test MATCHES "^release\\.")
    set(label release)
  else()
    message(FATAL_ERROR "${test} has no tier: give it one in cmake/unit_tests.cmake")
  endif()
  set_tests_properties(${test} PROPERTIES LABELS ${label})
endforeach()
