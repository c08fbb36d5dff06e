// The pieces historial.exe's job is made of: paths in UTF-16, the log's
// reading, the page's writing and the messages.
#pragma once

#include <stdint.h>

#include "historial/historial.h"
#include "platform/platform.h"

// Enough for any path Explorer hands over without the \\?\ prefix, with
// room to spare for the names added to it.
constexpr uint32_t kPathUnits = 1024;

// A zero-terminated path; one that did not fit is marked cut and never used.
struct WidePath {
    platform::WideChar units[kPathUnits];
    uint32_t length;
    bool cut;
};

void ClearPath(WidePath& path);
void AppendUnits(WidePath& path, const platform::WideChar* units, uint32_t count);
void AppendText(WidePath& path, const platform::WideChar* zeroTerminated);
// Back to its first `length` units, which fitted.
void CutBackTo(WidePath& path, uint32_t length);
uint32_t WideLength(const platform::WideChar* zeroTerminated);

// One argument after the program's name: a file or folder dropped on the
// icon. Its units are not zero-terminated.
struct Argument {
    const platform::WideChar* units;
    uint32_t length;
};
// The argument at `at`, moving `at` behind it; false when none is left.
// Explorer quotes a path that holds a blank.
bool NextArgument(const platform::WideChar*& at, Argument& argument);

// A page with hundreds of machines' logs would take a browser minutes to
// draw; the page says how many more there were instead.
constexpr uint32_t kMostLogs = 100;

// The logs the page shows, in order. An empty path names no log (the
// program's own path could not be had): it is shown as missing.
struct LogList {
    WidePath* paths;           // room for kMostLogs, in the order found
    uint8_t order[kMostLogs];  // which of `paths` comes first, second...
    uint32_t count;
    uint32_t leftOut;  // found but not shown: beyond kMostLogs, or too long a path
};
static_assert(kMostLogs <= 256, "the order is kept in bytes");

const WidePath& ListedLog(const LogList& list, uint32_t index);
// Puts `log` behind the ones listed; the list keeps the first kMostLogs.
void ListLast(LogList& list, const WidePath& log);

// Every file argument, and every log under every folder argument, in order;
// the log beside the program when there is no argument.
void ListLogs(const platform::WideChar* commandLine, LogList& list);

// Lists every "Registro de Arranques.txt" under `folder` (ending in a
// backslash), at any depth, in the ordinal order of their paths among
// themselves; gives how many were found, the ones left out included.
// `folder` is the search's scratch and comes back as it went in.
uint32_t ListLogsUnder(WidePath& folder, LogList& list);

enum class LogState { Whole, Tail, Missing, Empty, Held, Refused };
const char* LogStateName(LogState state);

// The page takes at most the last 64 MiB of a log: a browser given more
// would take minutes to draw the years it holds.
constexpr uint32_t kLogWindowBytes = 64u << 20;
// Another program (startlog itself, appending its line) may hold the log for
// a moment; beyond a second, it is held for good.
constexpr int kOpenAttempts = 5;
constexpr platform::Dword kOpenRetryPause = 200;

struct LogReading {
    LogState state;
    char* block;        // the heap block read into, or null
    const char* bytes;  // what the page shows of it
    uint32_t length;
    platform::ClockRecord readAt;
    bool outOfMemory;
};

// Opens the log for reading alone, letting others read and write it, reads
// it in one go and closes it at once. An empty path is missing unopened.
LogReading ReadLog(const WidePath& log);
void ReleaseLog(LogReading& reading);

enum class PageOutcome { Written, NotWritten, NoMemory };

// Writes the page with each log's blocks where the marker is, under a new
// name beside "Historial de Arranques (startlog).html" in the temporary
// folder, then moves it over that name. The logs are read one by one as
// their blocks are written, so that only one is ever held in memory. When it
// could not be written nothing is left behind; `folder` then names where it
// tried.
PageOutcome WriteHistoryPage(const PageTemplate& page, const LogList& logs, WidePath& folder,
                             WidePath& pagePath);

// Shows `text` in a message box, with `path` (when given) where the text
// holds the mark kPathMark.
constexpr platform::WideChar kPathMark = u'\1';
void ShowMessage(const platform::WideChar* text, const WidePath* path);
