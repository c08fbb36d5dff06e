# The offline history page ("Historial de Arranques.html") in headless
# Chromium: its reader on odd and random logs, a log the real program wrote
# under Wine, the page in use in both languages, and that nothing leaves it.
# Needs Debian's chromium, chromium-driver and python3-selenium; screenshots go
# to build/e2e-artifacts/.
add_test(NAME history.page COMMAND ${STARTLOG_SELENIUM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/page/test_page.py)
set_tests_properties(history.page PROPERTIES TIMEOUT ${STARTLOG_TEST_BACKSTOP} ENVIRONMENT "${STARTLOG_PYTHON_ENV}"
                     FIXTURES_REQUIRED wine_prefix)

# Several machines' logs on the page (a folder, several files, a folder
# dropped, the logs historial.exe carries) and the first start of each day,
# in headless Chromium; screenshots of one and many machines in both languages
# and themes.
add_test(NAME history.machines COMMAND ${STARTLOG_SELENIUM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/page/test_machines.py)
set_tests_properties(history.machines PROPERTIES TIMEOUT ${STARTLOG_TEST_BACKSTOP} ENVIRONMENT "${STARTLOG_PYTHON_ENV}")

# The page that the real historial.exe writes under Wine, for a log that
# startlog.exe wrote and for each odd log, opened in headless Chromium and in
# headless Firefox: it shows what the file input shows for the same log. Also
# needs Debian's firefox-esr and python3-websockets (harness/browsers/
# firefox.py speaks WebDriver BiDi to it); the suite makes its own Wine prefix,
# as it registers a stand-in browser there.
add_test(NAME history.historial_page
         COMMAND ${STARTLOG_SELENIUM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/page/test_historial_page.py)
set_tests_properties(history.historial_page PROPERTIES TIMEOUT ${STARTLOG_TEST_BACKSTOP}
                     ENVIRONMENT "${STARTLOG_PYTHON_ENV}")

# The page's scripts under Debian's eslint, with page/.eslintrc.json: no
# name used undefined or defined unused, no syntax error, no sloppy equality.
# The plain "unix" report needs none of the packages Debian only recommends.
find_program(ESLINT eslint REQUIRED)
# Debian's eslint finds its modules where Debian's own nodejs looks; a nodejs
# from elsewhere must be told where, which is beside eslint's own folder.
file(REAL_PATH ${ESLINT} STARTLOG_ESLINT_SCRIPT)
cmake_path(GET STARTLOG_ESLINT_SCRIPT PARENT_PATH STARTLOG_NODE_MODULES)  # eslint/bin
cmake_path(GET STARTLOG_NODE_MODULES PARENT_PATH STARTLOG_NODE_MODULES)   # eslint
cmake_path(GET STARTLOG_NODE_MODULES PARENT_PATH STARTLOG_NODE_MODULES)   # the folder of modules
# This eslint takes only folders below the one it runs in.
add_test(NAME lint.javascript COMMAND ${ESLINT} --no-eslintrc --config page/.eslintrc.json --max-warnings 0
                                      --format unix page
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(lint.javascript PROPERTIES TIMEOUT ${STARTLOG_TEST_BACKSTOP}
                     ENVIRONMENT "NODE_PATH=${STARTLOG_NODE_MODULES}")
# The tests' own scripts, which run under Node, with theirs.
add_test(NAME lint.javascript_tests
         COMMAND ${ESLINT} --no-eslintrc --config tests/page/.eslintrc.json --max-warnings 0
                 --format unix tests/page
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(lint.javascript_tests PROPERTIES ENVIRONMENT "NODE_PATH=${STARTLOG_NODE_MODULES}")

# The page's scripts that keep no DOM (its reader, dates, runs of days,
# tallies, CSV, machines' names and the blocks historial.exe carries) under
# Node: their cases in a moment, without a browser. Each loads the page's
# facts.js as facts/facts.py makes it, with this Python.
find_program(NODE node REQUIRED)
foreach(script read_log dates runs tallies csv machines carried strings)
  add_test(NAME js.${script} COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/${script}_test.js)
  set_tests_properties(js.${script} PROPERTIES ENVIRONMENT "STARTLOG_PYTHON=${PYTHON3}")
endforeach()
# The first screen's figures: one machine's headline, several machines' grid.
add_test(NAME js.overview COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/overview_test.js)
set_tests_properties(js.overview PROPERTIES ENVIRONMENT "STARTLOG_PYTHON=${PYTHON3}")

# The first screen with logs carried as historial.exe writes them (one machine
# over three years, three machines, thirty in thirty folders), in headless
# Chromium and headless Firefox, held against a reading of the logs' bytes
# made in harness/browsers/fleet.py; screenshots of each view at a desk's and
# a phone's size, in both languages and themes, to build/e2e-artifacts/.
add_test(NAME history.first_screen
         COMMAND ${STARTLOG_SELENIUM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/page/test_first_screen.py)
set_tests_properties(history.first_screen PROPERTIES TIMEOUT ${STARTLOG_TEST_BACKSTOP}
                     ENVIRONMENT "${STARTLOG_PYTHON_ENV}")

# The charts' markup under Node, with the page's words: the calendar's levels
# by starts and by machines, the days to come, the first-start chart's hours.
add_test(NAME js.charts COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/charts_test.js)
set_tests_properties(js.charts PROPERTIES ENVIRONMENT "STARTLOG_PYTHON=${PYTHON3}")
