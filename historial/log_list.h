// The logs the page shows, in their order and within their bound, and what
// was found and left out.
#pragma once

#include <stdint.h>

#include "facts/facts.h"
#include "historial/wide_path.h"
#include "platform/platform.h"

// What was found and not shown, by why.
struct LeftOut {
    uint32_t beyondMost;  // logs beyond the kMostLogs shown
    uint32_t tooLong;     // logs whose paths do not fit a WidePath
    uint32_t overSize;    // logs the page had no more room for
    // Folders not searched and not named: those whose search failed beyond the
    // kMostUnsearched named, and those too long or too deep to search at all.
    uint32_t unsearched;
};

// The logs the page shows, in order, and the folders it could not search. An
// empty path names no log (the program's own path could not be had): it is
// shown as missing.
struct LogList {
    WidePath* paths;                  // room for kMostLogs, in the order found
    uint8_t order[facts::kMostLogs];  // which of `paths` comes first, second...
    uint32_t count;
    WidePath* unsearched;  // room for kMostUnsearched folders, in the order met
    platform::Dword unsearchedErrors[facts::kMostUnsearched];
    uint32_t unsearchedCount;
    LeftOut leftOut;
};
static_assert(facts::kMostLogs <= 256, "the order is kept in bytes");
// The paths of one list, in one heap block.
constexpr uint32_t kListedPaths = facts::kMostLogs + facts::kMostUnsearched;

const WidePath& ListedLog(const LogList& list, uint32_t index);
// Puts `log` behind the ones listed; the list keeps the first kMostLogs.
void ListLast(LogList& list, const WidePath& log);
// Lists `log` among the ones from `first` on, in the ordinal order of their
// paths; when the list is full the last in order is left out, whichever that
// is.
void ListInOrder(LogList& list, uint32_t first, const WidePath& log);
// Names `folder` as one whose search failed with `error`, or counts it.
void NoteUnsearched(LogList& list, const WidePath& folder, platform::Dword error);
