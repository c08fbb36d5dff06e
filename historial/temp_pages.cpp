#include "historial/temp_pages.h"

#include "facts/facts.h"
#include "historial/long_path.h"
#include "platform/shell_platform.h"

namespace {

// "Historial de Arranques (startlog) " then the process and a counter, each
// in lowercase hex, then ".html": 0000002a-0000.
constexpr platform::WideChar kPagePrefix[] = u"Historial de Arranques (startlog) ";
constexpr platform::WideChar kPageSuffix[] = u".html";
constexpr uint32_t kProcessDigits = 8;
constexpr uint32_t kCounterDigits = 4;
// A name taken (a page of an earlier process with the same number, a folder,
// a file that may not be replaced) moves on to the next.
constexpr uint32_t kPageAttempts = 16;

void AppendHex(WidePath& path, uint32_t value, uint32_t digits) {
    platform::WideChar units[8];
    for (uint32_t i = digits; i > 0; --i, value >>= 4)
        units[i - 1] = static_cast<platform::WideChar>(u"0123456789abcdef"[value & 0xF]);
    AppendUnits(path, units, digits);
}

bool IsHexDigit(platform::WideChar unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f');
}

// Exactly a name this program gives its pages, and nothing else.
bool IsOwnPageName(const platform::WideChar* name) {
    const platform::WideChar* at = name;
    for (const platform::WideChar* p = kPagePrefix; *p != 0; ++p, ++at)
        if (*at != *p) return false;
    for (uint32_t i = 0; i < kProcessDigits; ++i, ++at)
        if (!IsHexDigit(*at)) return false;
    if (*at++ != u'-') return false;
    for (uint32_t i = 0; i < kCounterDigits; ++i, ++at)
        if (!IsHexDigit(*at)) return false;
    for (const platform::WideChar* s = kPageSuffix; *s != 0; ++s, ++at)
        if (*at != *s) return false;
    return *at == 0;
}

uint64_t Ticks(const platform::FileClock& clock) {
    return static_cast<uint64_t>(clock.dwHighDateTime) << 32 | clock.dwLowDateTime;
}

bool IsTakenName(platform::Dword error) {
    return error == platform::kErrorFileExists || error == platform::kErrorAlreadyExists ||
           error == platform::kErrorAccessDenied || error == platform::kErrorSharingViolation;
}

}  // namespace

bool FindTempFolder(WidePath& folder) {
    ClearPath(folder);
    platform::Dword length = platform::GetTempPathW(facts::kPathUnits, folder.units);
    if (length == 0 || length >= facts::kPathUnits) {
        ClearPath(folder);
        return false;
    }
    folder.length = length;
    if (folder.units[length - 1] != u'\\') AppendText(folder, u"\\");
    return !folder.cut;
}

platform::Handle CreateOwnPage(const WidePath& folder, WidePath& pagePath) {
    platform::Dword process = platform::GetCurrentProcessId();
    for (uint32_t attempt = 0; attempt < kPageAttempts; ++attempt) {
        pagePath = folder;
        AppendText(pagePath, kPagePrefix);
        AppendHex(pagePath, process, kProcessDigits);
        AppendText(pagePath, u"-");
        AppendHex(pagePath, attempt, kCounterDigits);
        AppendText(pagePath, kPageSuffix);
        if (pagePath.cut) break;
        OpenablePath room;
        platform::SetLastError(platform::kErrorSuccess);
        platform::Handle file =
            platform::CreateFileW(ToOpen(pagePath, room), platform::kGenericWrite, 0, nullptr,
                                  platform::kCreateNew, platform::kFileAttributeNormal, nullptr);
        if (file != platform::InvalidHandleValue()) return file;
        if (!IsTakenName(platform::GetLastError())) break;
    }
    return platform::InvalidHandleValue();
}

void RemoveOldPages(const WidePath& folder) {
    WidePath pattern = folder;
    AppendText(pattern, kPagePrefix);
    AppendText(pattern, u"*");
    AppendText(pattern, kPageSuffix);
    if (pattern.cut) return;
    platform::FileClock now{};
    platform::GetSystemTimeAsFileTime(&now);
    OpenablePath room;
    platform::FoundEntry found;
    platform::Handle search = platform::FindFirstFileW(ToOpen(pattern, room), &found);
    if (search == platform::InvalidHandleValue()) return;
    WidePath page;
    do {
        bool isFile = (found.dwFileAttributes & platform::kFileAttributeDirectory) == 0;
        uint64_t written = Ticks(found.ftLastWriteTime);
        if (!isFile || !IsOwnPageName(found.cFileName) || written > Ticks(now) ||
            Ticks(now) - written <= kOldPageAge)
            continue;
        page = folder;
        AppendText(page, found.cFileName);
        if (!page.cut) platform::DeleteFileW(ToOpen(page, room));
    } while (platform::FindNextFileW(search, &found));
    platform::FindClose(search);
}
