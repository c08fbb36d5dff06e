// The platform layer over the real Win32 API: the calls only startlog.exe
// makes, linked into it alone, so that the other programs do not import them.
#include <stddef.h>
#include <windows.h>

#include "platform/platform.h"

namespace {

template <typename Ours, typename Theirs>
constexpr bool SameSize = sizeof(Ours) == sizeof(Theirs);

static_assert(SameSize<platform::VersionInfo, OSVERSIONINFOA>);
static_assert(offsetof(platform::VersionInfo, dwPlatformId) ==
              offsetof(OSVERSIONINFOA, dwPlatformId));
static_assert(SameSize<platform::StartupInfo, STARTUPINFOA>);
static_assert(offsetof(platform::StartupInfo, dwFlags) == offsetof(STARTUPINFOA, dwFlags));
static_assert(offsetof(platform::StartupInfo, wShowWindow) == offsetof(STARTUPINFOA, wShowWindow));
#if defined(_WIN64)
static_assert(sizeof(STARTUPINFOA) == 104);
#else
static_assert(sizeof(STARTUPINFOA) == 68);
#endif

const WCHAR* Wide(const platform::WideChar* text) { return reinterpret_cast<const WCHAR*>(text); }

}  // namespace

namespace platform {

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

Bool IsDBCSLeadByte(uint8_t byte) { return ::IsDBCSLeadByte(byte); }
int MultiByteToWideChar(unsigned codePage, Dword flags, const char* bytes, int byteCount,
                        WideChar* wide, int wideCount) {
    return ::MultiByteToWideChar(codePage, flags, bytes, byteCount, reinterpret_cast<WCHAR*>(wide),
                                 wideCount);
}

}  // namespace platform
