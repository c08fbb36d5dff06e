#include "historial/historial.h"
#include "historial/historial_parts.h"
#include "historial/messages.h"
#include "platform/shell_platform.h"

// The paths the job works with; on the stack, as this toolchain would give
// zeroed globals room in the file itself.
struct Paths {
    WidePath log;
    WidePath folder;
    WidePath page;
};

int32_t ShowHistory(const PageTemplate& page, const platform::WideChar* commandLine) {
    Paths paths;
    bool named = FindLogPath(commandLine, paths.log);
    LogReading reading = ReadLog(paths.log, named);
    if (reading.outOfMemory) {
        ShowMessage(kNoMemoryText, nullptr);
        return kNoMemoryForLog;
    }
    bool written = WriteHistoryPage(page, reading, paths.log, paths.folder, paths.page);
    ReleaseLog(reading);
    if (!written) {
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
