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

# The offline history page ("Historial de Arranques.html") in headless
# Chromium: its reader on odd and random logs, a log the real program wrote
# under Wine, the page in use in both languages, and that nothing leaves it
# (the joiner's own tests, which need no browser, are page.joiner below).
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

# The page's facts.js, made from facts/facts.json once a build as the joiner
# makes it; every js.* test reads this one (tests/page/page_scripts.js).
set(STARTLOG_PAGE_FACTS ${STARTLOG_GENERATED}/page/facts.js)
add_custom_command(
  OUTPUT ${STARTLOG_PAGE_FACTS}
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/facts/facts.py page ${STARTLOG_PAGE_FACTS}
  # facts.py leaves a file that would not change as it was.
  COMMAND ${CMAKE_COMMAND} -E touch ${STARTLOG_PAGE_FACTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/facts/facts.json ${CMAKE_SOURCE_DIR}/facts/facts.py
  COMMENT "Making the page's facts.js"
  VERBATIM)
add_custom_target(page_facts ALL DEPENDS ${STARTLOG_PAGE_FACTS})

# The page's scripts that keep no DOM (its reader, dates, runs of days,
# tallies, CSV, machines' names and the blocks historial.exe carries) under
# Node: their cases in a moment, without a browser.
find_program(NODE node REQUIRED)
foreach(script read_log dates runs tallies csv machines carried strings)
  add_test(NAME js.${script} COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/${script}_test.js)
endforeach()
# The record startlog writes and the page reads, held to the facts' sample:
# written_line gives the log one whole start leaves over the in-memory Windows
# at a clock given, and the page's reader reads it.
add_executable(written_line ${CMAKE_SOURCE_DIR}/tests/record/written_line.cpp)
target_link_libraries(written_line PRIVATE startlog_worlds)
add_test(NAME js.record COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/record_test.js)
set_tests_properties(js.record PROPERTIES
                     ENVIRONMENT "STARTLOG_WRITTEN_LINE=$<TARGET_FILE:written_line>")
# The first screen's figures: one machine's headline, several machines' grid.
add_test(NAME js.overview COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/overview_test.js)
# The page's views, each drawn from states made as the page makes them:
# none reads state it does not name; what the headline and the tables say.
add_test(NAME js.views COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/views_test.js)
# The office's count: working days, machines unused, their order, a
# district's schools, the calendar's grades by machines missing.
add_test(NAME js.office COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/office_test.js)

# The first screen with logs carried as historial.exe writes them (one machine
# over three years, three machines, thirty in thirty folders), in headless
# Chromium and headless Firefox, held against what harness/browsers/fleet.py
# counts from log_reader.py's reading of the logs' bytes; screenshots of each view at a desk's and
# a phone's size, in both languages and themes, to build/e2e-artifacts/.
add_test(NAME history.first_screen
         COMMAND ${STARTLOG_SELENIUM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/page/test_first_screen.py)
set_tests_properties(history.first_screen PROPERTIES TIMEOUT ${STARTLOG_TEST_BACKSTOP}
                     ENVIRONMENT "${STARTLOG_PYTHON_ENV}")

# The charts' markup under Node, with the page's words: the calendar's levels
# by starts and by machines, the days to come, the first-start chart's hours.
add_test(NAME js.charts COMMAND ${NODE} --test ${CMAKE_SOURCE_DIR}/tests/page/charts_test.js)

# The joiner (scripts/make-history-page.py) with the page it makes, in Python
# with no browser nor Wine; it needs esbuild.
add_test(NAME page.joiner COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/page/test_joiner.py)
set_tests_properties(page.joiner PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")
