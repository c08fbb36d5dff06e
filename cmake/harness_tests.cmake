# The package that runs the Windows programs (harness/winrun/), on its own:
# its parts that run nothing (a run's description, a run's checks, the log's
# shape) in a moment...
add_test(NAME winrun.unit COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/winrun/test_winrun.py)
# ...and its waits on real child processes, with the guest's boot.sh and a
# stand-in for qemu, for about a minute.
add_test(NAME winrun.waits COMMAND ${PYTHON3} -m unittest -v test_patience test_boot
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/winrun)
set_tests_properties(winrun.unit winrun.waits PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")
