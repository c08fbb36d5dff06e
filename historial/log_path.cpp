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

Argument FirstArgument(const platform::WideChar* commandLine) {
    const platform::WideChar* at = AfterProgramName(commandLine);
    while (IsBlank(*at)) ++at;
    const platform::WideChar* start = at;
    if (*at == u'"') {
        start = ++at;
        while (*at != 0 && *at != u'"') ++at;
    } else {
        while (*at != 0 && !IsBlank(*at)) ++at;
    }
    return {start, static_cast<uint32_t>(at - start)};
}

bool FindLogPath(const platform::WideChar* commandLine, WidePath& log) {
    ClearPath(log);
    Argument dropped = FirstArgument(commandLine);
    if (dropped.length > 0) {
        AppendUnits(log, dropped.units, dropped.length);
        if (log.cut || !IsFolder(log)) return !log.cut;
        if (log.units[log.length - 1] != u'\\') AppendText(log, u"\\");
        AppendText(log, kLogName);
        return !log.cut;
    }
    platform::Dword length = platform::GetModuleFileNameW(nullptr, log.units, kPathUnits);
    // A path that filled the buffer may have been cut: its folder is unknown.
    if (length == 0 || length >= kPathUnits) return false;
    log.length = length;
    while (log.length > 0 && log.units[log.length - 1] != u'\\') --log.length;
    if (log.length == 0) return false;
    log.units[log.length] = 0;
    AppendText(log, kLogName);
    return !log.cut;
}
