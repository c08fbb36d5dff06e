// The page written to a file of its own in the temporary folder.
#pragma once

#include "historial/history_page.h"
#include "historial/log_list.h"
#include "historial/wide_path.h"
#include "platform/platform.h"

enum class PageOutcome { Written, NotWritten, NoMemory };

// Writes the page with each log's blocks where the marker is, under a name
// of its own in the temporary folder, made new, for its user alone: no other
// run writes or opens it. Once written it is left open in `file`, which
// others may read through but not change or remove until the caller closes
// it. When it could not be written nothing is left behind, open or on disk;
// `folder` then names where it tried.
PageOutcome WriteHistoryPage(const PageTemplate& page, LogList& logs, WidePath& folder,
                             WidePath& pagePath, platform::Handle& file);
