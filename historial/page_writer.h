// The page goes out through one buffer, in pieces of a fixed size whatever
// the logs' size, and stops taking bytes at the first failed write.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

constexpr uint32_t kBufferBytes = 64 * 1024;

struct PageWriter {
    platform::Handle file;
    char* buffer;  // kBufferBytes
    uint32_t used;
    bool failed;
};

// Writes what the buffer holds and empties it.
void Flush(PageWriter& writer);
void PutBytes(PageWriter& writer, const char* bytes, uint32_t count);
void PutByte(PageWriter& writer, char byte);
void PutText(PageWriter& writer, const char* zeroTerminated);
void PutDecimal(PageWriter& writer, uint32_t value);
