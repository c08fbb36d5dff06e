// Test helper: prints the path Windows gives a program for its own file, the
// path startlog takes its folder from. Some Wines name a program started from
// a shared folder (\\server\share\...) wrongly; the tests ask this helper
// before they expect a log on a share.
#include <windows.h>

#include <cstdio>

int wmain() {
    wchar_t path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        std::fprintf(stderr, "own_path: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("%ls\n", path);
    return 0;
}
