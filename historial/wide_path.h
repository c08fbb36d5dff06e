// A path in UTF-16 as Windows' W calls take it, built up unit by unit within
// a bound, so that no path ever runs past its room.
#pragma once

#include <stdint.h>

#include "facts/facts.h"
#include "platform/platform.h"

// A zero-terminated path; one that did not fit is marked cut and never used.
struct WidePath {
    platform::WideChar units[facts::kPathUnits];
    uint32_t length;
    bool cut;
};

void ClearPath(WidePath& path);
void AppendUnits(WidePath& path, const platform::WideChar* units, uint32_t count);
void AppendText(WidePath& path, const platform::WideChar* zeroTerminated);
// Back to its first `length` units, which fitted.
void CutBackTo(WidePath& path, uint32_t length);
// `from` whole into `to`: a path that fitted fits again.
void CopyPath(WidePath& to, const WidePath& from);
uint32_t WideLength(const platform::WideChar* zeroTerminated);
