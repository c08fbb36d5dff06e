#include "startlog/log_file.h"

#include "facts/facts.h"
#include "startlog/platform_call.h"
#include "startlog/startup_record.h"
#include "startlog/statement_error.h"

namespace {

// The longest file name, in UTF-16 units, that the log is opened by; a longer
// one is refused rather than cut, which would name another file.
constexpr int kMaxNameUnits = 255;

struct FileEntry {
    FileNumber number;
    platform::Handle handle;
    FileEntry* next;
};

// The open files, by number.
FileEntry* FileTable = nullptr;

FileEntry* FindFile(FileNumber number) {
    for (FileEntry* entry = FileTable; entry; entry = entry->next)
        if (entry->number == number) return entry;
    return nullptr;
}

// The path as a zero-terminated UTF-16 name; false when it is empty, too long,
// or holds a wildcard.
bool ConvertFileName(const ByteText& path, platform::WideChar (&name)[kMaxNameUnits + 1]) {
    if (path.length == 0) return false;
    int byteCount = static_cast<int>(path.length);
    int units = platform::MultiByteToWideChar(platform::kCodePageAnsi, platform::kMbPrecomposed,
                                              path.bytes, byteCount, nullptr, 0);
    if (units <= 0 || units > kMaxNameUnits) return false;
    if (platform::MultiByteToWideChar(platform::kCodePageAnsi, platform::kMbPrecomposed, path.bytes,
                                      byteCount, name, units) != units)
        return false;
    name[units] = 0;
    for (int i = 0; i < units; ++i)
        if (name[i] == u'*' || name[i] == u'?') return false;
    return true;
}

StatementError CloseFileHandle(platform::Handle handle) {
    PlatformVerdict closed = CallPlatform([&] { return platform::CloseHandle(handle); }).verdict;
    return closed.failed ? closed.number : 0;
}

// Writes what is asked in one call; the bytes the system took stay written.
void WriteBytes(platform::Handle handle, const char* bytes, uint32_t count) {
    platform::Dword written = 0;
    PlatformVerdict wrote = CallPlatform([&] {
                                return platform::WriteFile(handle, bytes, count, &written, nullptr);
                            }).verdict;
    if (wrote.failed)
        RecordStatementError(wrote.number);
    else if (written < count)
        RecordStatementError(kDiskFull);
}

}  // namespace

void OpenFileAtEnd(FileNumber number, const ByteText& path) {
    platform::WideChar name[kMaxNameUnits + 1];
    if (!ConvertFileName(path, name)) return RecordStatementError(kBadFileName);
    if (number < 0) return RecordStatementError(kBadFileNumber);
    if (FindFile(number)) return RecordStatementError(kFileAlreadyOpen);
    auto* entry = static_cast<FileEntry*>(platform::HeapAlloc(sizeof(FileEntry)));
    if (!entry) return RecordStatementError(kOutOfMemory);

    platform::SecurityAttributes inheritable{sizeof(platform::SecurityAttributes), nullptr, 1};
    auto opened = CallPlatform([&] {
        return platform::CreateFileW(name, platform::kGenericRead | platform::kGenericWrite, 0,
                                     &inheritable, platform::kOpenAlways,
                                     platform::kFileAttributeNormal, nullptr);
    });
    // OPEN_ALWAYS leaves ERROR_ALREADY_EXISTS behind for an existing file, so
    // only the handle tells.
    platform::Handle handle = opened.result;
    if (handle == platform::InvalidHandleValue()) {
        platform::HeapFree(entry);
        return RecordStatementError(opened.verdict.number);
    }

    auto type = CallPlatform([&] { return platform::GetFileType(handle); });
    // With the high part passed, a low part of INVALID_SET_FILE_POINTER is a
    // real position past 4 GiB; only the last error tells a failure.
    int32_t high = 0;
    PlatformVerdict moved =
        CallPlatform([&] {
            return platform::SetFilePointer(handle, 0, &high, platform::kFileEnd);
        }).verdict;
    StatementError failure = moved.failed                             ? moved.number
                             : type.result != platform::kFileTypeDisk ? kBadFileMode
                                                                      : 0;
    if (failure != 0) {
        CloseFileHandle(handle);
        platform::HeapFree(entry);
        return RecordStatementError(failure);
    }
    *entry = {number, handle, FileTable};
    FileTable = entry;
}

void WriteTextToFile(FileNumber number, const ByteText& text) {
    FileEntry* entry = FindFile(number);
    if (!entry) return RecordStatementError(kBadFileNumber);
    if (text.length == 0) return;
    WriteBytes(entry->handle, text.bytes, text.length);
}

void WriteLineEndToFile(FileNumber number) {
    FileEntry* entry = FindFile(number);
    if (!entry) return RecordStatementError(kBadFileNumber);
    WriteBytes(entry->handle, facts::kRecordLineEnd, sizeof facts::kRecordLineEnd - 1);
}

void CloseFileNumber(FileNumber number) {
    FileEntry** link = &FileTable;
    while (*link && (*link)->number != number) link = &(*link)->next;
    FileEntry* entry = *link;
    if (!entry) return;
    *link = entry->next;
    platform::Handle handle = entry->handle;
    platform::HeapFree(entry);
    StatementError failure = CloseFileHandle(handle);
    if (failure != 0) RecordStatementError(failure);
}

void AppendToStartupLog(const char* line) {
    ErrorSlot slot;
    EnterRoutine(slot, "AppendToStartupLog");
    const ByteText parts[] = {TextOf(ProgramDirectory), TextOf(facts::kLogFileName)};
    ByteText path = JoinTexts(parts, 2);
    OpenFileAtEnd(kStartupLogFileNumber, path);
    WriteTextToFile(kStartupLogFileNumber, TextOf(line));
    WriteLineEndToFile(kStartupLogFileNumber);
    CloseFileNumber(kStartupLogFileNumber);
    ReleaseText(path);
    LeaveRoutine(slot);
}
