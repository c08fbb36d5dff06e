# The source keeps to its format.
find_program(CLANG_FORMAT clang-format REQUIRED)
file(GLOB_RECURSE STARTLOG_FORMATTED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/startlog/*.cpp ${CMAKE_SOURCE_DIR}/startlog/*.h
  ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.h
  ${CMAKE_SOURCE_DIR}/historial/*.cpp ${CMAKE_SOURCE_DIR}/historial/*.h
  ${CMAKE_SOURCE_DIR}/copiar-registro/*.cpp ${CMAKE_SOURCE_DIR}/copiar-registro/*.h
  ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h)
add_test(NAME clang_format COMMAND ${CLANG_FORMAT} --dry-run --Werror ${STARTLOG_FORMATTED_SOURCES})

# Every shell script and every Python file keeps its linter quiet (the page's
# JavaScript has its own check, in history_tests.cmake). The folders are named
# so that the globs never walk build/.
set(STARTLOG_SCRIPT_FOLDERS scripts harness facts tests .ci)
set(STARTLOG_SHELL_SCRIPTS ${CMAKE_SOURCE_DIR}/.ci/run)
set(STARTLOG_PYTHON_FILES)
foreach(folder ${STARTLOG_SCRIPT_FOLDERS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.sh)
  list(APPEND STARTLOG_SHELL_SCRIPTS ${found})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.py)
  list(APPEND STARTLOG_PYTHON_FILES ${found})
endforeach()
find_program(SHELLCHECK shellcheck REQUIRED)
add_test(NAME lint.shell COMMAND ${SHELLCHECK} -x ${STARTLOG_SHELL_SCRIPTS}
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
find_program(PYFLAKES pyflakes3 REQUIRED)
add_test(NAME lint.python COMMAND ${PYFLAKES} ${STARTLOG_PYTHON_FILES})
