// Test helper: does what a sign-in does with the per-user Run key. Each value's
// text is started as a command line with CreateProcessW, as Windows starts
// it; the helper waits for each and prints "NAME: COMMAND -> exit N". It waits
// as long as a command takes: whoever runs the helper watches it for a hang.
// Exits with 0 when every command could be started, 1 otherwise.
#include <windows.h>

#include <cstdio>

int wmain() {
    HKEY run;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_READ, &run) != ERROR_SUCCESS) {
        std::printf("no Run key\n");
        return 0;
    }
    int failed = 0;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        wchar_t command[2048];
        DWORD name_length = 256;
        DWORD command_bytes = sizeof command - sizeof(wchar_t);
        DWORD type;
        LONG status = RegEnumValueW(run, index, name, &name_length, nullptr, &type,
                                    reinterpret_cast<BYTE*>(command), &command_bytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
        command[command_bytes / sizeof(wchar_t)] = L'\0';
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            std::printf("%ls: %ls -> not started, error %lu\n", name, command, GetLastError());
            failed = 1;
            continue;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        std::printf("%ls: %ls -> exit %lu\n", name, command, code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    RegCloseKey(run);
    return failed;
}
