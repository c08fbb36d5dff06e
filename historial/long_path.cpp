#include "historial/long_path.h"

#include "platform/shell_platform.h"

namespace {

bool BeginsWith(const platform::WideChar* units, const char16_t* prefix) {
    for (; *prefix != 0; ++units, ++prefix)
        if (*units != *prefix) return false;
    return true;
}

void CopyInto(platform::WideChar* to, const platform::WideChar* prefix,
              const platform::WideChar* from) {
    while (*prefix != 0) *to++ = *prefix++;
    while (*from != 0) *to++ = *from++;
    *to = 0;
}

}  // namespace

// The \\?\ form takes the path as it is, so it is made whole first: a
// relative path, "." and ".." and forward slashes are undone by Windows
// itself. A path that cannot be made whole is handed over as it is, and
// fails there.
const platform::WideChar* ToOpen(const WidePath& path, OpenablePath& room) {
    if (path.length < kLongPathUnits || BeginsWith(path.units, u"\\\\?\\")) return path.units;
    WidePath whole;
    platform::Dword length =
        platform::GetFullPathNameW(path.units, facts::kPathUnits, whole.units, nullptr);
    if (length == 0 || length >= facts::kPathUnits) return path.units;
    if (BeginsWith(whole.units, u"\\\\?\\")) {
        CopyInto(room.units, u"", whole.units);
    } else if (BeginsWith(whole.units, u"\\\\")) {
        CopyInto(room.units, u"\\\\?\\UNC", whole.units + 1);
    } else {
        CopyInto(room.units, u"\\\\?\\", whole.units);
    }
    return room.units;
}
