// Test helper: opens a file with no sharing, as another program might, and
// holds it until a second file appears. Writes "held" to its stdout once the
// file is open, so the test knows when to start the program under test.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold_file FILE RELEASE-WHEN-THIS-EXISTS\n");
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (int waited = 0; GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; ++waited) {
        // An hour at most, a backstop for a test that died: a slow machine may
        // take minutes to start the program under test while this holds.
        if (waited > 36000) break;
        Sleep(100);
    }
    CloseHandle(file);
    return 0;
}
