// historial.exe's own calls over the real Win32 API (platform/shell_platform.h).
#include <stddef.h>
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>

#include "platform/shell_platform.h"

namespace {

const WCHAR* Wide(const platform::WideChar* text) { return reinterpret_cast<const WCHAR*>(text); }

static_assert(sizeof(platform::WideChar) == sizeof(WCHAR));
static_assert(sizeof(LARGE_INTEGER) == sizeof(int64_t));
static_assert(sizeof(platform::FoundEntry) == sizeof(WIN32_FIND_DATAW));
static_assert(offsetof(platform::FoundEntry, cFileName) == offsetof(WIN32_FIND_DATAW, cFileName));
static_assert(offsetof(platform::FoundEntry, cAlternateFileName) ==
              offsetof(WIN32_FIND_DATAW, cAlternateFileName));

}  // namespace

namespace platform {

Dword GetModuleFileNameW(ModuleHandle module, WideChar* fileName, Dword size) {
    return ::GetModuleFileNameW(static_cast<HMODULE>(module), reinterpret_cast<WCHAR*>(fileName),
                                size);
}
Dword GetFileAttributesW(const WideChar* fileName) { return ::GetFileAttributesW(Wide(fileName)); }
Bool GetFileSizeEx(Handle file, int64_t* size) {
    return ::GetFileSizeEx(file, reinterpret_cast<LARGE_INTEGER*>(size));
}
Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead, void* overlapped) {
    return ::ReadFile(file, buffer, bytesToRead, reinterpret_cast<DWORD*>(bytesRead),
                      static_cast<OVERLAPPED*>(overlapped));
}
Handle FindFirstFileW(const WideChar* pattern, FoundEntry* found) {
    return ::FindFirstFileW(Wide(pattern), reinterpret_cast<WIN32_FIND_DATAW*>(found));
}
Bool FindNextFileW(Handle search, FoundEntry* found) {
    return ::FindNextFileW(search, reinterpret_cast<WIN32_FIND_DATAW*>(found));
}
Bool FindClose(Handle search) { return ::FindClose(search); }
Bool DeleteFileW(const WideChar* fileName) { return ::DeleteFileW(Wide(fileName)); }
Bool MoveFileExW(const WideChar* existingName, const WideChar* newName, Dword flags) {
    return ::MoveFileExW(Wide(existingName), Wide(newName), flags);
}
Dword GetTempPathW(Dword size, WideChar* path) {
    return ::GetTempPathW(size, reinterpret_cast<WCHAR*>(path));
}
Dword GetCurrentProcessId() { return ::GetCurrentProcessId(); }
void Sleep(Dword milliseconds) { ::Sleep(milliseconds); }

intptr_t ShellExecuteW(void* owner, const WideChar* operation, const WideChar* file,
                       const WideChar* parameters, const WideChar* directory, int show) {
    return reinterpret_cast<intptr_t>(::ShellExecuteW(static_cast<HWND>(owner), Wide(operation),
                                                      Wide(file), Wide(parameters), Wide(directory),
                                                      show));
}
int MessageBoxW(void* owner, const WideChar* text, const WideChar* caption, unsigned style) {
    return ::MessageBoxW(static_cast<HWND>(owner), Wide(text), Wide(caption), style);
}

}  // namespace platform
