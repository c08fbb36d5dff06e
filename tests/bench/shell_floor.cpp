// The least a program that has Windows open a page can cost: built like the
// floor, it only asks ShellExecuteW to open the page historial.exe last wrote
// to the temporary folder. What historial.exe costs beyond it is its own.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

extern "C" void StartProcess() {
    static const wchar_t kName[] = L"Historial de Arranques (startlog).html";
    wchar_t page[MAX_PATH + sizeof kName / sizeof *kName];
    DWORD length = GetTempPathW(MAX_PATH, page);
    if (length == 0 || length >= MAX_PATH) ExitProcess(1);
    for (DWORD i = 0; i < sizeof kName / sizeof *kName; ++i) page[length + i] = kName[i];
    INT_PTR opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", page, nullptr, nullptr, SW_SHOWNORMAL));
    ExitProcess(opened > 32 ? 0 : 1);
}
