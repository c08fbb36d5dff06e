// The calls only historial.exe makes: reading a file whole, searching a
// folder for logs, the temporary folder, the move that replaces the page, the shell that opens it
// and a message box. platform/win32_shell_platform.cpp implements them over the real API and only
// historial.exe links it, so that startlog.exe imports nothing more than it always has; the unit
// tests link the in-memory Windows.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace platform {

constexpr Dword kErrorFileNotFound = 2;
constexpr Dword kErrorNoMoreFiles = 18;
constexpr Dword kErrorFileExists = 80;

constexpr Dword kFileShareRead = 0x1;
constexpr Dword kFileShareWrite = 0x2;
constexpr Dword kCreateNew = 1;
constexpr Dword kOpenExisting = 3;
constexpr Dword kFileBegin = 0;
constexpr Dword kFileAttributeDirectory = 0x10;
// A junction or link: followed, it may lead back above itself.
constexpr Dword kFileAttributeReparsePoint = 0x400;
constexpr Dword kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr Dword kMoveFileReplaceExisting = 0x1;

constexpr int kSwShowNormal = 1;
// MB_OK | MB_ICONERROR | MB_SETFOREGROUND
constexpr unsigned kMbOkErrorSetForeground = 0x10010;

// Mirrors the layout of FILETIME.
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

Dword GetModuleFileNameW(ModuleHandle module, WideChar* fileName, Dword size);
Dword GetFileAttributesW(const WideChar* fileName);
Bool GetFileSizeEx(Handle file, int64_t* size);
Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead, void* overlapped);
// A folder's entries, "." and ".." among them, in no order to count on.
Handle FindFirstFileW(const WideChar* pattern, FoundEntry* found);
Bool FindNextFileW(Handle search, FoundEntry* found);
Bool FindClose(Handle search);
Bool DeleteFileW(const WideChar* fileName);
Bool MoveFileExW(const WideChar* existingName, const WideChar* newName, Dword flags);
Dword GetTempPathW(Dword size, WideChar* path);
Dword GetCurrentProcessId();
void Sleep(Dword milliseconds);

// ShellExecuteW's result: above 32 when the shell took the file.
intptr_t ShellExecuteW(void* owner, const WideChar* operation, const WideChar* file,
                       const WideChar* parameters, const WideChar* directory, int show);
int MessageBoxW(void* owner, const WideChar* text, const WideChar* caption, unsigned style);

}  // namespace platform
