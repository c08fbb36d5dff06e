// The history page with the one marker where the logs' blocks go. The
// program carries the joined page, compiled in by the build
// (cmake/historial.cmake); the joiner refuses a page without exactly one
// kLogMarker.
#pragma once

#include <stdint.h>

struct PageTemplate {
    const char* bytes;
    uint32_t length;
};

extern const unsigned char kHistoryPage[];
extern const uint32_t kHistoryPageLength;
