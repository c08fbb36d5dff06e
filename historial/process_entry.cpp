// historial.exe's entry point. There is no C runtime to start first.
#include "historial/history_page.h"
#include "historial/show_history.h"
#include "platform/shell_platform.h"

// Not guarded: it seeds the guard, and never returns to be checked.
extern "C" __attribute__((no_stack_protector)) void StartProcess() {
    // Before any other DLL can be loaded: none from beside the program.
    platform::RestrictDllLoadingToSystem32();
    platform::SeedStackGuard();
    // A dropped path on a drive with no disk in it must not bring up the
    // system's own error box: a missing log is shown as such on the page.
    platform::SetErrorMode(platform::kSemFailCriticalErrors | platform::kSemNoOpenFileErrorBox);
    const PageTemplate page{reinterpret_cast<const char*>(kHistoryPage), kHistoryPageLength};
    platform::ExitProcess(static_cast<unsigned>(ShowHistory(page, platform::GetCommandLineW())));
}
