#include "historial/historial_parts.h"
#include "platform/shell_platform.h"

namespace {

constexpr platform::WideChar kPageName[] = u"Historial de Arranques (startlog).html";
constexpr platform::WideChar kPartialMark[] = u".partial-";
// Other copies of the program may be writing their own pages at once.
constexpr uint32_t kPartialAttempts = 16;

// Three blocks a log, by class: the page finds as many as there are.
constexpr char kLogOpening[] = "<script type=\"text/plain\" class=\"startlog-log\" data-state=\"";
constexpr char kLogClosing[] = "\">";
constexpr char kNameOpening[] = "</script><script type=\"text/plain\" class=\"startlog-log-name\">";
constexpr char kReadOpening[] = "</script><script type=\"text/plain\" class=\"startlog-log-read\">";
constexpr char kLeftOutOpening[] = "<script type=\"text/plain\" class=\"startlog-left-out\">";
constexpr char kBlockEnd[] = "</script>";

// The page goes out in pieces of this size, whatever the log's; a heap block,
// as this toolchain would give a zeroed global room in the file itself.
constexpr uint32_t kBufferBytes = 64 * 1024;
// Without the heap block, smaller pieces on the stack: slower, still whole.
constexpr uint32_t kFallbackBufferBytes = 512;

struct PageWriter {
    platform::Handle file;
    char* buffer;
    uint32_t capacity;
    uint32_t used;
    bool failed;
};

void Flush(PageWriter& writer) {
    if (writer.used == 0 || writer.failed) return;
    platform::Dword written = 0;
    if (!platform::WriteFile(writer.file, writer.buffer, writer.used, &written, nullptr) ||
        written != writer.used)
        writer.failed = true;
    writer.used = 0;
}

void PutByte(PageWriter& writer, char byte) {
    if (writer.used == writer.capacity) Flush(writer);
    writer.buffer[writer.used++] = byte;
}

void PutBytes(PageWriter& writer, const char* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) PutByte(writer, bytes[i]);
}

void PutText(PageWriter& writer, const char* zeroTerminated) {
    while (*zeroTerminated != 0) PutByte(writer, *zeroTerminated++);
}

// Inside a text/plain script only "</script" and the end of the document
// matter, but the page's reader undoes one rule for every byte: printable
// ASCII passes except the six that could start markup, an entity or an
// escape, and everything else is \x and two lowercase hex digits.
bool PassesAsItIs(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E && byte != '<' && byte != '>' && byte != '&' &&
           byte != '"' && byte != '\'' && byte != '\\';
}

void PutEscaped(PageWriter& writer, uint8_t byte) {
    if (PassesAsItIs(byte)) return PutByte(writer, static_cast<char>(byte));
    constexpr char kDigits[] = "0123456789abcdef";
    PutByte(writer, '\\');
    PutByte(writer, 'x');
    PutByte(writer, kDigits[byte >> 4]);
    PutByte(writer, kDigits[byte & 0xF]);
}

// The path as UTF-8, each byte escaped; a lone surrogate becomes U+FFFD.
void PutEscapedPath(PageWriter& writer, const WidePath& path) {
    for (uint32_t i = 0; i < path.length; ++i) {
        uint32_t code = path.units[i];
        bool lead = code >= 0xD800 && code <= 0xDBFF;
        bool trail =
            i + 1 < path.length && path.units[i + 1] >= 0xDC00 && path.units[i + 1] <= 0xDFFF;
        if (lead && trail) {
            code = 0x10000 + ((code - 0xD800) << 10) + (path.units[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            PutEscaped(writer, static_cast<uint8_t>(code));
        } else if (code < 0x800) {
            PutEscaped(writer, static_cast<uint8_t>(0xC0 | code >> 6));
            PutEscaped(writer, static_cast<uint8_t>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            PutEscaped(writer, static_cast<uint8_t>(0xE0 | code >> 12));
            PutEscaped(writer, static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)));
            PutEscaped(writer, static_cast<uint8_t>(0x80 | (code & 0x3F)));
        } else {
            PutEscaped(writer, static_cast<uint8_t>(0xF0 | code >> 18));
            PutEscaped(writer, static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F)));
            PutEscaped(writer, static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)));
            PutEscaped(writer, static_cast<uint8_t>(0x80 | (code & 0x3F)));
        }
    }
}

void PutTwoDigits(PageWriter& writer, uint32_t value) {
    PutByte(writer, static_cast<char>('0' + value / 10 % 10));
    PutByte(writer, static_cast<char>('0' + value % 10));
}

// DD/MM/YYYY HH:MM:SS, as the log's own records give the day first.
void PutClock(PageWriter& writer, const platform::ClockRecord& clock) {
    PutTwoDigits(writer, clock.wDay);
    PutByte(writer, '/');
    PutTwoDigits(writer, clock.wMonth);
    PutByte(writer, '/');
    PutTwoDigits(writer, clock.wYear / 100);
    PutTwoDigits(writer, clock.wYear);
    PutByte(writer, ' ');
    PutTwoDigits(writer, clock.wHour);
    PutByte(writer, ':');
    PutTwoDigits(writer, clock.wMinute);
    PutByte(writer, ':');
    PutTwoDigits(writer, clock.wSecond);
}

void PutLogBlock(PageWriter& writer, const LogReading& reading, const WidePath& log) {
    PutText(writer, kLogOpening);
    PutText(writer, LogStateName(reading.state));
    PutText(writer, kLogClosing);
    for (uint32_t i = 0; i < reading.length; ++i)
        PutEscaped(writer, static_cast<uint8_t>(reading.bytes[i]));
    PutText(writer, kNameOpening);
    PutEscapedPath(writer, log);
    PutText(writer, kReadOpening);
    PutClock(writer, reading.readAt);
    PutText(writer, kBlockEnd);
}

void PutDecimal(PageWriter& writer, uint32_t value) {
    char digits[10];
    uint32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) PutByte(writer, digits[--count]);
}

// Each log read only when its turn comes and let go before the next: the
// memory for one log at a time, whatever their number.
PageOutcome PutLogs(PageWriter& writer, const LogList& logs) {
    for (uint32_t i = 0; i < logs.count && !writer.failed; ++i) {
        const WidePath& log = ListedLog(logs, i);
        LogReading reading = ReadLog(log);
        if (reading.outOfMemory) return PageOutcome::NoMemory;
        PutLogBlock(writer, reading, log);
        ReleaseLog(reading);
    }
    if (logs.leftOut > 0) {
        PutText(writer, kLeftOutOpening);
        PutDecimal(writer, logs.leftOut);
        PutText(writer, kBlockEnd);
    }
    return PageOutcome::Written;
}

// Where the marker starts; the page's end when it has none (the build
// refuses a page without it).
uint32_t MarkerOffset(const PageTemplate& page) {
    const uint32_t markerLength = sizeof(kLogMarker) - 1;
    for (uint32_t at = 0; at + markerLength <= page.length; ++at) {
        uint32_t same = 0;
        while (same < markerLength && page.bytes[at + same] == kLogMarker[same]) ++same;
        if (same == markerLength) return at;
    }
    return page.length;
}

bool FindTempFolder(WidePath& folder) {
    ClearPath(folder);
    platform::Dword length = platform::GetTempPathW(kPathUnits, folder.units);
    if (length == 0 || length >= kPathUnits) {
        ClearPath(folder);
        return false;
    }
    folder.length = length;
    if (folder.units[length - 1] != u'\\') AppendText(folder, u"\\");
    return !folder.cut;
}

void AppendHex(WidePath& path, uint32_t value) {
    platform::WideChar digits[8];
    for (int i = 7; i >= 0; --i, value >>= 4)
        digits[i] = static_cast<platform::WideChar>(u"0123456789abcdef"[value & 0xF]);
    AppendUnits(path, digits, 8);
}

// A name no other copy of the program is writing: this process's number and
// an attempt, created only when it does not exist yet.
platform::Handle CreatePartialPage(const WidePath& pagePath, WidePath& partial) {
    platform::Dword process = platform::GetCurrentProcessId();
    for (uint32_t attempt = 0; attempt < kPartialAttempts; ++attempt) {
        partial = pagePath;
        AppendText(partial, kPartialMark);
        AppendHex(partial, process);
        AppendText(partial, u"-");
        AppendHex(partial, attempt);
        if (partial.cut) break;
        platform::SetLastError(platform::kErrorSuccess);
        platform::Handle file =
            platform::CreateFileW(partial.units, platform::kGenericWrite, 0, nullptr,
                                  platform::kCreateNew, platform::kFileAttributeNormal, nullptr);
        if (file != platform::InvalidHandleValue()) return file;
        if (platform::GetLastError() != platform::kErrorFileExists) break;
    }
    return platform::InvalidHandleValue();
}

}  // namespace

PageOutcome WriteHistoryPage(const PageTemplate& page, const LogList& logs, WidePath& folder,
                             WidePath& pagePath) {
    if (!FindTempFolder(folder)) return PageOutcome::NotWritten;
    pagePath = folder;
    AppendText(pagePath, kPageName);
    if (pagePath.cut) return PageOutcome::NotWritten;
    WidePath partial;
    platform::Handle file = CreatePartialPage(pagePath, partial);
    if (file == platform::InvalidHandleValue()) return PageOutcome::NotWritten;

    char fallback[kFallbackBufferBytes];
    auto* block = static_cast<char*>(platform::HeapAlloc(kBufferBytes));
    PageWriter writer{file, block ? block : fallback, block ? kBufferBytes : kFallbackBufferBytes,
                      0, false};
    uint32_t marker = MarkerOffset(page);
    uint32_t afterMarker = marker + sizeof(kLogMarker) - 1;
    PutBytes(writer, page.bytes, marker);
    PageOutcome outcome = PutLogs(writer, logs);
    if (afterMarker < page.length)
        PutBytes(writer, page.bytes + afterMarker, page.length - afterMarker);
    Flush(writer);
    if (block) platform::HeapFree(block);
    bool closed = platform::CloseHandle(file) != 0;
    if (outcome == PageOutcome::Written && (writer.failed || !closed)) {
        outcome = PageOutcome::NotWritten;
    }
    // A browser may have the old page open: it keeps reading the old file,
    // and the next look at the name finds the new one whole.
    if (outcome != PageOutcome::Written ||
        !platform::MoveFileExW(partial.units, pagePath.units, platform::kMoveFileReplaceExisting)) {
        platform::DeleteFileW(partial.units);
        return outcome == PageOutcome::Written ? PageOutcome::NotWritten : outcome;
    }
    return PageOutcome::Written;
}
