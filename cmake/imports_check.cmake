# Run as a script (cmake -P) after a program is linked: fails when PROGRAM
# imports a Win32 call that only platform files it must not link make, so
# that such a file linked into it shows at once (the linker keeps every
# import of the objects it is given, called or not).
#   PROGRAM  the executable; OBJDUMP, the toolchain's objdump
#   OTHERS   the platform files it must not link
#   OWN      its other platform files, whose calls it may import
#   STAMP    written when the program passes, so that a failure is checked
#            again at the next build
cmake_minimum_required(VERSION 3.25)

function(win32_calls out)
  set(calls)
  foreach(source ${ARGN})
    file(STRINGS ${source} lines REGEX "::[A-Z][A-Za-z0-9]*\\(")
    string(REGEX MATCHALL "::[A-Z][A-Za-z0-9]*\\(" found "${lines}")
    string(REGEX REPLACE "::([A-Za-z0-9]+)\\(" "\\1" found "${found}")
    list(APPEND calls ${found})
  endforeach()
  list(REMOVE_DUPLICATES calls)
  set(${out} ${calls} PARENT_SCOPE)
endfunction()

win32_calls(others ${OTHERS})
win32_calls(own ${OWN})
list(REMOVE_ITEM others ${own})
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
# objdump lists each import as its hint-name table's address, its hint, its name.
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+  [A-Za-z0-9_]+" imports "${headers}")
string(REGEX REPLACE "\n\t[0-9a-f]+\t +[0-9]+  " "" imports "${imports}")
if(NOT imports)
  message(FATAL_ERROR "found no imports in ${PROGRAM}: has objdump's listing changed?")
endif()
set(wrong)
foreach(call ${others})
  if(call IN_LIST imports)
    list(APPEND wrong ${call})
  endif()
endforeach()
if(wrong)
  list(JOIN wrong ", " wrong)
  message(FATAL_ERROR "${PROGRAM} imports ${wrong}, which only platform files it must not link call: "
                      "link the platform files of the calls it makes, and no others")
endif()
file(TOUCH ${STAMP})
