// The browser of the bench of historial.exe, registered for .html in the
// bench's prefix: it shows that it was started, and with what, by writing its
// command line (UTF-16) to browser_stand_in.txt beside itself, and ends. Built
// like the floor, so that what it costs to start is the least a program can.
#include <windows.h>

extern "C" void StartProcess() {
    wchar_t mark[1024];
    DWORD length = GetModuleFileNameW(nullptr, mark, 1024);
    if (length < 4 || length >= 1024) ExitProcess(1);
    mark[length - 3] = L't';
    mark[length - 2] = L'x';
    mark[length - 1] = L't';
    // Written under another name and moved, so the bench never reads half of it.
    wchar_t partial[1024 + 8];
    DWORD i = 0;
    for (; i < length; ++i) partial[i] = mark[i];
    partial[i++] = L'~';
    partial[i] = 0;
    HANDLE file = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ExitProcess(1);
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    BOOL wrote = WriteFile(file, line, lstrlenW(line) * sizeof(wchar_t), &written, nullptr);
    BOOL closed = CloseHandle(file);
    ExitProcess(wrote && closed && MoveFileExW(partial, mark, MOVEFILE_REPLACE_EXISTING) ? 0 : 1);
}
