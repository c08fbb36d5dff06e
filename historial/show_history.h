// historial.exe's job: read the logs, put their bytes into a copy of the
// history page in the user's temporary folder, and have Windows open that
// copy.
#pragma once

#include <stdint.h>

#include "historial/history_page.h"
#include "platform/platform.h"

// Exit codes: the page shown, or what stopped it.
constexpr int32_t kPageShown = 0;
constexpr int32_t kPageNotWritten = 1;
constexpr int32_t kPageNotOpened = 2;
constexpr int32_t kNoMemoryForLog = 3;

// The whole job, from the command line (program name included) to the exit
// code. Any failure has told the person in a message box by the time it
// returns.
int32_t ShowHistory(const PageTemplate& page, const platform::WideChar* commandLine);
