# The harness on its own, each test file under tests/harness/ where its module
# is under harness/. The package that runs the Windows programs
# (harness/winrun/): its parts that run nothing (a run's description, a run's
# checks, the log's shape) in a moment...
add_test(NAME winrun.unit COMMAND ${PYTHON3} -m unittest -v test_description test_wine test_log
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/harness/winrun)
# ...and its waits on real child processes, for up to a minute.
add_test(NAME winrun.waits COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/harness/winrun/test_patience.py)
# The writer and reader of the blocks historial.exe puts in the page
# (harness/page_blocks.py), in a moment.
add_test(NAME page.blocks COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/harness/test_page_blocks.py)
# The guest's boot.sh (scripts/guest/), with a stand-in for qemu: the waits
# winrun.waits has, in the shell, for up to a minute.
add_test(NAME guest.boot COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/guest/test_boot.py)
set_tests_properties(winrun.unit winrun.waits page.blocks guest.boot PROPERTIES ENVIRONMENT "${STARTLOG_PYTHON_ENV}")
