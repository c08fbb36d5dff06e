// historial.exe's entry point. There is no C runtime to start first.
#include "historial/historial.h"
#include "historial/history_page.h"

extern "C" void StartProcess() {
    // A dropped path on a drive with no disk in it must not bring up the
    // system's own error box: a missing log is shown as such on the page.
    platform::SetErrorMode(platform::kSemFailCriticalErrors | platform::kSemNoOpenFileErrorBox);
    const PageTemplate page{reinterpret_cast<const char*>(kHistoryPage), kHistoryPageLength};
    platform::ExitProcess(static_cast<unsigned>(ShowHistory(page, platform::GetCommandLineW())));
}
