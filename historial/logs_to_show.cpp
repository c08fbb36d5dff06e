#include "historial/logs_to_show.h"

#include "facts/facts.h"
#include "historial/arguments.h"
#include "historial/folder_search.h"
#include "historial/long_path.h"
#include "historial/wide_path.h"
#include "platform/command_line.h"
#include "platform/shell_platform.h"

namespace {

// Opens only what lies on a disk, for attributes alone, a folder too; a
// pipe's server may identify the caller but never act as them.
constexpr platform::Dword kQueryOpenFlags = platform::kFileFlagBackupSemantics |
                                            platform::kSecuritySqosPresent |
                                            platform::kSecurityIdentification;

// A folder on a disk, asked through a handle: a name that leads to a pipe
// or a device is never taken for one, and its server never acts as us.
bool IsFolder(const WidePath& path) {
    OpenablePath room;
    platform::Handle file = platform::CreateFileW(
        ToOpenLiterally(path, room), platform::kFileReadAttributes,
        platform::kFileShareRead | platform::kFileShareWrite | platform::kFileShareDelete, nullptr,
        platform::kOpenExisting, kQueryOpenFlags, nullptr);
    if (file == platform::InvalidHandleValue()) return false;
    platform::FileInformation information{};
    bool folder = platform::GetFileType(file) == platform::kFileTypeDisk &&
                  platform::GetFileInformationByHandle(file, &information) &&
                  (information.dwFileAttributes & platform::kFileAttributeDirectory) != 0;
    platform::CloseHandle(file);
    return folder;
}

void EndWithBackslash(WidePath& path) {
    if (path.length == 0 || path.units[path.length - 1] != u'\\') AppendText(path, u"\\");
}

// A folder that holds no log anywhere is shown as today: the log it would
// hold, which reading then finds missing (or refused, for a folder by that
// name). One that could not be searched, whole or in part, is named as such
// instead.
void ListFolder(WidePath& folder, LogList& list) {
    EndWithBackslash(folder);
    if (folder.cut) {
        ++list.leftOut.unsearched;
        return;
    }
    // A folder partly searched may hold its logs where it could not look.
    const uint32_t unsearchedBefore = list.unsearchedCount + list.leftOut.unsearched;
    bool searched = false;
    if (ListLogsUnder(folder, list, searched) > 0 || !searched ||
        list.unsearchedCount + list.leftOut.unsearched != unsearchedBefore)
        return;
    AppendText(folder, facts::kLogFileNameWide);
    ListLog(list, folder.units, folder.length, folder.cut ? facts::kLogFileNameWide : u"",
            folder.cut ? Listed::TooLong : Listed::Carried);
}

void ListBesideProgram(WidePath& log, LogList& list) {
    platform::Dword length = platform::GetModuleFileNameW(nullptr, log.units, facts::kPathUnits);
    // A path that filled the buffer may have been cut: its folder is unknown,
    // and the page says that no log was found.
    if (length == 0 || length >= facts::kPathUnits) length = 0;
    log.length = length;
    while (log.length > 0 && log.units[log.length - 1] != u'\\') --log.length;
    log.units[log.length] = 0;
    if (log.length > 0) AppendText(log, facts::kLogFileNameWide);
    if (log.cut) ClearPath(log);
    ListLog(list, log.units, log.length, u"", Listed::Carried);
}

}  // namespace

void ListLogs(const platform::WideChar* commandLine, LogList& list) {
    WidePath path;
    bool anyArgument = false;
    const platform::WideChar* at = ProgramNameEnd(commandLine);
    for (Argument argument; NextArgument(at, argument);) {
        // "" names nothing.
        if (argument.length == 0) continue;
        anyArgument = true;
        ClearPath(path);
        AppendUnits(path, argument.units, argument.length);
        // Made whole before any name found under it is added, which is then
        // taken as it is.
        MakeWhole(path);
        // A path cut short would name some other file: it is named as given.
        if (path.cut) {
            ListLog(list, argument.units, argument.length, u"", Listed::TooLong);
        } else if (IsFolder(path)) {
            ListFolder(path, list);
        } else {
            ListLog(list, path.units, path.length, u"", Listed::Carried);
        }
        EndArgument(list);
    }
    if (!anyArgument) {
        ClearPath(path);
        ListBesideProgram(path, list);
        EndArgument(list);
    }
}
