// The joined history page, compiled in by the build (cmake/historial.cmake);
// the joiner refuses a page without exactly one kLogMarker.
#pragma once

#include <stdint.h>

extern const unsigned char kHistoryPage[];
extern const uint32_t kHistoryPageLength;
