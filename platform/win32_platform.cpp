// The platform layer over the real Win32 API: the calls all three programs
// make. Those only startlog.exe makes are in win32_startlog_platform.cpp, and
// the file pointer's move in win32_file_pointer.cpp, each linked only into the
// programs that call them: the linker keeps a program's imports of every
// object it is given, called or not.
#include <stddef.h>
#include <windows.h>

#include "platform/platform.h"

namespace {

template <typename Ours, typename Theirs>
constexpr bool SameSize = sizeof(Ours) == sizeof(Theirs);

static_assert(SameSize<platform::SystemTime, SYSTEMTIME>);
static_assert(offsetof(platform::SystemTime, wSecond) == offsetof(SYSTEMTIME, wSecond));
static_assert(SameSize<platform::SecurityAttributes, SECURITY_ATTRIBUTES>);
static_assert(offsetof(platform::SecurityAttributes, bInheritHandle) ==
              offsetof(SECURITY_ATTRIBUTES, bInheritHandle));
static_assert(sizeof(platform::WideChar) == sizeof(WCHAR));
#if defined(_WIN64)
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24);
#else
static_assert(sizeof(SECURITY_ATTRIBUTES) == 12);
#endif

const WCHAR* Wide(const platform::WideChar* text) { return reinterpret_cast<const WCHAR*>(text); }

}  // namespace

namespace platform {

unsigned SetErrorMode(unsigned mode) { return ::SetErrorMode(mode); }
void SetLastError(Dword code) { ::SetLastError(code); }
Dword GetLastError() { return ::GetLastError(); }

void* HeapAlloc(size_t bytes) { return ::HeapAlloc(::GetProcessHeap(), 0, bytes); }
void HeapFree(void* memory) { ::HeapFree(::GetProcessHeap(), 0, memory); }

const WideChar* GetCommandLineW() { return reinterpret_cast<const WideChar*>(::GetCommandLineW()); }

void ExitProcess(unsigned exitCode) { ::ExitProcess(exitCode); }

void GetLocalTime(SystemTime* clock) { ::GetLocalTime(reinterpret_cast<SYSTEMTIME*>(clock)); }

Handle CreateFileW(const WideChar* fileName, Dword desiredAccess, Dword shareMode,
                   SecurityAttributes* securityAttributes, Dword creationDisposition,
                   Dword flagsAndAttributes, Handle templateFile) {
    return ::CreateFileW(Wide(fileName), desiredAccess, shareMode,
                         reinterpret_cast<SECURITY_ATTRIBUTES*>(securityAttributes),
                         creationDisposition, flagsAndAttributes, templateFile);
}
Dword GetFileType(Handle file) { return ::GetFileType(file); }
Bool WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten,
               void* overlapped) {
    return ::WriteFile(file, buffer, bytesToWrite, reinterpret_cast<DWORD*>(bytesWritten),
                       static_cast<OVERLAPPED*>(overlapped));
}
Bool CloseHandle(Handle object) { return ::CloseHandle(object); }

}  // namespace platform
