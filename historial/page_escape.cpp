// Inside a text/plain script only "</script" and the end of the document
// matter, but the page's reader undoes one rule for every byte: printable
// ASCII passes except the few that could start markup, an entity or an
// escape, and everything else is the escape prefix and two lowercase hex
// digits.
#include "historial/page_escape.h"

namespace {

static_assert(sizeof(facts::kEscapePrefix) == 3, "an escape is written four bytes at once");

// Looked up rather than worked out: a log of 200,000 lines is 5 MB of bytes
// to pass or escape.
struct PlainBytes {
    bool passes[256];
};

constexpr bool IsEscapedPunctuation(int byte) {
    for (const char* at = facts::kEscapedPunctuation; *at != 0; ++at)
        if (byte == *at) return true;
    return false;
}

constexpr PlainBytes MakePlainBytes() {
    PlainBytes plain{};
    for (int byte = facts::kPlainFirst; byte <= facts::kPlainLast; ++byte)
        plain.passes[byte] = !IsEscapedPunctuation(byte);
    return plain;
}

constexpr PlainBytes kPlainBytes = MakePlainBytes();

bool PassesAsItIs(uint8_t byte) { return kPlainBytes.passes[byte]; }

}  // namespace

void PutEscaped(PageWriter& writer, uint8_t byte) {
    if (PassesAsItIs(byte)) return PutByte(writer, static_cast<char>(byte));
    constexpr char kDigits[] = "0123456789abcdef";
    const char escaped[kEscapedBytes] = {facts::kEscapePrefix[0], facts::kEscapePrefix[1],
                                         kDigits[byte >> 4], kDigits[byte & 0xF]};
    if (writer.failed || kBufferBytes - writer.used < kEscapedBytes)
        return PutBytes(writer, escaped, kEscapedBytes);
    char* to = writer.buffer + writer.used;
    to[0] = escaped[0];
    to[1] = escaped[1];
    to[2] = escaped[2];
    to[3] = escaped[3];
    writer.used += kEscapedBytes;
}

// Each run that passes as it is goes in one copy.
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
    return count + (kEscapedBytes - 1) * escapes;
}

uint64_t EscapedLength(const char* bytes, uint32_t count) {
    uint64_t length = 0;
    for (uint32_t i = 0; i < count; ++i)
        length += PassesAsItIs(static_cast<uint8_t>(bytes[i])) ? 1 : kEscapedBytes;
    return length;
}

uint32_t PutEscapedUnits(PageWriter* writer, const platform::WideChar* units, uint32_t length) {
    constexpr uint8_t kLeadBits[] = {0, 0, 0xC0, 0xE0, 0xF0};  // by the bytes a code takes
    uint32_t written = 0;
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t code = units[i];
        bool lead = code >= 0xD800 && code <= 0xDBFF;
        bool trail = i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (lead && trail) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        const uint32_t bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        for (uint32_t at = 0; at < bytes; ++at) {
            const uint32_t rest = code >> 6 * (bytes - 1 - at);
            const auto byte =
                static_cast<uint8_t>(at == 0 ? kLeadBits[bytes] | rest : 0x80 | (rest & 0x3F));
            written += PassesAsItIs(byte) ? 1 : kEscapedBytes;
            if (writer) PutEscaped(*writer, byte);
        }
    }
    return written;
}
