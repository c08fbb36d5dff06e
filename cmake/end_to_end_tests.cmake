# The Windows executables, built by the win32 and win64 presets: the suites
# that run under this machine's wine64, one test each, then those that run
# with the shipped PE32 under a 32-bit Wine, in the guest where this machine
# cannot run 32-bit code. tests/e2e/suites.py says which run where.
set(STARTLOG_E2E ${CMAKE_SOURCE_DIR}/tests/e2e)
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
