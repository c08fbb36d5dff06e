# The package that runs the Windows programs, on its own.
add_test(NAME winrun.unit COMMAND ${PYTHON3} -m unittest discover -v -s ${CMAKE_SOURCE_DIR}/tests/winrun)
set_tests_properties(winrun.unit PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")
