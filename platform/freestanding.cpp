// The shipped program links no C runtime, yet the compiler may emit calls to
// these for copies and clears of whole buffers or structures.
#include <stddef.h>

extern "C" {

// Built without loop-to-library-call patterns (see the build), or these loops
// would be turned into calls of themselves.
void* memset(void* to, int value, size_t count) {
    auto* target = static_cast<unsigned char*>(to);
    for (size_t i = 0; i < count; ++i) target[i] = static_cast<unsigned char>(value);
    return to;
}

void* memcpy(void* to, const void* from, size_t count) {
    auto* target = static_cast<unsigned char*>(to);
    auto* source = static_cast<const unsigned char*>(from);
    for (size_t i = 0; i < count; ++i) target[i] = source[i];
    return to;
}

}  // extern "C"
