// Which logs the page shows, from what was dropped on the icon.
#pragma once

#include "historial/log_list.h"
#include "platform/platform.h"

// Every file argument, and every log under every folder argument, in order;
// the log beside the program when there is no argument, into `list` as
// StartList made it. `commandLine` is the whole line, the program's name
// included.
void ListLogs(const platform::WideChar* commandLine, LogList& list);
