// The pieces historial.exe's job is made of: paths in UTF-16, the log's
// reading, the page's writing and the messages.
#pragma once

#include <stdint.h>

#include "historial/historial.h"
#include "platform/platform.h"
#include "platform/shell_platform.h"

using facts::kLogWindowBytes;
using facts::kMostLogs;
using facts::kMostPageLogBytes;
using facts::kMostUnsearched;
using facts::kPathUnits;
using facts::LogState;

// From this length on, a path is handed to Windows in its \\?\ form: the
// plain form stops at 259 units.
constexpr uint32_t kLongPathUnits = 260;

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

// Room for a path and the \\?\UNC\ put before it.
struct OpenablePath {
    platform::WideChar units[kPathUnits + 8];
};
// `path` as Windows' calls take it: as it is when short; when long, made
// whole and put in its \\?\ form (in `room`), local or UNC.
const platform::WideChar* ToOpen(const WidePath& path, OpenablePath& room);

// Opens only what lies on a disk, for attributes alone, a folder too; a
// pipe's server may identify the caller but never act as them.
constexpr platform::Dword kQueryOpenFlags = platform::kFileFlagBackupSemantics |
                                            platform::kSecuritySqosPresent |
                                            platform::kSecurityIdentification;

// One argument after the program's name: a file or folder dropped on the
// icon. Its units are not zero-terminated.
struct Argument {
    const platform::WideChar* units;
    uint32_t length;
};
// The argument at `at`, moving `at` behind it; false when none is left.
// Explorer quotes a path that holds a blank.
bool NextArgument(const platform::WideChar*& at, Argument& argument);

// What was found and not shown, by why.
struct LeftOut {
    uint32_t beyondMost;  // logs beyond the kMostLogs shown
    uint32_t tooLong;     // logs whose paths do not fit a WidePath
    uint32_t overSize;    // logs the page had no more room for
    uint32_t unsearched;  // folders not searched beyond the kMostUnsearched named
};

// The logs the page shows, in order, and the folders it could not search. An
// empty path names no log (the program's own path could not be had): it is
// shown as missing.
struct LogList {
    WidePath* paths;           // room for kMostLogs, in the order found
    uint8_t order[kMostLogs];  // which of `paths` comes first, second...
    uint32_t count;
    WidePath* unsearched;  // room for kMostUnsearched folders, in the order met
    platform::Dword unsearchedErrors[kMostUnsearched];
    uint32_t unsearchedCount;
    LeftOut leftOut;
};
static_assert(kMostLogs <= 256, "the order is kept in bytes");
// The paths of one list, in one heap block.
constexpr uint32_t kListedPaths = kMostLogs + kMostUnsearched;

const WidePath& ListedLog(const LogList& list, uint32_t index);
// Puts `log` behind the ones listed; the list keeps the first kMostLogs.
void ListLast(LogList& list, const WidePath& log);
// Names `folder` as one whose search failed with `error`, or counts it.
void NoteUnsearched(LogList& list, const WidePath& folder, platform::Dword error);

// Every file argument, and every log under every folder argument, in order;
// the log beside the program when there is no argument.
void ListLogs(const platform::WideChar* commandLine, LogList& list);

// Lists every "Registro de Arranques.txt" under `folder` (ending in a
// backslash), at any depth, in the ordinal order of their paths among
// themselves; gives how many were found, the ones left out included. A
// folder whose search fails, `folder` itself among them, is noted; `searched`
// says whether `folder` itself could be. `folder` is the search's scratch and
// comes back as it went in.
uint32_t ListLogsUnder(WidePath& folder, LogList& list, bool& searched);

const char* LogStateName(LogState state);

// Another program (startlog itself, appending its line) may hold the log for
// a moment; beyond a second, it is held for good.
constexpr int kOpenAttempts = 5;
constexpr platform::Dword kOpenRetryPause = 200;
// Reads begun again after a start broke the lock; a log started that often
// in a row is shown as read the last time, or as held.
constexpr int kReadRounds = 5;
// Under the lock, the log is read in pieces this size, and the lock looked
// at between them: a start waits at most for one piece.
constexpr uint32_t kLockedPieceBytes = 1u << 20;
// How long the lock's request may take to end once the log is closed.
constexpr platform::Dword kLockReleaseWait = 5000;

// Why a refused log was refused: a Win32 error, or this for a path that
// names no disk file (a device, a pipe).
constexpr platform::Dword kNotADiskFile = 0xFFFFFFFFu;

struct LogReading {
    LogState state;
    char* block;        // the heap block read into, or null
    const char* bytes;  // what the page shows of it
    uint32_t length;
    platform::SystemTime readAt;
    platform::Dword error;  // for a refused log: why
    bool outOfMemory;
};

// Opens the log for reading alone, letting others read and write it, under a
// lock that a start's open breaks where Windows grants one; reads it and
// closes it at once, and reads it again after a start that broke the lock.
// An empty path is missing unopened.
LogReading ReadLog(const WidePath& log);
void ReleaseLog(LogReading& reading);

enum class PageOutcome { Written, NotWritten, NoMemory };

// Writes the page with each log's blocks where the marker is, under a name
// of its own in the temporary folder, made new: no other run writes or opens
// it. The logs are read one by one as their blocks are written, so that only
// one is ever held in memory. When it could not be written nothing is left
// behind; `folder` then names where it tried.
PageOutcome WriteHistoryPage(const PageTemplate& page, const LogList& logs, WidePath& folder,
                             WidePath& pagePath);

// The temporary folder, ending in a backslash; false when it cannot be had.
bool FindTempFolder(WidePath& folder);
// A new page of this run's own in `folder`, opened for writing; its path in
// `pagePath`. Invalid when none could be made.
platform::Handle CreateOwnPage(const WidePath& folder, WidePath& pagePath);
// Deletes this program's pages in `folder` written over a day ago, and no
// other file.
void RemoveOldPages(const WidePath& folder);
// Pages older than this are an earlier day's: 24 hours in 100 ns units.
constexpr uint64_t kOldPageAge = 24ull * 60 * 60 * 10000000;

// Shows `text` in a message box, with `path` (when given) where the text
// holds the mark kPathMark.
constexpr platform::WideChar kPathMark = u'\1';
void ShowMessage(const platform::WideChar* text, const WidePath* path);
