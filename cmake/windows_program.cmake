# The Windows builds: startlog.exe, a GUI-subsystem executable with no C or C++
# runtime whose entry point is the process frame and which imports KERNEL32
# alone; historial.exe beside it (cmake/historial.cmake) and copiar-registro.exe
# (below); and the programs the
# end-to-end tests and the bench run with them.
enable_language(RC)

add_compile_options(
  -Os
  -fno-exceptions
  -fno-rtti
  -fno-asynchronous-unwind-tables
  -fno-threadsafe-statics
  -fno-stack-protector
  -fno-tree-loop-distribute-patterns
  -ffunction-sections
  -fdata-sections
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

add_library(startlog_core STATIC ${STARTLOG_CORE_SOURCES})
target_include_directories(startlog_core PUBLIC ${CMAKE_SOURCE_DIR} ${STARTLOG_GENERATED})

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(STARTLOG_ENTRY _StartProcess)
else()
  set(STARTLOG_ENTRY StartProcess)
endif()

# A GUI program with the process frame as its entry point and no runtime:
# kernel32 for the system, libgcc for what the compiler calls on its own
# (stack probes, 64-bit division on x86). No link timestamp, no build id.
function(startlog_freestanding_program target)
  target_link_options(${target} PRIVATE
    -nostdlib
    -nostartfiles
    -Wl,--entry,${STARTLOG_ENTRY}
    -Wl,--subsystem,windows
    -Wl,--gc-sections
    -Wl,--no-insert-timestamp
    -Wl,--build-id=none
    -s)
  target_link_libraries(${target} PRIVATE kernel32 gcc)
endfunction()

# The files the resource scripts take in, which the build does not find by
# itself.
set_source_files_properties(resources/startlog.rc resources/historial.rc resources/manifest.rc
  PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/resources/startlog.ico;${CMAKE_SOURCE_DIR}/resources/startlog.manifest;${CMAKE_SOURCE_DIR}/resources/manifest.rc")

add_executable(startlog WIN32
  startlog/process_entry.cpp
  platform/freestanding.cpp
  platform/win32_platform.cpp
  platform/win32_startlog_platform.cpp
  platform/win32_file_pointer.cpp
  resources/startlog.rc)
target_link_libraries(startlog PRIVATE startlog_core)
startlog_freestanding_program(startlog)

include(cmake/historial.cmake)

# copiar-registro.exe: the log copied to a share by a task that runs hidden,
# as SYSTEM; the manifest the other two carry, and no icon, as it is never
# seen. No window and no message, so none of historial.exe's late DLLs;
# like it, it reads bytes it cannot trust, so its frames with buffers are
# guarded.
add_executable(copiar-registro WIN32
  copiar-registro/process_entry.cpp
  ${COPIAR_REGISTRO_CORE_SOURCES}
  historial/wide_path.cpp
  historial/arguments.cpp
  historial/log_lock.cpp
  platform/command_line.cpp
  platform/freestanding.cpp
  platform/win32_platform.cpp
  platform/win32_file_pointer.cpp
  platform/win32_shell_platform.cpp
  platform/win32_copy_platform.cpp
  platform/win32_stack_guard.cpp
  resources/manifest.rc)
target_include_directories(copiar-registro PRIVATE ${CMAKE_SOURCE_DIR} ${STARTLOG_GENERATED})
startlog_freestanding_program(copiar-registro)
target_compile_options(copiar-registro PRIVATE -fstack-protector-strong)

# Each program imports only the calls it makes: none of those that only the
# platform files it must not link make (cmake/imports_check.cmake), checked
# with every build that links it. startlog.exe's own calls stay out of the
# other two; historial.exe only reads, so moves no file pointer and copies
# nothing; startlog.exe loads nothing and guards no stack.
set(STARTLOG_NOT_LINKED win32_shell_platform win32_copy_platform win32_stack_guard)
set(HISTORIAL_NOT_LINKED win32_startlog_platform win32_file_pointer win32_copy_platform)
set(COPIAR-REGISTRO_NOT_LINKED win32_startlog_platform)
foreach(program startlog historial copiar-registro)
  string(TOUPPER ${program} upper)
  set(others ${${upper}_NOT_LINKED})
  list(TRANSFORM others REPLACE "(.+)" "${CMAKE_SOURCE_DIR}/platform/\\1.cpp")
  get_target_property(own ${program} SOURCES)
  list(FILTER own INCLUDE REGEX "^platform/.*\\.cpp$")
  list(TRANSFORM own PREPEND ${CMAKE_SOURCE_DIR}/)
  list(REMOVE_ITEM own ${others})
  set(stamp ${CMAKE_BINARY_DIR}/${program}.imports-checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DOBJDUMP=${CMAKE_OBJDUMP}
            "-DOWN=${own}" "-DOTHERS=${others}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/imports_check.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/imports_check.cmake ${own} ${others}
    COMMENT "Checking that ${program}.exe imports only the calls it makes"
    VERBATIM)
  add_custom_target(${program}-imports ALL DEPENDS ${stamp})
endforeach()

# Test helpers that run beside the program under Wine, one for each
# tests/wine/<helper>.cpp, built for both machines like the program itself;
# they may use the C runtime.
file(GLOB STARTLOG_WINE_HELPERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*.cpp)
foreach(source ${STARTLOG_WINE_HELPERS})
  get_filename_component(helper ${source} NAME_WE)
  add_executable(${helper} ${source})
  # Static, so that it runs in a bare prefix without the compiler's DLLs.
  target_link_options(${helper} PRIVATE -municode -static)
endforeach()
# The DLL the tests plant beside a program under a system DLL's name
# (tests/wine/dll/), built as planted.dll so that nothing loads it by chance.
add_library(planted SHARED tests/wine/dll/planted.cpp)
set_target_properties(planted PROPERTIES PREFIX "")
target_link_options(planted PRIVATE -static)
# The benchmark's floor: a program that only ends.
add_executable(floor WIN32 tests/bench/floor.cpp)
startlog_freestanding_program(floor)
# For historial.exe's bench: the browser registered for .html, which notes
# that it started, and a floor that only has Windows open a page.
add_executable(browser_stand_in WIN32 tests/bench/browser_stand_in.cpp)
startlog_freestanding_program(browser_stand_in)
add_executable(shell_floor WIN32 tests/bench/shell_floor.cpp)
startlog_freestanding_program(shell_floor)

