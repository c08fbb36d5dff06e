// Test helper: prints the computer's name as Windows gives it to a program,
// the name of the machine's folder that copiar-registro.exe writes into.
#include <windows.h>

#include <cstdio>

int wmain() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) {
        std::fprintf(stderr, "computer_name: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("%ls\n", name);
    return 0;
}
