# Every Windows command the docs give, read as cmd and its program read it.
add_test(NAME docs.commands COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/docs/test_commands.py)
# Every file, folder and heading the docs name is there.
add_test(NAME docs.paths COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/docs/test_paths.py)
set_tests_properties(docs.commands docs.paths PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")
