# The host's build: the core over the in-memory Windows and every test, each
# job's tests in a file of its own.
enable_testing()
if(STARTLOG_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
include(cmake/test_doubles.cmake)
include(cmake/unit_tests.cmake)

# The rest, which native-asan leaves out (STARTLOG_END_TO_END off): the
# linters and the tests in Python and Node gain nothing from the sanitizers,
# and the end-to-end tests run the Windows builds.
if(STARTLOG_END_TO_END)
  # Every wait inside these tests watches its programs' progress
  # (harness/winrun/patience.py), so a slow machine makes them slower, never
  # red. CTest's limit is only a backstop beyond any honest run.
  set(STARTLOG_TEST_BACKSTOP 10800)
  set(STARTLOG_PYTHON_ENV PYTHONPATH=${CMAKE_SOURCE_DIR}/harness:${CMAKE_SOURCE_DIR}/facts
                          PYTHONDONTWRITEBYTECODE=1)

  include(cmake/linters.cmake)
  include(cmake/end_to_end_tests.cmake)
  include(cmake/history_tests.cmake)
  include(cmake/release_tests.cmake)
  include(cmake/harness_tests.cmake)
  include(cmake/docs_tests.cmake)

  # Every test of the page's scripts under Node reads the facts.js the build
  # made (history_tests.cmake), wherever it was added.
  get_property(STARTLOG_NODE_TESTS DIRECTORY PROPERTY TESTS)
  list(FILTER STARTLOG_NODE_TESTS INCLUDE REGEX "^js\\.")
  set_property(TEST ${STARTLOG_NODE_TESTS} APPEND PROPERTY ENVIRONMENT STARTLOG_PAGE_FACTS=${STARTLOG_PAGE_FACTS})
endif()

include(cmake/test_tiers.cmake)
