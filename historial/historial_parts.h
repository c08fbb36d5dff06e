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
uint32_t WideLength(const platform::WideChar* zeroTerminated);

// The first argument after the program's name: a file or folder dropped on
// the icon. Its units are not zero-terminated.
struct Argument {
    const platform::WideChar* units;
    uint32_t length;
};
Argument FirstArgument(const platform::WideChar* commandLine);

// The log to show: the file dropped on the icon, the log inside the folder
// dropped on it, or the log beside the program. False when there is none to
// name (the program's own path could not be had, or a path does not fit).
bool FindLogPath(const platform::WideChar* commandLine, WidePath& log);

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
// it in one go and closes it at once.
LogReading ReadLog(const WidePath& log, bool named);
void ReleaseLog(LogReading& reading);

// Writes the page with the log's block where the marker is, under a new name
// beside "Historial de Arranques (startlog).html" in the temporary folder,
// then moves it over that name. False, with nothing left behind, when it
// could not; `folder` then names where it tried.
bool WriteHistoryPage(const PageTemplate& page, const LogReading& reading, const WidePath& log,
                      WidePath& folder, WidePath& pagePath);

// Shows `text` in a message box, with `path` (when given) where the text
// holds the mark kPathMark.
constexpr platform::WideChar kPathMark = u'\1';
void ShowMessage(const platform::WideChar* text, const WidePath* path);
