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

// `path` made whole by Windows' own rules, unless it is whole already (a
// drive's or a share's path, no "." or ".." in it): what someone typed is
// read as Windows reads it, once, before any name found in a folder is put
// after it. Left as it is when Windows cannot make it whole.
void MakeWhole(WidePath& path);
// A whole `path` in its \\?\ form (in `room`), whatever its length: every
// name in it is taken as it is, so that a folder "B." or "B " is never read
// as its sibling "B", from which Windows' plain paths drop the dots and
// spaces that end a name. Any other path is handed over as it is.
const platform::WideChar* ToOpenLiterally(const WidePath& path, OpenablePath& room);
