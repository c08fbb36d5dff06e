#include "historial/historial.h"
#include "historial/historial_parts.h"
#include "historial/messages.h"
#include "platform/shell_platform.h"

// The paths the job works with; on the stack, as this toolchain would give
// zeroed globals room in the file itself.
struct Paths {
    WidePath folder;
    WidePath page;
};

namespace {

int32_t ShowListedLogs(const PageTemplate& page, LogList& logs) {
    Paths paths;
    PageOutcome outcome = WriteHistoryPage(page, logs, paths.folder, paths.page);
    if (outcome == PageOutcome::NoMemory) {
        ShowMessage(kNoMemoryText, nullptr);
        return kNoMemoryForLog;
    }
    if (outcome == PageOutcome::NotWritten) {
        ShowMessage(kPageNotWrittenText, &paths.folder);
        return kPageNotWritten;
    }
    intptr_t opened = platform::ShellExecuteW(nullptr, u"open", paths.page.units, nullptr, nullptr,
                                              platform::kSwShowNormal);
    if (opened <= 32) {
        ShowMessage(kPageNotOpenedText, &paths.page);
        return kPageNotOpened;
    }
    return kPageShown;
}

}  // namespace

int32_t ShowHistory(const PageTemplate& page, const platform::WideChar* commandLine) {
    LogList logs;
    // A hundred paths are too many for the stack; they take the heap, as a
    // log's bytes do.
    logs.paths = static_cast<WidePath*>(platform::HeapAlloc(kMostLogs * sizeof(WidePath)));
    if (!logs.paths) {
        ShowMessage(kNoMemoryText, nullptr);
        return kNoMemoryForLog;
    }
    ListLogs(commandLine, logs);
    int32_t exitCode = ShowListedLogs(page, logs);
    platform::HeapFree(logs.paths);
    return exitCode;
}
