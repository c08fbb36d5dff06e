# The release: signing with a key file and with a token key, the check that
# rebuilds a release from its commit (scripts/release/check-release.sh), and
# what the readme and the installers say (tests/release/). Each suite commits
# the work tree into a repository of its own in a temporary folder and builds
# the PE32 there, so it needs the win32 toolchain, msitools, wixl, osslsigncode
# 2.9 and softhsm2, as the end-to-end tests do.
foreach(suite signing contents conditions)
  add_test(NAME release.${suite} COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/release/test_${suite}.py)
  set_tests_properties(release.${suite} PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}"
                        TIMEOUT ${STARTLOG_TEST_BACKSTOP})
endforeach()
