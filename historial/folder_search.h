// The logs under a folder dropped on the icon: the whole tree searched.
#pragma once

#include <stdint.h>

#include "historial/log_list.h"
#include "historial/wide_path.h"

// Lists every log under `folder` (ending in a backslash), at any depth, as
// the current argument's; gives how many were found, the ones left out
// included. A folder whose search fails, `folder`
// itself among them, is noted; `searched` says whether `folder` itself could
// be. `folder` is the search's scratch and comes back as it went in.
uint32_t ListLogsUnder(WidePath& folder, LogList& list, bool& searched);
