// The pages in the temporary folder: one of its own for each run, so that a
// run opens only the page it wrote, which its user alone may open, even where
// the folder is shared, and those of earlier days cleared away.
#pragma once

#include <stdint.h>

#include "historial/wide_path.h"
#include "platform/platform.h"

// Pages older than this are an earlier day's: 24 hours in 100 ns units.
constexpr uint64_t kOldPageAge = 24ull * 60 * 60 * 10000000;

// The temporary folder, ending in a backslash; false when it cannot be had.
bool FindTempFolder(WidePath& folder);
// A new page of this run's own in `folder`, opened for writing, that gives
// the user this process runs as alone access to it; its path in `pagePath`.
// Others may read it while it is open, but neither change nor remove it.
// Invalid when none could be made, or when its user could not be told.
platform::Handle CreateOwnPage(const WidePath& folder, WidePath& pagePath);
// The name by which Windows knows the open page `file`, made as `made`, in
// `name`, so that the browser is given the file this run holds and not
// whatever a link on the way may lead to by then; `made` where Windows cannot
// tell (before Vista). False when it cannot be named.
bool NameOpenPage(platform::Handle file, const WidePath& made, WidePath& name);
// Deletes this program's pages in `folder` written over a day ago, and no
// other file.
void RemoveOldPages(const WidePath& folder);
