// The program's name at the front of a command line, which startlog.exe and
// historial.exe both skip to find what follows it.
#pragma once

#include "platform/platform.h"

// Where the program's name ends: behind its closing quote when quoted (at the
// end when the quote is never closed); nowhere when the line begins with a
// blank (32); otherwise the first unit, whatever it is, and every unit after
// it up to the first one of code 32 or lower. So a line that begins with a
// tab has the tab in its name, as startlog.exe has always read it.
const platform::WideChar* ProgramNameEnd(const platform::WideChar* commandLine);
