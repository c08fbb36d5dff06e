# Every test by what it needs, so that `ctest -L LABEL` runs one tier:
#   quick    nothing but the build: unit tests, fuzz corpora, linters, the
#            page's scripts under Node, the page's blocks and joiner, the
#            harness's parts that run nothing, the docs' commands and paths
#            (make check);
#   harness  nothing either, but it waits on real child processes for a minute;
#   wine     this machine's wine64;
#   guest    the 32-bit guest under qemu;
#   browser  headless Chromium and Firefox (some run historial.exe under Wine);
#   release  a release built and signed in a repository of its own.
# A test that falls in none stops the configuration, so none goes untiered.
# scripts/install-deps.sh takes the same names, to install one tier's tools.
get_property(STARTLOG_TESTS DIRECTORY PROPERTY TESTS)
foreach(test ${STARTLOG_TESTS})
  if(test MATCHES "^(unit_tests|clang_format|lint\\..*|js\\..*|page\\..*|docs\\..*|winrun\\.unit|e2e\\.suites_table)$")
    set(label quick)
  elseif(test MATCHES "^(winrun\\.waits|guest\\.boot)$")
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
    message(FATAL_ERROR "${test} has no tier: give it one in cmake/test_tiers.cmake")
  endif()
  set_tests_properties(${test} PROPERTIES LABELS ${label})
endforeach()
