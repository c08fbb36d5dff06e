// Byte texts: 8-bit characters of the ANSI code page with an explicit length.
// Positions count single bytes from 1. A text either owns an allocation on
// the process heap (with one zero byte behind its last character, so that it
// can be handed on as a zero-terminated string) or views bytes owned
// elsewhere.
#pragma once

#include <stdint.h>

struct ByteText {
    char* bytes;
    uint32_t length;
    bool owned;
};

ByteText EmptyText();

// A view of a zero-terminated string: no copy, nothing to release.
ByteText TextOf(const char* zeroTerminated);

// A new text of `length` bytes for the caller to fill; the empty text when no
// memory can be had. Records nothing.
ByteText NewText(uint32_t length);

// A view of the characters at positions `position` to
// `position + length - 1` that the text has; positions past its end give
// nothing. It lives as long as `text` does.
ByteText TextPiece(const ByteText& text, uint32_t position, uint32_t length);

// The `count` texts one after another, in a new text. Records 7 and gives the
// empty text when no memory can be had.
ByteText JoinTexts(const ByteText* parts, uint32_t count);

void ReleaseText(ByteText& text);

// A fixed text field: a zero-terminated buffer of `size` bytes. Storing keeps
// at most size - 1 characters; a zero byte in the text ends it there.
// A field is read with TextOf, as the text before its first zero byte.
void StoreInField(char* field, uint32_t size, const ByteText& text);

void CopyBytes(void* to, const void* from, uint32_t count);
void ZeroBytes(void* to, uint32_t count);
