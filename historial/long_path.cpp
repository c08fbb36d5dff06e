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

bool IsDriveRoot(const platform::WideChar* units) {
    const platform::WideChar letter = static_cast<platform::WideChar>(units[0] | 0x20);
    return letter >= u'a' && letter <= u'z' && units[1] == u':' && units[2] == u'\\';
}

bool IsShare(const platform::WideChar* units) {
    return units[0] == u'\\' && units[1] == u'\\' && units[2] != u'?' && units[2] != u'.' &&
           units[2] != u'\\' && units[2] != 0;
}

// A drive's or a share's path with no "." or ".." among its names and no
// forward slash: Windows would make nothing else of it than itself.
bool IsWhole(const WidePath& path) {
    if (!IsDriveRoot(path.units) && !IsShare(path.units)) return false;
    uint32_t dots = 0;
    bool onlyDots = true;
    for (uint32_t i = 0; i <= path.length; ++i) {
        const platform::WideChar unit = path.units[i];
        if (unit == u'/') return false;
        if (unit == u'\\' || unit == 0) {
            if (onlyDots && (dots == 1 || dots == 2)) return false;
            dots = 0;
            onlyDots = true;
        } else if (unit == u'.') {
            ++dots;
        } else {
            onlyDots = false;
        }
    }
    return true;
}

platform::WideChar UpperCase(platform::WideChar unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<platform::WideChar>(unit - 32) : unit;
}

// Whether the last name of `path` is one of the names Windows' plain paths
// take for a device in any folder (NUL, CON, COM1...), with any extension.
bool EndsInDeviceName(const WidePath& path) {
    uint32_t start = path.length;
    while (start > 0 && path.units[start - 1] != u'\\' && path.units[start - 1] != u'/' &&
           path.units[start - 1] != u':')
        --start;
    platform::WideChar name[8] = {};
    uint32_t length = 0;
    for (uint32_t i = start; i < path.length && path.units[i] != u'.' && path.units[i] != u' ';
         ++i) {
        if (length == 7) return false;
        name[length++] = UpperCase(path.units[i]);
    }
    const char16_t* const kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    for (const char16_t* device : kDevices) {
        uint32_t i = 0;
        while (device[i] != 0 && device[i] == name[i]) ++i;
        if (device[i] == 0 && name[i] == 0) return true;
    }
    return length == 4 && (BeginsWith(name, u"COM") || BeginsWith(name, u"LPT")) &&
           name[3] >= u'1' && name[3] <= u'9';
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

void MakeWhole(WidePath& path) {
    if (path.length == 0 || path.cut || IsWhole(path) || EndsInDeviceName(path) ||
        BeginsWith(path.units, u"\\\\?\\") || BeginsWith(path.units, u"\\\\.\\"))
        return;
    WidePath whole;
    platform::Dword length =
        platform::GetFullPathNameW(path.units, facts::kPathUnits, whole.units, nullptr);
    if (length == 0 || length >= facts::kPathUnits) return;
    whole.length = length;
    whole.cut = false;
    CopyPath(path, whole);
}

// A device's name is left for Windows to read as the device it names, so
// that it is refused as one; no log or folder searched is called so.
const platform::WideChar* ToOpenLiterally(const WidePath& path, OpenablePath& room) {
    if (EndsInDeviceName(path)) return path.units;
    if (IsDriveRoot(path.units)) {
        CopyInto(room.units, u"\\\\?\\", path.units);
    } else if (IsShare(path.units)) {
        CopyInto(room.units, u"\\\\?\\UNC", path.units + 1);
    } else {
        return path.units;
    }
    return room.units;
}
