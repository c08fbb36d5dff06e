#include "startlog/byte_text.h"

#include "platform/platform.h"
#include "startlog/statement_error.h"

ByteText EmptyText() { return {nullptr, 0, false}; }

ByteText TextOf(const char* zeroTerminated) {
    uint32_t length = 0;
    while (zeroTerminated[length] != 0) ++length;
    return {const_cast<char*>(zeroTerminated), length, false};
}

ByteText NewText(uint32_t length) {
    if (length == 0) return EmptyText();
    char* bytes = static_cast<char*>(platform::HeapAlloc(static_cast<size_t>(length) + 1));
    if (!bytes) return EmptyText();
    bytes[length] = 0;
    return {bytes, length, true};
}

ByteText TextPiece(const ByteText& text, uint32_t position, uint32_t length) {
    if (position == 0 || position > text.length) return EmptyText();
    uint32_t available = text.length - (position - 1);
    return {text.bytes + (position - 1), length < available ? length : available, false};
}

ByteText JoinTexts(const ByteText* parts, uint32_t count) {
    uint32_t length = 0;
    for (uint32_t i = 0; i < count; ++i) length += parts[i].length;
    ByteText joined = NewText(length);
    if (joined.length != length) {
        RecordStatementError(kOutOfMemory);
        return joined;
    }
    char* next = joined.bytes;
    for (uint32_t i = 0; i < count; ++i) {
        CopyBytes(next, parts[i].bytes, parts[i].length);
        next += parts[i].length;
    }
    return joined;
}

void ReleaseText(ByteText& text) {
    if (text.owned) platform::HeapFree(text.bytes);
    text = EmptyText();
}

void StoreInField(char* field, uint32_t size, const ByteText& text) {
    uint32_t count = text.length < size - 1 ? text.length : size - 1;
    CopyBytes(field, text.bytes, count);
    ZeroBytes(field + count, size - count);
}

void CopyBytes(void* to, const void* from, uint32_t count) {
    auto* target = static_cast<char*>(to);
    auto* source = static_cast<const char*>(from);
    for (uint32_t i = 0; i < count; ++i) target[i] = source[i];
}

void ZeroBytes(void* to, uint32_t count) {
    auto* target = static_cast<char*>(to);
    for (uint32_t i = 0; i < count; ++i) target[i] = 0;
}
