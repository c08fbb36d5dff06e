// What goes in the marker's place: each log's blocks, the folders that could
// not be searched, and what was left out. A block that a limit cut short or
// kept off the page carries that limit, so that the page never restates it.
#pragma once

#include "historial/log_list.h"
#include "historial/page_writer.h"
#include "platform/platform.h"

// Reads the logs one by one as their blocks are written, so that only one is
// ever held in memory. A log given no room for a whole line is left out, and
// so marked in `logs`. False when a log could not be had for want of memory.
bool PutLogs(PageWriter& writer, LogList& logs);

// What a log's three blocks may take of the page's room, its bytes aside:
// their markup with the longest state and attribute, and its name escaped,
// or at two bytes a unit (what it takes in the list) if that is more.
uint32_t LogBlocksCost(const platform::WideChar* units, uint32_t length);
