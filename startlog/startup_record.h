// The program's job: one dated line appended to "Registro de Arranques.txt"
// beside the executable at each start; the line is written through
// log_file.h.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "startlog/byte_text.h"

constexpr uint32_t kProgramDirectorySize = 255;

// The executable's directory with its trailing backslash, or empty. All zero
// until RecordStartup fills it.
extern char ProgramDirectory[kProgramDirectorySize];

// The main routine: finds the program directory, composes the startup line
// and appends it to the log. Ignores its arguments; always returns 0.
//
// Its four arguments are the entry values every Windows program's main
// routine receives (the instance, the always-zero previous instance, the
// command line after the program's name, how the starter asked the window to
// show); the process frame works them out as any program's start-up does, so
// that the job keeps the shape of a Windows program even though the log needs
// none of them. Each routine keeps an error slot (statement_error.h)
// because that is how the program handles a failed step: the step records its
// number and the routine goes on, so a failure never stops the start early,
// and only a fatal number ends the process. Neither is dead code.
int32_t RecordStartup(platform::ModuleHandle instance, uint32_t previousInstance,
                      const platform::WideChar* commandLineTail, int32_t showState);

// One reading of the local clock, and the two texts of the line made from it.
platform::SystemTime LocalClockReading();
ByteText CurrentDateText(const platform::SystemTime& clock);  // MM-DD-YYYY
ByteText CurrentTimeText(const platform::SystemTime& clock);  // HH:MM:SS

// Day, separator, month, separator, year of a month-first date text.
ByteText DayMonthYear(const ByteText& date, const ByteText& separator);

// Position (from 1) of the last backslash of a path in the ANSI code page,
// never the trail byte of a double-byte character; 0 when there is none.
uint32_t LastBackslashPosition(const ByteText& path);
