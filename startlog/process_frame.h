// What runs around the program's job: the platform check, the entry values of
// a Windows program, one call of RecordStartup, and the exit code.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// Where the arguments begin in a command line: behind the program name
// (platform/command_line.h) and the blanks after it, a tab being no blank.
const platform::WideChar* CommandLineTail(const platform::WideChar* commandLine);

// How the starter asked the window to be shown.
int32_t ShowState(const platform::StartupInfo& startup);

// The whole process, from the platform check to ExitProcess.
[[noreturn]] void RunProcess();
