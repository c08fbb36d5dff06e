// The logs the page shows, in their order and within the page's room, and
// what was found and left out.
#pragma once

#include <stdint.h>

#include "facts/facts.h"
#include "historial/wide_path.h"
#include "platform/platform.h"

// What was found and not shown, and is not in the list to be named.
struct LeftOut {
    uint32_t tooLong;   // logs whose paths do not fit a WidePath
    uint32_t overSize;  // logs past what the page has room for
    // Folders not searched and not named: those whose search failed beyond the
    // kMostUnsearched named, and those too long or too deep to search at all.
    uint32_t unsearched;
};

// Why a listed log is on the page: carried, or named as left out.
enum class Listed : uint16_t { Carried, TooLong, OverSize };

// The logs the page shows, and the folders it could not search. Each
// argument's logs come in the ordinal order of their paths, one argument's
// after the one's before it. An empty path names no log (the program's own
// path could not be had): it is shown as missing.
//
// What bounds the listing is the page's room, not a count: the logs whose
// blocks fit it (each name counted at two bytes a unit or more, what it takes
// here) are kept, with the first kMostLeftOutNamed of those that do not, and
// the rest only counted. When the paths held pass the room's bytes in units,
// or twice what the last sort kept, the logs found so far are sorted and
// those past the room let go. So a share of any number of logs (hundreds of
// thousands of nested empty ones, say) is looked through once and holds at
// most about twice the room in paths (half as much again while the store
// grows), reached only when the logs' names alone would fill the page; a
// district's thousand logs take a few hundred KB and one sort.
struct LogList {
    uint32_t room;  // the page's bytes for the logs' blocks and bytes
    // Each log's path, after a header (see log_list.cpp), one after another in
    // the order found. Grown as logs are found, and sorted and let go of past
    // the room when it holds more units than `trimAt`.
    platform::WideChar* store;
    uint32_t storeUsed;  // in units
    uint32_t storeRoom;
    uint32_t storeFirst;  // where the current argument's logs begin
    uint32_t trimAt;
    // Where each log begins in `store`, in the page's order: 32 bits, which
    // the store's bound keeps far from overflowing, whatever the count.
    uint32_t* order;
    uint32_t count;
    uint32_t orderRoom;
    // The current argument's logs begin at `first`: they are sorted and
    // kept within the room among themselves, after those before them, which
    // took `taken` of the room and named `named` logs left out, and filled
    // it when `full`.
    uint32_t first;
    uint32_t taken;
    uint32_t named;
    bool full;
    bool outOfMemory;      // the list could not grow: the first failure ends the run
    WidePath* unsearched;  // room for kMostUnsearched folders, in the order met
    platform::Dword unsearchedErrors[facts::kMostUnsearched];
    uint32_t unsearchedCount;
    LeftOut leftOut;
};

// An empty list with `room` for its page; false when the heap has none.
bool StartList(LogList& list, uint32_t room);
void ReleaseList(LogList& list);

// A listed log's path, its length and why it is listed.
const platform::WideChar* ListedUnits(const LogList& list, uint32_t index);
uint32_t ListedLength(const LogList& list, uint32_t index);
Listed ListedAs(const LogList& list, uint32_t index);
void SetListedAs(LogList& list, uint32_t index, Listed as);
// A log to be carried, as the path it is read by.
void CopyListed(const LogList& list, uint32_t index, WidePath& path);

// Lists the log whose path is `units` (`length` of them) followed by `more`
// (zero-terminated), to be carried, or too long to be. Nothing once the list
// could not grow.
void ListLog(LogList& list, const platform::WideChar* units, uint32_t length,
             const platform::WideChar* more, Listed as);
// Ends an argument's logs: sorted, and kept within the room.
void EndArgument(LogList& list);
// Names `folder` as one whose search failed with `error`, or counts it.
void NoteUnsearched(LogList& list, const WidePath& folder, platform::Dword error);
