#include "historial/temp_pages.h"

#include <stddef.h>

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

// The security descriptor a page is made with, self-relative: a DACL,
// protected from what the folder would pass on, that allows the user
// everything and nobody else anything, even where the temporary folder is
// shared (C:\Windows\Temp, a TEMP set to a common folder). The owner is
// left to the default: the user, or their administrators.
struct OwnAccess {
    platform::RelativeSecurityDescriptor descriptor;
    platform::AccessList list;
    platform::AllowedAccessEntry entry;
    uint8_t sid[platform::kMostSidBytes];
};
static_assert(offsetof(OwnAccess, list) == sizeof(platform::RelativeSecurityDescriptor) &&
                  offsetof(OwnAccess, sid) == offsetof(OwnAccess, entry) + 8,
              "the descriptor's parts follow one another");

// What the token says of its user, with room for the longest SID.
struct ToldUser {
    platform::TokenUser user;
    uint8_t room[platform::kMostSidBytes];
};

// The SID of the user this process runs as, from its access token, in
// `sid`; its length, or 0 when it cannot be told. The token's answer is
// checked like any other bytes: its SID must lie whole within what it wrote.
uint32_t ProcessUser(uint8_t (&sid)[platform::kMostSidBytes]) {
    platform::Handle token = nullptr;
    if (!platform::OpenProcessToken(platform::kTokenQuery, &token)) return 0;
    ToldUser told{};
    platform::Dword returned = 0;
    bool read = platform::GetTokenInformation(token, platform::kTokenUserClass, &told, sizeof told,
                                              &returned) != 0;
    platform::CloseHandle(token);
    if (!read || returned > sizeof told) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&told);
    uintptr_t at = reinterpret_cast<uintptr_t>(told.user.Sid) - reinterpret_cast<uintptr_t>(bytes);
    if (at < sizeof told.user || at > returned || returned - at < 8) return 0;
    const uint8_t* given = bytes + at;
    uint32_t length = 8 + 4u * given[1];
    if (given[0] != platform::kSidRevision || given[1] > platform::kMostSidParts ||
        length > returned - at)
        return 0;
    for (uint32_t i = 0; i < length; ++i) sid[i] = given[i];
    return length;
}

// False when the user cannot be told: a page others could read is never made.
bool MakeOwnAccess(OwnAccess& access) {
    uint32_t sidBytes = ProcessUser(access.sid);
    if (sidBytes == 0) return false;
    const auto entryBytes = static_cast<platform::Word>(sizeof access.entry + sidBytes);
    access.descriptor = {
        platform::kSecurityDescriptorRevision,
        0,
        platform::kSeDaclPresent | platform::kSeDaclProtected | platform::kSeSelfRelative,
        0,
        0,
        0,
        offsetof(OwnAccess, list)};
    access.list = {platform::kAclRevision, 0,
                   static_cast<platform::Word>(sizeof access.list + entryBytes), 1, 0};
    access.entry = {platform::kAccessAllowedAceType, 0, entryBytes, platform::kFileAllAccess};
    return true;
}

bool StartsWith(const platform::WideChar* text, const platform::WideChar* start) {
    for (; *start != 0; ++start, ++text)
        if (*text != *start) return false;
    return true;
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
    OwnAccess access;
    if (!MakeOwnAccess(access)) return platform::InvalidHandleValue();
    platform::SecurityAttributes attributes{sizeof attributes, &access, 0};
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
        // Held without sharing writes or removal until the browser has been
        // handed its name, so that nobody changes or replaces it in between.
        platform::Handle file = platform::CreateFileW(
            ToOpen(pagePath, room), platform::kGenericWrite, platform::kFileShareRead, &attributes,
            platform::kCreateNew, platform::kFileAttributeNormal, nullptr);
        if (file != platform::InvalidHandleValue()) return file;
        if (!IsTakenName(platform::GetLastError())) break;
    }
    return platform::InvalidHandleValue();
}

bool NameOpenPage(platform::Handle file, const WidePath& made, WidePath& name) {
    OpenablePath known;
    constexpr platform::Dword room = sizeof known.units / sizeof known.units[0];
    platform::SetLastError(platform::kErrorSuccess);
    platform::Dword length = platform::GetFinalPathNameByHandleW(file, known.units, room);
    if (length == 0 && platform::GetLastError() == platform::kErrorCallNotImplemented) {
        CopyPath(name, made);
        return true;
    }
    if (length == 0 || length >= room) return false;
    // The plain form where it is short enough for the shell, as the path
    // was made.
    const platform::WideChar* plain = known.units;
    ClearPath(name);
    if (length - 8 < kLongPathUnits - 2 && StartsWith(known.units, u"\\\\?\\UNC\\")) {
        AppendText(name, u"\\");
        plain += 7;
    } else if (length - 4 < kLongPathUnits && StartsWith(known.units, u"\\\\?\\")) {
        plain += 4;
    }
    AppendText(name, plain);
    return !name.cut;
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
