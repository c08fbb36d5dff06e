// The thin layer between the program and Windows. Everything the program asks
// of the system passes through these declarations, in the program's own types.
// platform/win32_*.cpp implement them over the real API for the shipped
// programs, each program linking only the files of the calls it makes; the
// unit tests link an in-memory implementation of them all instead.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

using Dword = uint32_t;
using Word = uint16_t;
using Bool = int32_t;
using Handle = void*;
using ModuleHandle = void*;
using WideChar = char16_t;

// Mirrors the layout of SYSTEMTIME.
struct SystemTime {
    Word wYear;
    Word wMonth;
    Word wDayOfWeek;
    Word wDay;
    Word wHour;
    Word wMinute;
    Word wSecond;
    Word wMilliseconds;
};

// Mirrors the layout of OSVERSIONINFOA.
struct VersionInfo {
    Dword dwOSVersionInfoSize;
    Dword dwMajorVersion;
    Dword dwMinorVersion;
    Dword dwBuildNumber;
    Dword dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(VersionInfo) == 148, "the version query expects 148 bytes");

// Mirrors the layout of STARTUPINFOA.
struct StartupInfo {
    Dword cb;
    char* lpReserved;
    char* lpDesktop;
    char* lpTitle;
    Dword dwX;
    Dword dwY;
    Dword dwXSize;
    Dword dwYSize;
    Dword dwXCountChars;
    Dword dwYCountChars;
    Dword dwFillAttribute;
    Dword dwFlags;
    Word wShowWindow;
    Word cbReserved2;
    uint8_t* lpReserved2;
    Handle hStdInput;
    Handle hStdOutput;
    Handle hStdError;
};

// Mirrors the layout of SECURITY_ATTRIBUTES.
struct SecurityAttributes {
    Dword nLength;
    void* lpSecurityDescriptor;
    Bool bInheritHandle;
};

// Win32 values the program uses.
constexpr Dword kErrorSuccess = 0;
constexpr Dword kErrorPathNotFound = 3;
constexpr Dword kErrorAccessDenied = 5;
constexpr Dword kErrorSharingViolation = 32;
constexpr Dword kErrorInvalidParameter = 87;
constexpr Dword kErrorDiskFull = 112;
constexpr Dword kErrorAlreadyExists = 183;

constexpr Dword kSemFailCriticalErrors = 0x0001;
constexpr Dword kSemNoOpenFileErrorBox = 0x8000;

constexpr Dword kGenericRead = 0x80000000u;
constexpr Dword kGenericWrite = 0x40000000u;
constexpr Dword kOpenAlways = 4;
constexpr Dword kFileAttributeNormal = 0x80;
constexpr Dword kFileTypeDisk = 1;
constexpr Dword kFileEnd = 2;
inline Handle InvalidHandleValue() { return reinterpret_cast<Handle>(static_cast<intptr_t>(-1)); }

constexpr unsigned kCodePageAnsi = 0;  // CP_ACP
constexpr Dword kMbPrecomposed = 0x1;  // MB_PRECOMPOSED

constexpr Dword kPlatformWin32Nt = 2;  // VER_PLATFORM_WIN32_NT
constexpr Dword kStartfUseShowWindow = 0x1;
constexpr int kSwShowDefault = 10;
// MB_OK | MB_TASKMODAL | MB_SETFOREGROUND
constexpr unsigned kMbOkTaskModalSetForeground = 0x12000;

constexpr Dword kTlsOutOfIndexes = 0xFFFFFFFFu;

// What all three programs call (platform/win32_platform.cpp).

// Error state.
unsigned SetErrorMode(unsigned mode);
void SetLastError(Dword code);
Dword GetLastError();

// Memory for the program's texts and tables: the process heap.
void* HeapAlloc(size_t bytes);
void HeapFree(void* memory);

// Process.
const WideChar* GetCommandLineW();
[[noreturn]] void ExitProcess(unsigned exitCode);

// Clock.
void GetLocalTime(SystemTime* clock);

// Files.
Handle CreateFileW(const WideChar* fileName, Dword desiredAccess, Dword shareMode,
                   SecurityAttributes* securityAttributes, Dword creationDisposition,
                   Dword flagsAndAttributes, Handle templateFile);
Dword GetFileType(Handle file);
Bool WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten,
               void* overlapped);
Bool CloseHandle(Handle object);

// The file pointer moved, by the programs that append: startlog.exe and
// copiar-registro.exe (platform/win32_file_pointer.cpp).
Dword SetFilePointer(Handle file, int32_t distanceToMove, int32_t* distanceToMoveHigh,
                     Dword moveMethod);

// What startlog.exe alone calls (platform/win32_startlog_platform.cpp, linked
// into it alone, so that historial.exe and copiar-registro.exe import none of
// it).

// Per-thread storage.
Dword TlsAlloc();
Bool TlsSetValue(Dword index, void* value);
void* TlsGetValue(Dword index);
Bool TlsFree(Dword index);

// Module, version and start-up.
ModuleHandle GetModuleHandleA(const char* moduleName);
ModuleHandle GetModuleHandleW(const WideChar* moduleName);
Dword GetModuleFileNameA(ModuleHandle module, char* fileName, Dword size);
Bool GetVersionExA(VersionInfo* version);
void GetStartupInfoA(StartupInfo* startup);
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style);

// Texts in the ANSI code page.
Bool IsDBCSLeadByte(uint8_t byte);
int MultiByteToWideChar(unsigned codePage, Dword flags, const char* bytes, int byteCount,
                        WideChar* wide, int wideCount);

}  // namespace platform
