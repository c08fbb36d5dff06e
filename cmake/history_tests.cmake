# The offline history page ("Historial de Arranques.html") in headless
# Chromium: its reader on odd and random logs, a log the real program wrote
# under Wine, the page in use in both languages, and that nothing leaves it.
# Needs Debian's chromium, chromium-driver and python3-selenium; screenshots go
# to build/e2e-artifacts/.
add_test(NAME history.page COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/history/test_page.py)
set_tests_properties(history.page PROPERTIES TIMEOUT ${STARTLOG_TEST_BACKSTOP} ENVIRONMENT "${STARTLOG_PYTHON_ENV}"
                     FIXTURES_REQUIRED wine_prefix)
