/*
 * Runs the whole process: refuses any platform outside the NT family, works out the show state and
 * argument tail, and sets up the thread's state. It then clears ProgramDirectory, calls
 * RecordStartup once and exits with its result.
 */
#include "startlog/process_frame.h"

#include "platform/command_line.h"
#include "startlog/startup_record.h"
#include "startlog/statement_error.h"

const platform::WideChar* CommandLineTail(const platform::WideChar* commandLine) {
    const platform::WideChar* at = ProgramNameEnd(commandLine);
    while (*at == u' ') ++at;
    return at;
}

int32_t ShowState(const platform::StartupInfo& startup) {
    if (startup.dwFlags & platform::kStartfUseShowWindow) return startup.wShowWindow;
    return platform::kSwShowDefault;
}

void RunProcess() {
    platform::VersionInfo version{};
    version.dwOSVersionInfoSize = sizeof(version);
    platform::GetVersionExA(&version);
    // The structure starts zeroed, so a failed query leaves the platform id at 0 and is refused
    // like Win32s.
    if (version.dwPlatformId != platform::kPlatformWin32Nt) {
        platform::MessageBoxA(nullptr, "Win98 No Support", nullptr,
                              platform::kMbOkTaskModalSetForeground);
        platform::ExitProcess(255);
    }

    platform::StartupInfo startup{};
    startup.cb = sizeof(startup);
    // Kept clear so that, if nothing is filled in, ShowState falls back to the default.
    startup.dwFlags = 0;
    platform::GetStartupInfoA(&startup);
    int32_t showState = ShowState(startup);
    const platform::WideChar* tail = CommandLineTail(platform::GetCommandLineW());
    platform::ModuleHandle instance = platform::GetModuleHandleW(nullptr);
    // A failed set-up ends the process with 255 before any message or log access.
    if (!SetUpThreadState()) platform::ExitProcess(255);

    ZeroBytes(ProgramDirectory, kProgramDirectorySize);
    int32_t result = RecordStartup(instance, 0, tail, showState);

    ReleaseThreadState();
    platform::ExitProcess(static_cast<unsigned>(result));
}
