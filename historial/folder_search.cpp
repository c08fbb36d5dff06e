#include "historial/folder_search.h"

#include "facts/facts.h"
#include "historial/long_path.h"
#include "platform/shell_platform.h"

namespace {

// Each level adds at least a unit and a backslash to a path that fits.
constexpr uint32_t kMostDepth = facts::kPathUnits / 2;

platform::WideChar LowerCase(platform::WideChar unit) {
    if (unit >= u'A' && unit <= u'Z') return static_cast<platform::WideChar>(unit + 32);
    return unit;
}

// Whether `name` begins with `prefix`, as Windows compares names: without
// regard to case, and a copy may have come back upper-cased. Gives where the
// rest begins, or null.
const platform::WideChar* AfterPrefix(const platform::WideChar* name,
                                      const platform::WideChar* prefix) {
    for (; *prefix != 0; ++name, ++prefix)
        if (LowerCase(*name) != LowerCase(*prefix)) return nullptr;
    return name;
}

// The log, or a machine's earlier history kept beside it under the kept
// log's name: any name between its prefix and suffix, so that a copy Windows
// numbered or someone dated by hand is read too.
bool IsLogName(const platform::WideChar* name) {
    const platform::WideChar* rest = AfterPrefix(name, facts::kLogFileNameWide);
    if (rest && *rest == 0) return true;
    rest = AfterPrefix(name, facts::kKeptLogPrefixWide);
    if (!rest) return false;
    const uint32_t restLength = WideLength(rest);
    const uint32_t suffixLength = WideLength(facts::kKeptLogSuffixWide);
    if (restLength < suffixLength) return false;
    rest = AfterPrefix(rest + restLength - suffixLength, facts::kKeptLogSuffixWide);
    return rest && *rest == 0;
}

bool IsDotEntry(const platform::WideChar* name) {
    return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// The search of `folder`'s entries, its first in `found`. A folder with no
// entry at all (a drive's empty root) is searched, and gives no search;
// any other failure is the folder's, in `error`.
platform::Handle BeginSearch(WidePath& folder, platform::FoundEntry& found,
                             platform::Dword& error) {
    uint32_t length = folder.length;
    AppendText(folder, u"*");
    platform::Handle search = platform::InvalidHandleValue();
    error = platform::kErrorFilenameExcedRange;
    if (!folder.cut) {
        OpenablePath room;
        platform::SetLastError(platform::kErrorSuccess);
        search = platform::FindFirstFileW(ToOpenLiterally(folder, room), &found);
        error = search == platform::InvalidHandleValue() ? platform::GetLastError() : 0;
        if (error == platform::kErrorFileNotFound) error = 0;
    }
    CutBackTo(folder, length);
    return search;
}

// The next entry of `search`, the search open in `folder`; false at its end,
// and once the list could not grow, which ends the run. A listing that breaks
// off names its folder, whose logs the page may then lack.
bool NextEntry(platform::Handle search, platform::FoundEntry& found, const WidePath& folder,
               LogList& list) {
    if (list.outOfMemory) return false;
    platform::SetLastError(platform::kErrorSuccess);
    if (platform::FindNextFileW(search, &found)) return true;
    platform::Dword error = platform::GetLastError();
    if (error != platform::kErrorNoMoreFiles) NoteUnsearched(list, folder, error);
    return false;
}

}  // namespace

// Depth first, without recursion: one search open a level, and the path
// grown and cut back in place.
uint32_t ListLogsUnder(WidePath& folder, LogList& list, bool& searched) {
    const uint32_t top = folder.length;
    platform::Handle searches[kMostDepth];
    uint32_t lengths[kMostDepth];
    platform::FoundEntry found;
    platform::Dword error = 0;
    uint32_t foundLogs = 0;
    uint32_t depth = 0;
    platform::Handle search = BeginSearch(folder, found, error);
    searched = error == 0;
    if (error != 0) NoteUnsearched(list, folder, error);
    if (search == platform::InvalidHandleValue()) return 0;
    searches[depth] = search;
    lengths[depth++] = folder.length;
    bool more = true;
    while (depth > 0) {
        if (!more) {
            platform::FindClose(searches[--depth]);
            if (depth == 0) break;
            CutBackTo(folder, lengths[depth - 1]);
            more = NextEntry(searches[depth - 1], found, folder, list);
            continue;
        }
        const platform::Dword attributes = found.dwFileAttributes;
        const bool isFolder = (attributes & platform::kFileAttributeDirectory) != 0;
        // A junction may lead back above itself; what it leads to is
        // searched where it really is, if it is under the folder at all.
        if (isFolder && !IsDotEntry(found.cFileName) &&
            (attributes & platform::kFileAttributeReparsePoint) == 0) {
            AppendText(folder, found.cFileName);
            AppendText(folder, u"\\");
            // Too deep or too long a path to search: counted, as it cannot
            // be named whole.
            if (folder.cut || depth == kMostDepth) {
                ++list.leftOut.unsearched;
            } else {
                search = BeginSearch(folder, found, error);
                if (error != 0) NoteUnsearched(list, folder, error);
                if (search != platform::InvalidHandleValue()) {
                    searches[depth] = search;
                    lengths[depth++] = folder.length;
                    continue;
                }
            }
        } else if (!isFolder && IsLogName(found.cFileName)) {
            ++foundLogs;
            AppendText(folder, found.cFileName);
            // Never cut, as a cut path would name some other file: one too
            // long is named on the page, whole, as left out.
            ListLog(list, folder.units, folder.length, folder.cut ? found.cFileName : u"",
                    folder.cut ? Listed::TooLong : Listed::Carried);
        }
        CutBackTo(folder, lengths[depth - 1]);
        more = NextEntry(searches[depth - 1], found, folder, list);
    }
    CutBackTo(folder, top);
    return foundLogs;
}
