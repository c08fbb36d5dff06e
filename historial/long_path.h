// Paths handed to Windows: a long one only reaches its file in the \\?\ form.
#pragma once

#include <stdint.h>

#include "facts/facts.h"
#include "historial/wide_path.h"
#include "platform/platform.h"

// From this length on, a path is handed to Windows in its \\?\ form: the
// plain form stops at 259 units.
constexpr uint32_t kLongPathUnits = 260;

// Room for a path and the \\?\UNC\ put before it.
struct OpenablePath {
    platform::WideChar units[facts::kPathUnits + 8];
};
// `path` as Windows' calls take it: as it is when short; when long, made
// whole and put in its \\?\ form (in `room`), local or UNC.
const platform::WideChar* ToOpen(const WidePath& path, OpenablePath& room);
