// The platform layer over the real Win32 API.
#include <stddef.h>
#include <windows.h>

#include "platform/platform.h"

namespace {

template <typename Ours, typename Theirs>
constexpr bool SameSize = sizeof(Ours) == sizeof(Theirs);

static_assert(SameSize<platform::SystemTime, SYSTEMTIME>);
static_assert(offsetof(platform::SystemTime, wSecond) == offsetof(SYSTEMTIME, wSecond));
static_assert(SameSize<platform::VersionInfo, OSVERSIONINFOA>);
static_assert(offsetof(platform::VersionInfo, dwPlatformId) ==
              offsetof(OSVERSIONINFOA, dwPlatformId));
static_assert(SameSize<platform::StartupInfo, STARTUPINFOA>);
static_assert(offsetof(platform::StartupInfo, dwFlags) == offsetof(STARTUPINFOA, dwFlags));
static_assert(offsetof(platform::StartupInfo, wShowWindow) == offsetof(STARTUPINFOA, wShowWindow));
static_assert(SameSize<platform::SecurityAttributes, SECURITY_ATTRIBUTES>);
static_assert(offsetof(platform::SecurityAttributes, bInheritHandle) ==
              offsetof(SECURITY_ATTRIBUTES, bInheritHandle));
static_assert(sizeof(platform::WideChar) == sizeof(WCHAR));
#if defined(_WIN64)
static_assert(sizeof(STARTUPINFOA) == 104 && sizeof(SECURITY_ATTRIBUTES) == 24);
#else
static_assert(sizeof(STARTUPINFOA) == 68 && sizeof(SECURITY_ATTRIBUTES) == 12);
#endif

const WCHAR* Wide(const platform::WideChar* text) { return reinterpret_cast<const WCHAR*>(text); }

}  // namespace

namespace platform {

unsigned SetErrorMode(unsigned mode) { return ::SetErrorMode(mode); }
void SetLastError(Dword code) { ::SetLastError(code); }
Dword GetLastError() { return ::GetLastError(); }

void* HeapAlloc(size_t bytes) { return ::HeapAlloc(::GetProcessHeap(), 0, bytes); }
void HeapFree(void* block) { ::HeapFree(::GetProcessHeap(), 0, block); }

Dword TlsAlloc() { return ::TlsAlloc(); }
Bool TlsSetValue(Dword index, void* value) { return ::TlsSetValue(index, value); }
void* TlsGetValue(Dword index) { return ::TlsGetValue(index); }
Bool TlsFree(Dword index) { return ::TlsFree(index); }

ModuleHandle GetModuleHandleA(const char* moduleName) { return ::GetModuleHandleA(moduleName); }
ModuleHandle GetModuleHandleW(const WideChar* moduleName) {
    return ::GetModuleHandleW(Wide(moduleName));
}
Dword GetModuleFileNameA(ModuleHandle module, char* fileName, Dword size) {
    return ::GetModuleFileNameA(static_cast<HMODULE>(module), fileName, size);
}
Bool GetVersionExA(VersionInfo* version) {
    return ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(version));
}
void GetStartupInfoA(StartupInfo* startup) {
    ::GetStartupInfoA(reinterpret_cast<STARTUPINFOA*>(startup));
}
const WideChar* GetCommandLineW() { return reinterpret_cast<const WideChar*>(::GetCommandLineW()); }

// USER32 is loaded only here, on the refusal path: importing it would load it
// at every start and double the cost of one.
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style) {
    using MessageBoxFunction = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
    HMODULE user32 = ::LoadLibraryA("USER32.dll");
    if (!user32) return 0;
    auto show = reinterpret_cast<MessageBoxFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "MessageBoxA")));
    return show ? show(static_cast<HWND>(owner), text, caption, style) : 0;
}

void ExitProcess(unsigned exitCode) { ::ExitProcess(exitCode); }

void GetLocalTime(SystemTime* clock) { ::GetLocalTime(reinterpret_cast<SYSTEMTIME*>(clock)); }

Bool IsDBCSLeadByte(uint8_t byte) { return ::IsDBCSLeadByte(byte); }
int MultiByteToWideChar(unsigned codePage, Dword flags, const char* bytes, int byteCount,
                        WideChar* wide, int wideCount) {
    return ::MultiByteToWideChar(codePage, flags, bytes, byteCount, reinterpret_cast<WCHAR*>(wide),
                                 wideCount);
}
Handle CreateFileW(const WideChar* fileName, Dword desiredAccess, Dword shareMode,
                   SecurityAttributes* securityAttributes, Dword creationDisposition,
                   Dword flagsAndAttributes, Handle templateFile) {
    return ::CreateFileW(Wide(fileName), desiredAccess, shareMode,
                         reinterpret_cast<SECURITY_ATTRIBUTES*>(securityAttributes),
                         creationDisposition, flagsAndAttributes, templateFile);
}
Dword GetFileType(Handle file) { return ::GetFileType(file); }
Dword SetFilePointer(Handle file, int32_t distanceToMove, int32_t* distanceToMoveHigh,
                     Dword moveMethod) {
    return ::SetFilePointer(file, distanceToMove, reinterpret_cast<LONG*>(distanceToMoveHigh),
                            moveMethod);
}
Bool WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten,
               void* overlapped) {
    return ::WriteFile(file, buffer, bytesToWrite, reinterpret_cast<DWORD*>(bytesWritten),
                       static_cast<OVERLAPPED*>(overlapped));
}
Bool CloseHandle(Handle object) { return ::CloseHandle(object); }

}  // namespace platform
