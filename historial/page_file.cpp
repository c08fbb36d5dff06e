// The page written: the template around the marker, and in the marker's
// place each log's blocks, the folders that could not be searched, and what
// was left out. Every byte goes through one buffer that stops taking bytes
// at the first failed write.
#include "historial/historial_parts.h"
#include "platform/shell_platform.h"

namespace {

// Three blocks a log, by class: the page finds as many as there are.
constexpr char kLogOpening[] = "<script type=\"text/plain\" class=\"startlog-log\" data-state=\"";
constexpr char kErrorAttribute[] = "\" data-error=\"";
constexpr char kNotADiskFileName[] = "device";
constexpr char kOpeningEnd[] = "\">";
constexpr char kNameOpening[] = "</script><script type=\"text/plain\" class=\"startlog-log-name\">";
constexpr char kReadOpening[] = "</script><script type=\"text/plain\" class=\"startlog-log-read\">";
constexpr char kUnsearchedOpening[] =
    "<script type=\"text/plain\" class=\"startlog-unsearched\" data-error=\"";
constexpr char kLeftOutOpening[] =
    "<script type=\"text/plain\" class=\"startlog-left-out\" data-reason=\"";
constexpr char kBlockEnd[] = "</script>";

// The page goes out in pieces of this size, whatever the log's.
constexpr uint32_t kBufferBytes = 64 * 1024;

struct PageWriter {
    platform::Handle file;
    char* buffer;  // kBufferBytes
    uint32_t used;
    bool failed;
};

// After a failed write nothing more is written, and nothing more is kept:
// the page is lost, and the buffer stays within its bounds.
void Flush(PageWriter& writer) {
    if (!writer.failed && writer.used > 0) {
        platform::Dword written = 0;
        if (!platform::WriteFile(writer.file, writer.buffer, writer.used, &written, nullptr) ||
            written != writer.used)
            writer.failed = true;
    }
    writer.used = 0;
}

// Eight bytes at a time where it can: a copy of a fixed size is a load and a
// store, where the runtime-free memcpy goes byte by byte.
void CopyBytes(char* to, const char* from, uint32_t count) {
    for (; count >= 8; count -= 8, to += 8, from += 8) {
        uint64_t word;
        __builtin_memcpy(&word, from, 8);
        __builtin_memcpy(to, &word, 8);
    }
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
}

void PutBytes(PageWriter& writer, const char* bytes, uint32_t count) {
    while (count > 0 && !writer.failed) {
        if (writer.used == kBufferBytes) {
            Flush(writer);
            continue;
        }
        uint32_t room = kBufferBytes - writer.used;
        uint32_t taken = count < room ? count : room;
        CopyBytes(writer.buffer + writer.used, bytes, taken);
        writer.used += taken;
        bytes += taken;
        count -= taken;
    }
}

void PutByte(PageWriter& writer, char byte) {
    if (writer.used < kBufferBytes && !writer.failed) {
        writer.buffer[writer.used++] = byte;
    } else {
        PutBytes(writer, &byte, 1);
    }
}

void PutText(PageWriter& writer, const char* zeroTerminated) {
    uint32_t length = 0;
    while (zeroTerminated[length] != 0) ++length;
    PutBytes(writer, zeroTerminated, length);
}

// Inside a text/plain script only "</script" and the end of the document
// matter, but the page's reader undoes one rule for every byte: printable
// ASCII passes except the six that could start markup, an entity or an
// escape, and everything else is \x and two lowercase hex digits.
// Looked up rather than worked out: a log of 200,000 lines is 5 MB of bytes
// to pass or escape.
struct PlainBytes {
    bool passes[256];
};

constexpr PlainBytes MakePlainBytes() {
    PlainBytes plain{};
    for (int byte = 0x20; byte <= 0x7E; ++byte)
        plain.passes[byte] = byte != '<' && byte != '>' && byte != '&' && byte != '"' &&
                             byte != '\'' && byte != '\\';
    return plain;
}

constexpr PlainBytes kPlainBytes = MakePlainBytes();

bool PassesAsItIs(uint8_t byte) { return kPlainBytes.passes[byte]; }

void PutEscaped(PageWriter& writer, uint8_t byte) {
    if (PassesAsItIs(byte)) return PutByte(writer, static_cast<char>(byte));
    constexpr char kDigits[] = "0123456789abcdef";
    const char escaped[4] = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    if (writer.failed || kBufferBytes - writer.used < 4) return PutBytes(writer, escaped, 4);
    char* to = writer.buffer + writer.used;
    to[0] = escaped[0];
    to[1] = escaped[1];
    to[2] = escaped[2];
    to[3] = escaped[3];
    writer.used += 4;
}

// A log's bytes escaped: each run that passes as it is goes in one copy.
// Gives how many bytes they took.
uint64_t PutEscapedBytes(PageWriter& writer, const char* bytes, uint32_t count) {
    uint64_t escapes = 0;
    uint32_t at = 0;
    while (at < count && !writer.failed) {
        uint32_t run = at;
        while (run < count && PassesAsItIs(static_cast<uint8_t>(bytes[run]))) ++run;
        PutBytes(writer, bytes + at, run - at);
        if (run == count) break;
        PutEscaped(writer, static_cast<uint8_t>(bytes[run]));
        ++escapes;
        at = run + 1;
    }
    return count + 3 * escapes;
}

uint64_t EscapedLength(const char* bytes, uint32_t count) {
    uint64_t length = 0;
    for (uint32_t i = 0; i < count; ++i)
        length += PassesAsItIs(static_cast<uint8_t>(bytes[i])) ? 1 : 4;
    return length;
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
void PutClock(PageWriter& writer, const platform::SystemTime& clock) {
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

void PutDecimal(PageWriter& writer, uint32_t value) {
    char digits[10];
    uint32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) PutByte(writer, digits[--count]);
}

void PutError(PageWriter& writer, platform::Dword error) {
    if (error == kNotADiskFile) return PutText(writer, kNotADiskFileName);
    PutDecimal(writer, error);
}

// Gives how many bytes the log's escaped bytes took.
uint64_t PutLogBlock(PageWriter& writer, const LogReading& reading, const WidePath& log) {
    PutText(writer, kLogOpening);
    PutText(writer, LogStateName(reading.state));
    if (reading.state == LogState::Refused) {
        PutText(writer, kErrorAttribute);
        PutError(writer, reading.error);
    }
    PutText(writer, kOpeningEnd);
    uint64_t escaped = PutEscapedBytes(writer, reading.bytes, reading.length);
    PutText(writer, kNameOpening);
    PutEscapedPath(writer, log);
    PutText(writer, kReadOpening);
    PutClock(writer, reading.readAt);
    PutText(writer, kBlockEnd);
    return escaped;
}

void PutLeftOut(PageWriter& writer, const char* reason, uint32_t count) {
    if (count == 0) return;
    PutText(writer, kLeftOutOpening);
    PutText(writer, reason);
    PutText(writer, kOpeningEnd);
    PutDecimal(writer, count);
    PutText(writer, kBlockEnd);
}

// Each log read only when its turn comes and let go before the next: the
// memory for one log at a time, whatever their number. Once the page's room
// for logs is spent, the rest are counted unread.
PageOutcome PutLogs(PageWriter& writer, const LogList& logs) {
    LeftOut leftOut = logs.leftOut;
    uint64_t carried = 0;
    for (uint32_t i = 0; i < logs.count && !writer.failed; ++i) {
        if (leftOut.overSize > 0) {
            ++leftOut.overSize;
            continue;
        }
        const WidePath& log = ListedLog(logs, i);
        LogReading reading = ReadLog(log);
        if (reading.outOfMemory) return PageOutcome::NoMemory;
        // Counted first only when it may not fit: escaped, a byte takes four
        // at most.
        bool fits = carried + 4ull * reading.length <= kMostPageLogBytes ||
                    carried + EscapedLength(reading.bytes, reading.length) <= kMostPageLogBytes;
        if (fits) {
            carried += PutLogBlock(writer, reading, log);
        } else {
            ++leftOut.overSize;
        }
        ReleaseLog(reading);
    }
    for (uint32_t i = 0; i < logs.unsearchedCount; ++i) {
        PutText(writer, kUnsearchedOpening);
        PutError(writer, logs.unsearchedErrors[i]);
        PutText(writer, kOpeningEnd);
        PutEscapedPath(writer, logs.unsearched[i]);
        PutText(writer, kBlockEnd);
    }
    PutLeftOut(writer, "most", leftOut.beyondMost);
    PutLeftOut(writer, "long", leftOut.tooLong);
    PutLeftOut(writer, "size", leftOut.overSize);
    PutLeftOut(writer, "unsearched", leftOut.unsearched);
    return PageOutcome::Written;
}

// Where the marker starts; the page's end when it has none (the build
// refuses a page without it).
uint32_t MarkerOffset(const PageTemplate& page) {
    const uint32_t markerLength = sizeof(facts::kLogMarker) - 1;
    for (uint32_t at = 0; at + markerLength <= page.length; ++at) {
        uint32_t same = 0;
        while (same < markerLength && page.bytes[at + same] == facts::kLogMarker[same]) ++same;
        if (same == markerLength) return at;
    }
    return page.length;
}

// The template with the logs in the marker's place.
PageOutcome PutPage(PageWriter& writer, const PageTemplate& page, const LogList& logs) {
    uint32_t marker = MarkerOffset(page);
    uint32_t afterMarker = marker + sizeof(facts::kLogMarker) - 1;
    PutBytes(writer, page.bytes, marker);
    PageOutcome outcome = PutLogs(writer, logs);
    if (outcome != PageOutcome::Written) return outcome;
    if (afterMarker < page.length)
        PutBytes(writer, page.bytes + afterMarker, page.length - afterMarker);
    Flush(writer);
    return writer.failed ? PageOutcome::NotWritten : PageOutcome::Written;
}

}  // namespace

PageOutcome WriteHistoryPage(const PageTemplate& page, const LogList& logs, WidePath& folder,
                             WidePath& pagePath) {
    if (!FindTempFolder(folder)) return PageOutcome::NotWritten;
    RemoveOldPages(folder);
    // Without the pieces' block there is no page; the log's own would be
    // larger still.
    auto* buffer = static_cast<char*>(platform::HeapAlloc(kBufferBytes));
    if (!buffer) return PageOutcome::NoMemory;
    platform::Handle file = CreateOwnPage(folder, pagePath);
    if (file == platform::InvalidHandleValue()) {
        platform::HeapFree(buffer);
        return PageOutcome::NotWritten;
    }
    PageWriter writer{file, buffer, 0, false};
    PageOutcome outcome = PutPage(writer, page, logs);
    platform::HeapFree(buffer);
    if (!platform::CloseHandle(file) && outcome == PageOutcome::Written)
        outcome = PageOutcome::NotWritten;
    if (outcome != PageOutcome::Written) {
        OpenablePath room;
        platform::DeleteFileW(ToOpen(pagePath, room));
    }
    return outcome;
}
