// An in-memory Windows for the tests: a module path, a clock, a small file
// system, a heap, per-thread storage and the process exit, each of which can be
// made to fail, and a note of every call with its arguments. It knows
// nothing of the program that runs over it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/shell_platform.h"

namespace fake {

// The line a start writes at `clock` as the facts lay a record out, filled in
// here on its own, not by the program's routines.
std::string RecordLine(const platform::SystemTime& clock);

}  // namespace fake

namespace platform {

// Win32 values the program never meets by name but the tests make its calls
// fail with, or the double gives back.
constexpr Dword kErrorArenaTrashed = 7;
constexpr Dword kErrorNotEnoughMemory = 8;
constexpr Dword kErrorInvalidBlock = 9;
constexpr Dword kErrorBadEnvironment = 10;
constexpr Dword kErrorWriteProtect = 19;
constexpr Dword kErrorNotReady = 21;
constexpr Dword kErrorHandleDiskFull = 39;
constexpr Dword kErrorInsufficientBuffer = 122;
constexpr Dword kInvalidSetFilePointer = 0xFFFFFFFFu;

}  // namespace platform

namespace fake {

using platform::Dword;

struct Call {
    std::string name;
    std::vector<uint64_t> args;
    std::string text;       // a name or text the call was given, as bytes
    bool fallible = false;  // a call that faults can hit
};

enum class FileKind { Disk, Character, Pipe };

struct File {
    uint64_t hole = 0;  // leading zero bytes that are not stored
    std::string bytes;  // what follows them
    bool readOnly = false;
    bool heldByOther = false;
    FileKind kind = FileKind::Disk;
    std::u16string name;        // as it was given: the key is upper-cased
    uint64_t writtenAt = 0;     // FILETIME ticks of the last write
    bool startWaiting = false;  // a start broke a lock and waits for the file
    // The security descriptor it was made with, self-relative; empty when it
    // was made with the folder's defaults.
    std::string securityDescriptor;
    uint64_t size() const { return hole + bytes.size(); }
};

// Makes a platform call fail: the `nth` call of `name` (counted from 1 over
// the calls of that name; an empty name counts every call that can fail),
// once or from then on. A failed call has no effect, leaves `error` as the
// last error and returns the call's failure value. A short write instead
// takes half the bytes and reports success.
struct CallFault {
    std::string name;
    long nth = 1;
    Dword error = 0;
    bool persistent = false;
    bool shortWrite = false;
};

// A folder's search between FindFirstFileW and FindClose: its entries' names
// and attributes, and the next one to give.
struct Search {
    std::vector<std::pair<std::u16string, Dword>> entries;
    std::vector<uint64_t> written;  // each entry's last write, in FILETIME ticks
    size_t next = 0;
};

// Where the program lies unless a test says otherwise.
constexpr char kDefaultModulePath[] = "C:\\Tools\\startlog.exe";

struct World {
    std::string modulePath = kDefaultModulePath;
    bool unterminatedCutPath = false;  // older systems leave a cut path unterminated
    platform::SystemTime clock{2024, 3, 2, 5, 9, 7, 3, 250};
    bool doubleByteCodePage = false;  // Shift-JIS-like lead bytes
    Dword platformId = platform::kPlatformWin32Nt;
    Dword startupFlags = 0;
    platform::Word showWindow = 0;
    std::u16string commandLine = u"\"C:\\Tools\\startlog.exe\"";

    std::u16string currentDirectory = u"C:\\Work";
    std::set<std::u16string> directories{u"C:", u"C:\\Tools", u"C:\\Work", u"C:\\Temp"};
    std::map<std::u16string, File> files;  // by full path, upper-cased
    // Folders of `directories` that are junctions: listed, never entered by
    // a program that checks.
    std::set<std::u16string> reparsePoints;
    uint64_t freeBytes = UINT64_MAX;
    bool writeProtected = false;
    bool notReady = false;

    // What historial.exe asks of the shell and the process.
    std::u16string tempPath = u"C:\\Temp\\";
    Dword processId = 0x2A;
    uint64_t fileTimeNow = 0x01DA6EC0B4F5A000ull;  // FILETIME ticks, for new files too
    // Windows 7 on grants a read-and-handle lock on a disk file; older ones,
    // and Wine, answer this error instead.
    bool oplocksGranted = true;
    Dword oplockRefusal = 1;  // ERROR_INVALID_FUNCTION
    // Reads complete later, through GetOverlappedResult, as a slow disk's do.
    bool readsPend = false;
    // A start of startlog.exe arrives during the nth ReadFile (from 1), as
    // StartArrives below.
    long startAtRead = 0;
    std::u16string startLog;  // the log the start writes; when empty, the file read
    std::string startLine = RecordLine({2024, 3, 3, 6, 7, 0, 0, 0});  // 06/03/2024 07:00:00
    long startsRecorded = 0;
    long startsLost = 0;
    // The name copiar-registro.exe gives the machine's folder on a share.
    std::u16string computerName = u"AULA-07";
    // The user the process runs as, the SID its token gives (S-1-5-21-1-2-3-1001).
    std::string userSid{
        "\x01\x05\0\0\0\0\0\x05\x15\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\0\0\xe9\x03\0\0", 28};
    // Windows before Vista cannot name an open file; the names it gives
    // otherwise are the long form of the path the file was made under.
    bool finalPathsKnown = true;
    // Runs when the shell is asked to open something, before it answers.
    std::function<void()> onShellExecute;
    // Runs at each WriteFile, before it writes.
    std::function<void()> onWrite;

    std::vector<CallFault> faults;
    long failAllocationAt = 0;  // the nth allocation fails (from 1), 0 for none
    bool allocationsFailFromThen = false;

    // What happened.
    std::vector<Call> calls;
    long allocations = 0;
    std::map<void*, size_t> liveAllocations;
    size_t allocationsAtStart = 0;
    size_t liveBytes = 0;
    size_t peakLiveBytes = 0;  // since MarkStart
    std::map<uintptr_t, Search> openSearches;
    std::map<uintptr_t, std::u16string> openHandles;
    std::set<uintptr_t> folderHandles;                        // of openHandles, the folders'
    std::set<uintptr_t> tokens;                               // open access tokens
    std::map<uintptr_t, bool> events;                         // open events, and whether signalled
    std::map<uintptr_t, platform::Overlapped*> pendingLocks;  // by file handle
    std::map<uintptr_t, uint64_t> positions;
    std::map<uintptr_t, Dword> accesses;  // each open file's desired access
    unsigned errorMode = 0;
    Dword lastError = 0;
    std::optional<unsigned> exitCode;
};

World& TheWorld();

// Forgets everything and starts a new world with the defaults above.
void Reset();

// Starts the record of calls, the counts of calls and allocations, and the
// heap's balance afresh from here, keeping what the world holds.
void MarkStart();

// True when every allocation made since MarkStart has been released.
bool HeapBalanced();

// Runs `body`; gives the exit code when it ended the process, nothing when it
// returned.
std::optional<unsigned> RunUntilExit(const std::function<void()>& body);

// How a path is known in World::files: full and upper-cased.
std::u16string FileKey(const std::u16string& path);

// The content of a file (with its hole as zero bytes), or nothing.
std::optional<std::string> FileContent(const std::u16string& path);
File& PutFile(const std::u16string& path, std::string bytes);

std::u16string Utf16(const std::string& ascii);
std::string Narrow(const std::u16string& text);
// UTF-8 of a UTF-16 text whose surrogates all pair up.
std::string Utf8(const std::u16string& text);

// A start of startlog.exe at this moment, which opens `log` sharing
// nothing: a log nobody holds open gets `startLine` at once; one held
// under a lock has every lock broken, and gets it once all have closed it;
// one held open without a lock fails the open, and the line is lost.
void StartArrives(const std::u16string& log);

// Per-thread storage indexes allocated and not freed.
long LiveTlsIndexes();

// What the fake does when the code over it misuses it (a double free, a write
// into unstored zeros, an exit outside RunUntilExit): by default a message and
// an abort; a test framework installs its own failure.
extern void (*Misuse)(const std::string& what);

// Calls by name, in order.
std::vector<Call> CallsNamed(const std::string& name);
long CountCalls(const std::string& name);

// True when every switch to the discipline's error mode was followed by a
// switch back to the mode in force before it.
bool ErrorModeRestoredAfterEachCall();

}  // namespace fake
