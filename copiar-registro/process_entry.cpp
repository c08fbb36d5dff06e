// copiar-registro.exe's entry point. There is no C runtime to start first,
// and nothing to show: it runs hidden, as SYSTEM, and says how it ended in
// its exit code alone.
#include "copiar-registro/log_copy.h"
#include "platform/shell_platform.h"

// Not guarded: it seeds the guard, and never returns to be checked.
extern "C" __attribute__((no_stack_protector)) void StartProcess() {
    // Before any other DLL can be loaded: none from beside the program.
    platform::RestrictDllLoadingToSystem32();
    platform::SeedStackGuard();
    // A share that is gone must not bring up the system's own error box.
    platform::SetErrorMode(platform::kSemFailCriticalErrors | platform::kSemNoOpenFileErrorBox);
    platform::ExitProcess(static_cast<unsigned>(CopyLog(platform::GetCommandLineW())));
}
