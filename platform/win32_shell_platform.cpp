// historial.exe's own calls over the real Win32 API (platform/shell_platform.h).
// It imports KERNEL32 alone: SHELL32, OLE32, USER32 and ADVAPI32 are loaded
// when first needed, from System32 and nowhere else, so that a DLL of the same
// name beside the program (a Downloads folder, say) is never loaded in their
// place.
#include <stddef.h>
#include <windows.h>
// shellapi.h and winioctl.h need what windows.h declares; only their layouts
// are used here, not their imports.
#include <shellapi.h>
#include <winioctl.h>

#include "platform/shell_platform.h"

namespace {

const WCHAR* Wide(const platform::WideChar* text) { return reinterpret_cast<const WCHAR*>(text); }

static_assert(sizeof(platform::WideChar) == sizeof(WCHAR));
static_assert(sizeof(LARGE_INTEGER) == sizeof(int64_t));
static_assert(sizeof(platform::FoundEntry) == sizeof(WIN32_FIND_DATAW));
static_assert(offsetof(platform::FoundEntry, cFileName) == offsetof(WIN32_FIND_DATAW, cFileName));
static_assert(offsetof(platform::FoundEntry, cAlternateFileName) ==
              offsetof(WIN32_FIND_DATAW, cAlternateFileName));
static_assert(sizeof(platform::FileInformation) == sizeof(BY_HANDLE_FILE_INFORMATION));
static_assert(offsetof(platform::FileInformation, nFileIndexLow) ==
              offsetof(BY_HANDLE_FILE_INFORMATION, nFileIndexLow));
static_assert(sizeof(platform::Overlapped) == sizeof(OVERLAPPED));
static_assert(offsetof(platform::Overlapped, hEvent) == offsetof(OVERLAPPED, hEvent));
static_assert(sizeof(platform::OplockRequest) == sizeof(REQUEST_OPLOCK_INPUT_BUFFER));
static_assert(sizeof(platform::OplockAnswer) == sizeof(REQUEST_OPLOCK_OUTPUT_BUFFER));
static_assert(platform::kFsctlRequestOplock == FSCTL_REQUEST_OPLOCK);
static_assert(sizeof(platform::ShellExecuteRecord) == sizeof(SHELLEXECUTEINFOW));
static_assert(offsetof(platform::ShellExecuteRecord, hInstApp) ==
              offsetof(SHELLEXECUTEINFOW, hInstApp));
static_assert(offsetof(platform::ShellExecuteRecord, hProcess) ==
              offsetof(SHELLEXECUTEINFOW, hProcess));
static_assert(sizeof(platform::TokenUser) == sizeof(TOKEN_USER));
static_assert(sizeof(platform::RelativeSecurityDescriptor) == sizeof(SECURITY_DESCRIPTOR_RELATIVE));
static_assert(offsetof(platform::RelativeSecurityDescriptor, Dacl) ==
              offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl));
static_assert(sizeof(platform::AccessList) == sizeof(ACL));
static_assert(sizeof(platform::AllowedAccessEntry) == offsetof(ACCESS_ALLOWED_ACE, SidStart));
static_assert(platform::kSeDaclProtected == SE_DACL_PROTECTED);
static_assert(platform::kFileAllAccess == FILE_ALL_ACCESS);
static_assert(platform::kMostSidBytes == SECURITY_MAX_SID_SIZE);
static_assert(platform::kErrorCallNotImplemented == ERROR_CALL_NOT_IMPLEMENTED);

// Whether LoadLibraryExW takes LOAD_LIBRARY_SEARCH_SYSTEM32: Windows 8 on,
// and 7 with its update; found at run time, as older ones lack it.
bool systemSearchOnly = false;

// A DLL by its name, from System32. Without the search flag, by its full path
// with the altered search, so that what it needs in turn is looked for beside
// it, in System32, rather than beside the program.
HMODULE LoadSystemDll(const WCHAR* name) {
    if (systemSearchOnly) return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    WCHAR path[MAX_PATH + 16];
    UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    path[length++] = L'\\';
    for (const WCHAR* at = name; *at != 0 && length < MAX_PATH + 15; ++at) path[length++] = *at;
    path[length] = 0;
    return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// One function of a DLL loaded late, looked up once.
struct LateCall {
    const WCHAR* dll;
    const char* name;
    FARPROC address;
    bool tried;
};

LateCall lateCalls[] = {
    {L"ole32.dll", "CoInitializeEx", nullptr, false},
    {L"ole32.dll", "CoUninitialize", nullptr, false},
    {L"shell32.dll", "ShellExecuteExW", nullptr, false},
    {L"user32.dll", "MessageBoxW", nullptr, false},
    {L"advapi32.dll", "OpenProcessToken", nullptr, false},
    {L"advapi32.dll", "GetTokenInformation", nullptr, false},
    // Vista on; looked up, so that the program still starts on older ones.
    {L"kernel32.dll", "GetFinalPathNameByHandleW", nullptr, false},
};
enum LateCallIndex {
    kCoInitializeEx,
    kCoUninitialize,
    kShellExecuteExW,
    kMessageBoxW,
    kOpenProcessToken,
    kGetTokenInformation,
    kGetFinalPathNameByHandleW,
};

// The function, or null when its DLL or the function itself is not there.
template <typename Function>
Function Late(LateCallIndex index) {
    LateCall& call = lateCalls[index];
    if (!call.tried) {
        call.tried = true;
        HMODULE module = LoadSystemDll(call.dll);
        call.address = module ? ::GetProcAddress(module, call.name) : nullptr;
    }
    // Through the one function type that converts to any other unwarned.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(call.address));
}

}  // namespace

namespace platform {

void RestrictDllLoadingToSystem32() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto setDirectories = reinterpret_cast<SetDirectories>(reinterpret_cast<void (*)()>(
        kernel ? ::GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr));
    systemSearchOnly = setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Where that is missing, the current folder leaves the search at least;
    // the DLLs loaded late are then named by their full paths.
    if (!systemSearchOnly) ::SetDllDirectoryW(L"");
}

Dword GetModuleFileNameW(ModuleHandle module, WideChar* fileName, Dword size) {
    return ::GetModuleFileNameW(static_cast<HMODULE>(module), reinterpret_cast<WCHAR*>(fileName),
                                size);
}
Dword GetFullPathNameW(const WideChar* fileName, Dword size, WideChar* path, WideChar** filePart) {
    return ::GetFullPathNameW(Wide(fileName), size, reinterpret_cast<WCHAR*>(path),
                              reinterpret_cast<WCHAR**>(filePart));
}
Bool GetFileInformationByHandle(Handle file, FileInformation* information) {
    return ::GetFileInformationByHandle(file,
                                        reinterpret_cast<BY_HANDLE_FILE_INFORMATION*>(information));
}
Bool GetFileSizeEx(Handle file, int64_t* size) {
    return ::GetFileSizeEx(file, reinterpret_cast<LARGE_INTEGER*>(size));
}
Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead,
              Overlapped* overlapped) {
    return ::ReadFile(file, buffer, bytesToRead, reinterpret_cast<DWORD*>(bytesRead),
                      reinterpret_cast<OVERLAPPED*>(overlapped));
}
Bool DeviceIoControl(Handle device, Dword code, void* in, Dword inSize, void* out, Dword outSize,
                     Dword* returned, Overlapped* overlapped) {
    return ::DeviceIoControl(device, code, in, inSize, out, outSize,
                             reinterpret_cast<DWORD*>(returned),
                             reinterpret_cast<OVERLAPPED*>(overlapped));
}
Bool GetOverlappedResult(Handle file, Overlapped* overlapped, Dword* transferred, Bool wait) {
    return ::GetOverlappedResult(file, reinterpret_cast<OVERLAPPED*>(overlapped),
                                 reinterpret_cast<DWORD*>(transferred), wait);
}
Handle CreateEventW() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
Dword WaitForSingleObject(Handle object, Dword milliseconds) {
    return ::WaitForSingleObject(object, milliseconds);
}
Handle FindFirstFileW(const WideChar* pattern, FoundEntry* found) {
    return ::FindFirstFileW(Wide(pattern), reinterpret_cast<WIN32_FIND_DATAW*>(found));
}
Bool FindNextFileW(Handle search, FoundEntry* found) {
    return ::FindNextFileW(search, reinterpret_cast<WIN32_FIND_DATAW*>(found));
}
Bool FindClose(Handle search) { return ::FindClose(search); }
Bool DeleteFileW(const WideChar* fileName) { return ::DeleteFileW(Wide(fileName)); }
Dword GetTempPathW(Dword size, WideChar* path) {
    return ::GetTempPathW(size, reinterpret_cast<WCHAR*>(path));
}
void GetSystemTimeAsFileTime(FileClock* now) {
    ::GetSystemTimeAsFileTime(reinterpret_cast<FILETIME*>(now));
}
Dword GetCurrentProcessId() { return ::GetCurrentProcessId(); }
void Sleep(Dword milliseconds) { ::Sleep(milliseconds); }

Bool OpenProcessToken(Dword access, Handle* token) {
    auto call = Late<BOOL(WINAPI*)(HANDLE, DWORD, HANDLE*)>(kOpenProcessToken);
    if (call) return call(::GetCurrentProcess(), access, token);
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}
Bool GetTokenInformation(Handle token, Dword informationClass, void* information, Dword length,
                         Dword* returned) {
    auto call = Late<BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, void*, DWORD, DWORD*)>(
        kGetTokenInformation);
    if (call)
        return call(token, static_cast<TOKEN_INFORMATION_CLASS>(informationClass), information,
                    length, reinterpret_cast<DWORD*>(returned));
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}
Dword GetFinalPathNameByHandleW(Handle file, WideChar* path, Dword size) {
    auto call = Late<DWORD(WINAPI*)(HANDLE, WCHAR*, DWORD, DWORD)>(kGetFinalPathNameByHandleW);
    if (call)
        return call(file, reinterpret_cast<WCHAR*>(path), size,
                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

int32_t CoInitializeEx(void* reserved, Dword flags) {
    auto call = Late<HRESULT(WINAPI*)(void*, DWORD)>(kCoInitializeEx);
    return call ? call(reserved, flags) : E_NOTIMPL;
}
void CoUninitialize() {
    auto call = Late<void(WINAPI*)()>(kCoUninitialize);
    if (call) call();
}
Bool ShellExecuteExW(ShellExecuteRecord* record) {
    auto call = Late<BOOL(WINAPI*)(SHELLEXECUTEINFOW*)>(kShellExecuteExW);
    if (call) return call(reinterpret_cast<SHELLEXECUTEINFOW*>(record));
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
}
int MessageBoxW(void* owner, const WideChar* text, const WideChar* caption, unsigned style) {
    auto call = Late<int(WINAPI*)(HWND, const WCHAR*, const WCHAR*, UINT)>(kMessageBoxW);
    return call ? call(static_cast<HWND>(owner), Wide(text), Wide(caption), style) : 0;
}

}  // namespace platform
