// The calls only historial.exe makes: reading a file under a lock that gives
// way to a start, searching a folder for logs, the temporary folder and its
// pages, which their user alone may open, the shell that opens the page and a
// message box.
// platform/win32_shell_platform.cpp implements them over the real API and only
// historial.exe links it, so that startlog.exe imports nothing more than it
// always has; the unit tests link the in-memory Windows.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace platform {

constexpr Dword kErrorFileNotFound = 2;
constexpr Dword kErrorNoMoreFiles = 18;
constexpr Dword kErrorHandleEof = 38;
constexpr Dword kErrorFileExists = 80;
constexpr Dword kErrorFilenameExcedRange = 206;
constexpr Dword kErrorIoPending = 997;

constexpr Dword kFileShareRead = 0x1;
constexpr Dword kFileShareWrite = 0x2;
constexpr Dword kFileShareDelete = 0x4;
constexpr Dword kCreateNew = 1;
constexpr Dword kOpenExisting = 3;
constexpr Dword kFileBegin = 0;
constexpr Dword kFileReadAttributes = 0x80;
constexpr Dword kFileAttributeDirectory = 0x10;
// A junction or link: followed, it may lead back above itself.
constexpr Dword kFileAttributeReparsePoint = 0x400;
// CreateFileW's flags: reads that can wait on two things at once, a folder
// opened like a file, and a pipe's server that may learn who connects but
// never act as them.
constexpr Dword kFileFlagOverlapped = 0x40000000u;
constexpr Dword kFileFlagBackupSemantics = 0x02000000u;
constexpr Dword kSecuritySqosPresent = 0x00100000u;
constexpr Dword kSecurityIdentification = 0x00010000u;

constexpr Dword kWaitObject0 = 0;
constexpr Dword kWaitTimeout = 258;

// FSCTL_REQUEST_OPLOCK, asking for read and handle caching: another
// program's open that would clash with ours breaks the lock instead of
// failing, and waits until we let go.
constexpr Dword kFsctlRequestOplock = 0x00090240u;
constexpr Dword kOplockLevelCacheRead = 0x1;
constexpr Dword kOplockLevelCacheHandle = 0x2;
constexpr Dword kRequestOplockInputFlagRequest = 0x1;

constexpr int kSwShowNormal = 1;
// MB_OK | MB_ICONERROR | MB_SETFOREGROUND
constexpr unsigned kMbOkErrorSetForeground = 0x10010;
// SEE_MASK_NOASYNC: the shell's work is done when the call returns, as the
// process ends right after; SEE_MASK_FLAG_NO_UI: our own message says what
// went wrong.
constexpr Dword kSeeMaskNoAsync = 0x100;
constexpr Dword kSeeMaskFlagNoUi = 0x400;
// COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE, as the shell asks.
constexpr Dword kCoInitShell = 0x2 | 0x4;

// Mirrors the layout of FILETIME: 100 ns units since 1601, in UTC.
struct FileClock {
    Dword dwLowDateTime;
    Dword dwHighDateTime;
};

// Mirrors the layout of WIN32_FIND_DATAW: one entry of a folder.
struct FoundEntry {
    Dword dwFileAttributes;
    FileClock ftCreationTime;
    FileClock ftLastAccessTime;
    FileClock ftLastWriteTime;
    Dword nFileSizeHigh;
    Dword nFileSizeLow;
    Dword dwReserved0;
    Dword dwReserved1;
    WideChar cFileName[260];
    WideChar cAlternateFileName[14];
};
static_assert(sizeof(FoundEntry) == 592, "a folder's search expects 592 bytes an entry");

// Mirrors the layout of BY_HANDLE_FILE_INFORMATION.
struct FileInformation {
    Dword dwFileAttributes;
    FileClock ftCreationTime;
    FileClock ftLastAccessTime;
    FileClock ftLastWriteTime;
    Dword dwVolumeSerialNumber;
    Dword nFileSizeHigh;
    Dword nFileSizeLow;
    Dword nNumberOfLinks;
    Dword nFileIndexHigh;
    Dword nFileIndexLow;
};
static_assert(sizeof(FileInformation) == 52, "a file's information takes 52 bytes");

// Mirrors the layout of OVERLAPPED.
struct Overlapped {
    uintptr_t Internal;
    uintptr_t InternalHigh;
    Dword Offset;
    Dword OffsetHigh;
    Handle hEvent;
};

// Mirror the layouts of REQUEST_OPLOCK_INPUT_BUFFER and _OUTPUT_BUFFER.
struct OplockRequest {
    Word StructureVersion;
    Word StructureLength;
    Dword RequestedOplockLevel;
    Dword Flags;
};
struct OplockAnswer {
    Word StructureVersion;
    Word StructureLength;
    Dword OriginalOplockLevel;
    Dword NewOplockLevel;
    Dword Flags;
    Dword AccessMode;
    Word ShareMode;
};

// The access token's right to be read, and the class of what it tells that
// names its user.
constexpr Dword kTokenQuery = 0x0008;
constexpr Dword kTokenUserClass = 1;
// ERROR_CALL_NOT_IMPLEMENTED: what a call Windows lacks answers here.
constexpr Dword kErrorCallNotImplemented = 120;

// Mirrors the layout of TOKEN_USER; the SID it points to follows it.
struct TokenUser {
    void* Sid;
    Dword Attributes;
};

// A self-relative security descriptor, as a file is given it at creation:
// mirrors SECURITY_DESCRIPTOR_RELATIVE, with the offsets of its parts from
// its start (0 for a part it leaves to the default), then ACL, then an
// ACCESS_ALLOWED_ACE without the SID that follows it.
struct RelativeSecurityDescriptor {
    uint8_t Revision;
    uint8_t Sbz1;
    Word Control;
    Dword Owner;
    Dword Group;
    Dword Sacl;
    Dword Dacl;
};
struct AccessList {
    uint8_t AclRevision;
    uint8_t Sbz1;
    Word AclSize;
    Word AceCount;
    Word Sbz2;
};
struct AllowedAccessEntry {
    uint8_t AceType;
    uint8_t AceFlags;
    Word AceSize;
    Dword Mask;
};
constexpr uint8_t kSecurityDescriptorRevision = 1;
constexpr uint8_t kAclRevision = 2;
constexpr uint8_t kAccessAllowedAceType = 0;
// SE_DACL_PRESENT, SE_DACL_PROTECTED (nothing inherited from the folder) and
// SE_SELF_RELATIVE.
constexpr Word kSeDaclPresent = 0x0004;
constexpr Word kSeDaclProtected = 0x1000;
constexpr Word kSeSelfRelative = 0x8000;
constexpr Dword kFileAllAccess = 0x001F01FFu;
// SECURITY_MAX_SID_SIZE: a revision, a count, an authority of 6 bytes and at
// most 15 parts of 4.
constexpr uint32_t kSidRevision = 1;
constexpr uint32_t kMostSidParts = 15;
constexpr uint32_t kMostSidBytes = 8 + 4 * kMostSidParts;

// Mirrors the layout of SHELLEXECUTEINFOW.
struct ShellExecuteRecord {
    Dword cbSize;
    Dword fMask;
    void* hwnd;
    const WideChar* lpVerb;
    const WideChar* lpFile;
    const WideChar* lpParameters;
    const WideChar* lpDirectory;
    int nShow;
    void* hInstApp;
    void* lpIDList;
    const WideChar* lpClass;
    void* hkeyClass;
    Dword dwHotKey;
    Handle hIconOrMonitor;
    Handle hProcess;
};

// Loading of other DLLs limited to System32, before anything else runs: a
// DLL that lies beside the program or in the current folder is never
// loaded.
void RestrictDllLoadingToSystem32();
// The stack guard's value, from what differs between runs.
void SeedStackGuard();

Dword GetModuleFileNameW(ModuleHandle module, WideChar* fileName, Dword size);
Dword GetFullPathNameW(const WideChar* fileName, Dword size, WideChar* path, WideChar** filePart);
Bool GetFileInformationByHandle(Handle file, FileInformation* information);
Bool GetFileSizeEx(Handle file, int64_t* size);
Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead,
              Overlapped* overlapped);
Bool DeviceIoControl(Handle device, Dword code, void* in, Dword inSize, void* out, Dword outSize,
                     Dword* returned, Overlapped* overlapped);
Bool GetOverlappedResult(Handle file, Overlapped* overlapped, Dword* transferred, Bool wait);
// A manual-reset event, not signalled.
Handle CreateEventW();
Dword WaitForSingleObject(Handle object, Dword milliseconds);
// A folder's entries, "." and ".." among them, in no order to count on.
Handle FindFirstFileW(const WideChar* pattern, FoundEntry* found);
Bool FindNextFileW(Handle search, FoundEntry* found);
Bool FindClose(Handle search);
Bool DeleteFileW(const WideChar* fileName);
Dword GetTempPathW(Dword size, WideChar* path);
void GetSystemTimeAsFileTime(FileClock* now);
Dword GetCurrentProcessId();
void Sleep(Dword milliseconds);

// This process's access token, and what it tells; ADVAPI32 comes from
// System32 at run time.
Bool OpenProcessToken(Dword access, Handle* token);
Bool GetTokenInformation(Handle token, Dword informationClass, void* information, Dword length,
                         Dword* returned);
// The name by which Windows knows an open file, links resolved, in its long
// form (the \\?\ one); 0 with kErrorCallNotImplemented on a Windows before Vista, which
// lacks the call.
Dword GetFinalPathNameByHandleW(Handle file, WideChar* path, Dword size);

// COM for the shell, and the shell itself; SHELL32, OLE32 and USER32 come
// from System32 at run time.
int32_t CoInitializeEx(void* reserved, Dword flags);
void CoUninitialize();
Bool ShellExecuteExW(ShellExecuteRecord* record);
int MessageBoxW(void* owner, const WideChar* text, const WideChar* caption, unsigned style);

}  // namespace platform
