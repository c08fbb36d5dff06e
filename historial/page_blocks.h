// What goes in the marker's place: each log's blocks, the folders that could
// not be searched, and what was left out. A block that a limit cut short or
// kept off the page carries that limit, so that the page never restates it.
#pragma once

#include "historial/log_list.h"
#include "historial/page_writer.h"

// Reads the logs one by one as their blocks are written, so that only one is
// ever held in memory. False when a log could not be had for want of memory.
bool PutLogs(PageWriter& writer, const LogList& logs);
