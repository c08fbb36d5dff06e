// The program's name at the front of a command line, which startlog.exe and
// historial.exe both skip to find what follows it.
#pragma once

#include "platform/platform.h"

// Where the program's name ends: behind its closing quote when quoted (at the
// end when the quote is never closed), nowhere when the line begins with a
// blank, otherwise at the first unit that is a blank or a control code.
const platform::WideChar* ProgramNameEnd(const platform::WideChar* commandLine);
