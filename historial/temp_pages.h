// The pages in the temporary folder: one of its own for each run, so that a
// run opens only the page it wrote, and those of earlier days cleared away.
#pragma once

#include <stdint.h>

#include "historial/wide_path.h"
#include "platform/platform.h"

// Pages older than this are an earlier day's: 24 hours in 100 ns units.
constexpr uint64_t kOldPageAge = 24ull * 60 * 60 * 10000000;

// The temporary folder, ending in a backslash; false when it cannot be had.
bool FindTempFolder(WidePath& folder);
// A new page of this run's own in `folder`, opened for writing; its path in
// `pagePath`. Invalid when none could be made.
platform::Handle CreateOwnPage(const WidePath& folder, WidePath& pagePath);
// Deletes this program's pages in `folder` written over a day ago, and no
// other file.
void RemoveOldPages(const WidePath& folder);
