// The least a program that shows a page can cost: built like the floor, it
// writes a small page and opens it just as historial.exe does, and does
// nothing else. SHELL32 and OLE32 are loaded from System32 when needed, COM
// is set up for the shell, ShellExecuteExW returns once the shell is done,
// and COM is let go. What historial.exe costs beyond it is its own.
//
// The page is the one named on its command line, opened as it is; with none,
// it writes kSmallPage into the temporary folder under kFixedPage, replacing
// the one written before, and opens that.
#include <windows.h>
// After windows.h, which they need; only their declarations are used.
#include <objbase.h>
#include <shellapi.h>

namespace {

constexpr wchar_t kFixedPage[] = L"startlog bench shell floor.html";
constexpr char kSmallPage[] = "<!DOCTYPE html><title>shell floor</title>\n";
constexpr DWORD kPageUnits = MAX_PATH + sizeof kFixedPage / sizeof *kFixedPage;

FARPROC SystemCall(const wchar_t* dll, const char* name) {
    HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? GetProcAddress(module, name) : nullptr;
}

// Through the one function type that converts to any other unwarned.
template <typename Function>
Function As(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// The first argument, its quotes dropped; empty when there is none.
const wchar_t* GivenPage(wchar_t* line) {
    if (*line == L'"') {
        for (++line; *line != 0 && *line != L'"'; ++line) {
        }
        if (*line == L'"') ++line;
    } else {
        while (*line != 0 && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    if (*line != L'"') return line;
    wchar_t* page = ++line;
    while (*line != 0 && *line != L'"') ++line;
    *line = 0;
    return page;
}

bool FixedPage(wchar_t* page) {
    DWORD length = GetTempPathW(MAX_PATH, page);
    if (length == 0 || length >= MAX_PATH) return false;
    for (DWORD i = 0; i < sizeof kFixedPage / sizeof *kFixedPage; ++i)
        page[length + i] = kFixedPage[i];
    return true;
}

bool WriteSmallPage(const wchar_t* page) {
    HANDLE file = CreateFileW(page, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL wrote = WriteFile(file, kSmallPage, sizeof kSmallPage - 1, &written, nullptr);
    return CloseHandle(file) && wrote && written == sizeof kSmallPage - 1;
}

}  // namespace

extern "C" void StartProcess() {
    wchar_t fixed[kPageUnits];
    const wchar_t* page = GivenPage(GetCommandLineW());
    if (*page == 0) {
        if (!FixedPage(fixed) || !WriteSmallPage(fixed)) ExitProcess(2);
        page = fixed;
    }
    auto initialize =
        As<HRESULT(WINAPI*)(void*, DWORD)>(SystemCall(L"ole32.dll", "CoInitializeEx"));
    auto uninitialize = As<void(WINAPI*)()>(SystemCall(L"ole32.dll", "CoUninitialize"));
    auto execute =
        As<BOOL(WINAPI*)(SHELLEXECUTEINFOW*)>(SystemCall(L"shell32.dll", "ShellExecuteExW"));
    if (!initialize || !uninitialize || !execute) ExitProcess(3);
    HRESULT com = initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW record{};
    record.cbSize = sizeof record;
    record.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    record.lpVerb = L"open";
    record.lpFile = page;
    record.nShow = SW_SHOWNORMAL;
    BOOL opened = execute(&record);
    if (SUCCEEDED(com)) uninitialize();
    ExitProcess(opened ? 0 : 1);
}
