#include "copiar-registro/share_paths.h"

#include "facts/facts.h"
#include "platform/copy_platform.h"
#include "platform/shell_platform.h"

namespace {

bool BeginsWith(const platform::WideChar* units, const char16_t* prefix) {
    for (; *prefix != 0; ++units, ++prefix)
        if (*units != *prefix) return false;
    return true;
}

bool IsSlash(platform::WideChar unit) { return unit == u'\\' || unit == u'/'; }

// A share (\\server\...) or a drive's folder (C:\...); a relative path would
// be taken from wherever the task happens to start.
bool IsWhole(const platform::WideChar* path) {
    if (IsSlash(path[0])) return IsSlash(path[1]);
    bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
    return letter && path[1] == u':' && IsSlash(path[2]);
}

// What became of a path put in its long form.
enum class LongForm { Made, Refused, Failed };

// `path` made whole by Windows ("..", ".", forward slashes undone) in its
// \\?\ form, without a trailing backslash. A path that is not whole, or
// that Windows makes a device's (\\.\), is refused.
LongForm ToLongForm(const WidePath& path, WidePath& longForm) {
    ClearPath(longForm);
    if (path.cut || !IsWhole(path.units)) return LongForm::Refused;
    WidePath whole;
    platform::Dword length =
        platform::GetFullPathNameW(path.units, facts::kPathUnits, whole.units, nullptr);
    if (length == 0 || length >= facts::kPathUnits) return LongForm::Failed;
    if (BeginsWith(whole.units, u"\\\\?\\")) {
        AppendText(longForm, whole.units);
    } else if (BeginsWith(whole.units, u"\\\\.\\")) {
        return LongForm::Refused;
    } else if (BeginsWith(whole.units, u"\\\\")) {
        AppendText(longForm, u"\\\\?\\UNC");
        AppendText(longForm, whole.units + 1);
    } else {
        AppendText(longForm, u"\\\\?\\");
        AppendText(longForm, whole.units);
    }
    while (longForm.length > 0 && longForm.units[longForm.length - 1] == u'\\')
        CutBackTo(longForm, longForm.length - 1);
    return longForm.cut ? LongForm::Failed : LongForm::Made;
}

// One folder's name: not empty, not "." or "..", nothing that parts a path
// or that a name may not hold.
bool IsFolderName(const platform::WideChar* name, uint32_t length) {
    if (length == 0 || (name[0] == u'.' && (length == 1 || (length == 2 && name[1] == u'.'))))
        return false;
    for (uint32_t i = 0; i < length; ++i) {
        platform::WideChar unit = name[i];
        if (unit < u' ' || unit == u'\\' || unit == u'/' || unit == u':' || unit == u'*' ||
            unit == u'?' || unit == u'"' || unit == u'<' || unit == u'>' || unit == u'|')
            return false;
    }
    return true;
}

}  // namespace

bool FindLocalLog(WidePath& log) {
    WidePath beside;
    platform::Dword length = platform::GetModuleFileNameW(nullptr, beside.units, facts::kPathUnits);
    // A path that filled the buffer may have been cut.
    if (length == 0 || length >= facts::kPathUnits) return false;
    beside.length = length;
    beside.cut = false;
    while (beside.length > 0 && beside.units[beside.length - 1] != u'\\') --beside.length;
    if (beside.length == 0) return false;
    CutBackTo(beside, beside.length);
    AppendText(beside, facts::kLogFileNameWide);
    return ToLongForm(beside, log) == LongForm::Made;
}

bool FindMachineFolder(const Argument& share, WidePath& folder, bool& refused) {
    WidePath given;
    ClearPath(given);
    AppendUnits(given, share.units, share.length);
    LongForm form = ToLongForm(given, folder);
    refused = form == LongForm::Refused;
    if (form != LongForm::Made) return false;
    platform::WideChar name[platform::kComputerNameUnits];
    platform::Dword length = platform::kComputerNameUnits;
    if (!platform::GetComputerNameW(name, &length) || length >= platform::kComputerNameUnits ||
        !IsFolderName(name, length))
        return false;
    AppendText(folder, u"\\");
    AppendUnits(folder, name, length);
    AppendText(folder, u"\\");
    return !folder.cut;
}

void NameServerLog(const WidePath& folder, WidePath& log) {
    CopyPath(log, folder);
    AppendText(log, facts::kLogFileNameWide);
}

void NameKeptLog(const WidePath& folder, const platform::WideChar* stamp, uint32_t number,
                 WidePath& kept) {
    CopyPath(kept, folder);
    AppendText(kept, facts::kKeptLogPrefixWide);
    AppendText(kept, stamp);
    if (number > 1) {
        platform::WideChar digits[10];
        uint32_t count = 0;
        for (uint32_t left = number; left > 0; left /= 10)
            digits[9 - count++] = static_cast<platform::WideChar>(u'0' + left % 10);
        AppendText(kept, u" (");
        AppendUnits(kept, digits + 10 - count, count);
        AppendText(kept, u")");
    }
    AppendText(kept, facts::kKeptLogSuffixWide);
}
