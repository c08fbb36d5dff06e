# Every Windows command the docs give, read as cmd and its program read it.
add_test(NAME docs.commands COMMAND ${PYTHON3} -m unittest discover -v -s ${CMAKE_SOURCE_DIR}/tests/docs)
set_tests_properties(docs.commands PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")
