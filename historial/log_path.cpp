#include "historial/historial_parts.h"
#include "platform/shell_platform.h"

namespace {

constexpr platform::WideChar kLogName[] = u"Registro de Arranques.txt";

bool IsBlank(platform::WideChar unit) { return unit == u' ' || unit == u'\t'; }

// Behind the program's name, which Windows quotes when it holds a blank.
const platform::WideChar* AfterProgramName(const platform::WideChar* at) {
    if (*at == u'"') {
        ++at;
        while (*at != 0 && *at != u'"') ++at;
        if (*at == u'"') ++at;
    } else {
        while (*at != 0 && !IsBlank(*at)) ++at;
    }
    return at;
}

bool IsFolder(const WidePath& path) {
    platform::Dword attributes = platform::GetFileAttributesW(path.units);
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kFileAttributeDirectory) != 0;
}

void EndWithBackslash(WidePath& path) {
    if (path.length == 0 || path.units[path.length - 1] != u'\\') AppendText(path, u"\\");
}

// A folder that holds no log anywhere is shown as today: the log it would
// hold, which reading then finds missing (or refused, for a folder by that
// name).
void ListFolder(WidePath& folder, LogList& list) {
    EndWithBackslash(folder);
    if (!folder.cut && ListLogsUnder(folder, list) > 0) return;
    AppendText(folder, kLogName);
    if (folder.cut) {
        ++list.leftOut;
        return;
    }
    ListLast(list, folder);
}

void ListBesideProgram(WidePath& log, LogList& list) {
    platform::Dword length = platform::GetModuleFileNameW(nullptr, log.units, kPathUnits);
    // A path that filled the buffer may have been cut: its folder is unknown,
    // and the page says that no log was found.
    if (length == 0 || length >= kPathUnits) length = 0;
    log.length = length;
    while (log.length > 0 && log.units[log.length - 1] != u'\\') --log.length;
    log.units[log.length] = 0;
    if (log.length > 0) AppendText(log, kLogName);
    if (log.cut) ClearPath(log);
    ListLast(list, log);
}

}  // namespace

void ClearPath(WidePath& path) {
    path.units[0] = 0;
    path.length = 0;
    path.cut = false;
}

void AppendUnits(WidePath& path, const platform::WideChar* units, uint32_t count) {
    if (path.cut || count >= kPathUnits - path.length) {
        path.cut = true;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) path.units[path.length++] = units[i];
    path.units[path.length] = 0;
}

uint32_t WideLength(const platform::WideChar* zeroTerminated) {
    uint32_t length = 0;
    while (zeroTerminated[length] != 0) ++length;
    return length;
}

void AppendText(WidePath& path, const platform::WideChar* zeroTerminated) {
    AppendUnits(path, zeroTerminated, WideLength(zeroTerminated));
}

void CutBackTo(WidePath& path, uint32_t length) {
    path.length = length;
    path.units[length] = 0;
    path.cut = false;
}

bool NextArgument(const platform::WideChar*& at, Argument& argument) {
    while (IsBlank(*at)) ++at;
    if (*at == 0) return false;
    const platform::WideChar* start = at;
    if (*at == u'"') {
        start = ++at;
        while (*at != 0 && *at != u'"') ++at;
        argument = {start, static_cast<uint32_t>(at - start)};
        if (*at == u'"') ++at;
    } else {
        while (*at != 0 && !IsBlank(*at)) ++at;
        argument = {start, static_cast<uint32_t>(at - start)};
    }
    return true;
}

void ListLogs(const platform::WideChar* commandLine, LogList& list) {
    list.count = 0;
    list.leftOut = 0;
    WidePath path;
    bool anyArgument = false;
    const platform::WideChar* at = AfterProgramName(commandLine);
    for (Argument argument; NextArgument(at, argument);) {
        // "" names nothing.
        if (argument.length == 0) continue;
        anyArgument = true;
        ClearPath(path);
        AppendUnits(path, argument.units, argument.length);
        // A path cut short would name some other file.
        if (path.cut) {
            ++list.leftOut;
        } else if (IsFolder(path)) {
            ListFolder(path, list);
        } else {
            ListLast(list, path);
        }
    }
    if (!anyArgument) {
        ClearPath(path);
        ListBesideProgram(path, list);
    }
}
