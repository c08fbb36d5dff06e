#include "historial/show_history.h"

#include "facts/facts.h"
#include "historial/log_list.h"
#include "historial/logs_to_show.h"
#include "historial/messages.h"
#include "historial/page_file.h"
#include "historial/temp_pages.h"
#include "historial/wide_path.h"
#include "platform/shell_platform.h"

// The paths the job works with; on the stack, as this toolchain would give
// zeroed globals room in the file itself.
struct Paths {
    WidePath folder;
    WidePath page;
    WidePath shown;  // the page by the name Windows knows it
};

namespace {

// Has the browser open the page. The shell may hand the page over through
// COM or DDE, so COM is set up first, and the call returns only once the
// shell is done: the process ends right after.
bool OpenPage(const WidePath& page) {
    int32_t com = platform::CoInitializeEx(nullptr, platform::kCoInitShell);
    platform::ShellExecuteRecord record{};
    record.cbSize = sizeof record;
    record.fMask = platform::kSeeMaskNoAsync | platform::kSeeMaskFlagNoUi;
    record.lpVerb = u"open";
    record.lpFile = page.units;
    record.nShow = platform::kSwShowNormal;
    bool opened = platform::ShellExecuteExW(&record) != 0;
    // S_OK and S_FALSE both want their CoUninitialize; a failure none.
    if (com >= 0) platform::CoUninitialize();
    return opened;
}

int32_t ShowListedLogs(const PageTemplate& page, LogList& logs) {
    Paths paths;
    platform::Handle held = platform::InvalidHandleValue();
    PageOutcome outcome = WriteHistoryPage(page, logs, paths.folder, paths.page, held);
    if (outcome == PageOutcome::NoMemory) {
        ShowMessage(kNoMemoryText, nullptr);
        return kNoMemoryForLog;
    }
    if (outcome == PageOutcome::NotWritten) {
        ShowMessage(kPageNotWrittenText, &paths.folder);
        return kPageNotWritten;
    }
    // The browser is given the name of the page this run still holds, and
    // the page is let go only once Windows has handed that name over.
    bool named = NameOpenPage(held, paths.page, paths.shown);
    bool opened = named && OpenPage(paths.shown);
    platform::CloseHandle(held);
    if (!opened) {
        ShowMessage(kPageNotOpenedText, named ? &paths.shown : &paths.page);
        return kPageNotOpened;
    }
    return kPageShown;
}

}  // namespace

int32_t ShowHistory(const PageTemplate& page, const platform::WideChar* commandLine) {
    LogList logs;
    // The logs' paths take the heap, as a log's bytes do: they grow with
    // the logs found, within the page's room.
    int32_t exitCode = kNoMemoryForLog;
    if (StartList(logs, facts::kMostPageLogBytes)) ListLogs(commandLine, logs);
    if (logs.unsearched && !logs.outOfMemory) {
        exitCode = ShowListedLogs(page, logs);
    } else {
        ShowMessage(kNoMemoryText, nullptr);
    }
    ReleaseList(logs);
    return exitCode;
}
