// Test helper: asks Windows itself whether a file's Authenticode signature
// holds, as a second verifier beside osslsigncode. WinVerifyTrust with the
// generic verify action and no user interface; no revocation check, since the
// tests' throwaway CA publishes no lists. Prints the answer as 0x%08lx (0 for
// a signature that holds, TRUST_E_BAD_DIGEST for a changed file,
// TRUST_E_NOSIGNATURE for none) and exits 0 once Windows has answered.
#include <windows.h>

// After windows.h, which they need.
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>

using VerifyTrust = LONG(WINAPI*)(HWND, GUID*, LPVOID);

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: verify_trust FILE\n");
        return 2;
    }
    // Loaded by name, so that the helpers share one build rule.
    HMODULE wintrust = LoadLibraryW(L"wintrust.dll");
    auto verify = wintrust ? reinterpret_cast<VerifyTrust>(reinterpret_cast<void*>(
                                 GetProcAddress(wintrust, "WinVerifyTrust")))
                           : nullptr;
    if (!verify) {
        std::fprintf(stderr, "verify_trust: no WinVerifyTrust: error %lu\n", GetLastError());
        return 1;
    }
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = argv[1];
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG answer = verify(nullptr, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    verify(nullptr, &action, &data);
    std::printf("0x%08lx\n", static_cast<unsigned long>(answer));
    return 0;
}
