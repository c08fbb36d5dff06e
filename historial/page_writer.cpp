#include "historial/page_writer.h"

namespace {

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

}  // namespace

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

void PutDecimal(PageWriter& writer, uint32_t value) {
    char digits[10];
    uint32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) PutByte(writer, digits[--count]);
}
