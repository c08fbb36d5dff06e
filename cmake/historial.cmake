# historial.exe: the start-up log shown as the history page in one click. A
# GUI program with no runtime like startlog.exe, beside it in the build, that
# imports KERNEL32 alone: SHELL32, OLE32 and USER32 are loaded at run time,
# from System32 only. It reads bytes it cannot trust, so unlike startlog.exe
# its frames with buffers are guarded, by a guard of its own.
#
# Run as a script (cmake -P) it is the step that turns the joined page into a
# C++ source with the page's bytes: PAGE, the joined page; OUTPUT, the source.
if(CMAKE_SCRIPT_MODE_FILE)
  # The joiner has made sure that the page holds its log marker once.
  file(SIZE ${PAGE} page_length)
  file(READ ${PAGE} page_hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," page_bytes "${page_hex}")
  # Sixteen bytes a line, so that a compiler's message points somewhere.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " page_bytes "${page_bytes}")
  file(WRITE ${OUTPUT}.new
       "// Made by cmake/historial.cmake from the joined history page.\n"
       "#include \"historial/history_page.h\"\n\n"
       "const unsigned char kHistoryPage[] = {\n    ${page_bytes}\n};\n"
       "const uint32_t kHistoryPageLength = ${page_length};\n")
  file(RENAME ${OUTPUT}.new ${OUTPUT})
  return()
endif()

set(HISTORIAL_PAGE ${CMAKE_BINARY_DIR}/historial/page.html)
set(HISTORIAL_PAGE_SOURCE ${CMAKE_BINARY_DIR}/historial/history_page.cpp)
file(GLOB HISTORIAL_PAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/page/*.html
     ${CMAKE_SOURCE_DIR}/page/*.css ${CMAKE_SOURCE_DIR}/page/*.js)
add_custom_command(
  OUTPUT ${HISTORIAL_PAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/historial
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/make-history-page.py ${HISTORIAL_PAGE}
  COMMAND ${CMAKE_COMMAND} -DPAGE=${HISTORIAL_PAGE} -DOUTPUT=${HISTORIAL_PAGE_SOURCE}
          -P ${CMAKE_SOURCE_DIR}/cmake/historial.cmake
  DEPENDS ${HISTORIAL_PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/scripts/make-history-page.py
          ${CMAKE_SOURCE_DIR}/facts/facts.json ${CMAKE_SOURCE_DIR}/facts/facts.py
          ${CMAKE_SOURCE_DIR}/cmake/historial.cmake
  COMMENT "Compiling the history page into historial.exe"
  VERBATIM)

# The release's version for historial.exe's version record
# (resources/historial.rc), from the project's VERSION in CMakeLists.txt, its
# one home: the four numbers the record takes, and the version as the release
# names it.
if(PROJECT_VERSION_TWEAK STREQUAL "")
  set(STARTLOG_VERSION_FOURTH 0)
else()
  set(STARTLOG_VERSION_FOURTH ${PROJECT_VERSION_TWEAK})
endif()
if(PROJECT_VERSION_PATCH STREQUAL "")
  set(STARTLOG_VERSION_THIRD 0)
else()
  set(STARTLOG_VERSION_THIRD ${PROJECT_VERSION_PATCH})
endif()
file(CONFIGURE OUTPUT ${STARTLOG_GENERATED}/historial/release_version.h CONTENT
     "// Made by cmake/historial.cmake from the project's VERSION in CMakeLists.txt.
#define STARTLOG_VERSION_NUMBERS \
  ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${STARTLOG_VERSION_THIRD},${STARTLOG_VERSION_FOURTH}
#define STARTLOG_VERSION_TEXT \"${PROJECT_VERSION}\"
")

add_executable(historial WIN32
  historial/process_entry.cpp
  ${HISTORIAL_CORE_SOURCES}
  ${HISTORIAL_PAGE_SOURCE}
  platform/command_line.cpp
  platform/freestanding.cpp
  platform/win32_platform.cpp
  platform/win32_shell_platform.cpp
  platform/win32_stack_guard.cpp
  resources/historial.rc)
target_include_directories(historial PRIVATE ${CMAKE_SOURCE_DIR} ${STARTLOG_GENERATED})
startlog_freestanding_program(historial)
target_compile_options(historial PRIVATE -fstack-protector-strong)
