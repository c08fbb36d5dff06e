// The share's copy of a machine's log is years of its starts, which a
// re-imaged or restored machine no longer has: it only ever grows by what
// the local log has beyond it, and whatever else is first kept beside it,
// written anew (never renamed, so no right to delete is needed).
#include "copiar-registro/log_copy.h"

#include "copiar-registro/last_record.h"
#include "copiar-registro/share_paths.h"
#include "historial/arguments.h"
#include "historial/log_lock.h"
#include "historial/wide_path.h"
#include "platform/command_line.h"
#include "platform/copy_platform.h"
#include "platform/shell_platform.h"

namespace {

// Every open asks that a pipe's server may at most identify us (SYSTEM),
// never act as us.
constexpr platform::Dword kIdentifyOnly =
    platform::kSecuritySqosPresent | platform::kSecurityIdentification;

// A file read piece by piece at given offsets: the local log, or a file on
// the share. Every piece read of any of them looks at the local log's lock
// first and last, so that a start waits at most one piece for it.
struct Source {
    platform::Handle file;
    platform::Handle readDone;  // the local log's event for its reads; null for the others
    LockWatch* lock;            // the local log's
    int32_t failure;            // the exit code when a read of it fails
    uint64_t size;              // what is read of it; the local log may grow meanwhile
    // The local log where no lock is granted: closed, and opened again for
    // each piece alone, as a start cannot open it while anyone holds it.
    const WidePath* reopen;
};

// The pieces read and compared, on the stack: no allocation to fail.
struct Pieces {
    char first[kPieceBytes];
    char second[kPieceBytes];
};

// What the share's copy is to the local log.
enum class Relation { Same, Grown, Other };

// The routines below give an exit code: kCopied while all goes well.

// `count` bytes of `source`, open as `file`, from `offset` on, every one of
// them.
int32_t ReadOpenAt(const Source& source, platform::Handle file, uint64_t offset, char* into,
                   uint32_t count) {
    for (uint32_t got = 0; got < count;) {
        if (LockBroken(*source.lock)) return kStartArrived;
        uint64_t at = offset + got;
        platform::Overlapped io{0, 0, static_cast<platform::Dword>(at),
                                static_cast<platform::Dword>(at >> 32), source.readDone};
        platform::Dword read = 0;
        platform::SetLastError(platform::kErrorSuccess);
        bool ok = platform::ReadFile(file, into + got, count - got, nullptr, &io) != 0;
        if (ok || platform::GetLastError() == platform::kErrorIoPending)
            ok = platform::GetOverlappedResult(file, &io, &read, 1) != 0;
        // Fewer bytes than it had when opened: the file is not what it was.
        if (!ok || read == 0) return source.failure;
        got += read;
    }
    return LockBroken(*source.lock) ? kStartArrived : kCopied;
}

bool IsDiskFile(platform::Handle file) {
    return platform::GetFileType(file) == platform::kFileTypeDisk;
}

// The local log for reading alone, letting startlog append meanwhile.
platform::Handle OpenLocalFile(const WidePath& path) {
    return platform::CreateFileW(
        path.units, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
        nullptr, platform::kOpenExisting, platform::kFileFlagOverlapped | kIdentifyOnly, nullptr);
}

// `count` bytes of `source` from `offset` on, every one of them. The local
// log without a lock is opened for this piece and closed again: it only
// grows, so its bytes up to the size it had are still the same, and one
// that is gone or shorter fails the read.
int32_t ReadAt(const Source& source, uint64_t offset, char* into, uint32_t count) {
    if (!source.reopen) return ReadOpenAt(source, source.file, offset, into, count);
    platform::Handle file = OpenLocalFile(*source.reopen);
    if (file == platform::InvalidHandleValue()) return source.failure;
    int32_t result =
        IsDiskFile(file) ? ReadOpenAt(source, file, offset, into, count) : source.failure;
    platform::CloseHandle(file);
    return result;
}

bool WriteAll(platform::Handle file, const char* bytes, uint32_t count) {
    platform::Dword written = 0;
    return platform::WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

uint32_t PieceAt(uint64_t at, uint64_t end) {
    return end - at < kPieceBytes ? static_cast<uint32_t>(end - at) : kPieceBytes;
}

// `source`'s bytes from `from` to its size written to `target`.
int32_t CopyRange(const Source& source, uint64_t from, platform::Handle target,
                  int32_t writeFailure, char* piece) {
    for (uint64_t at = from; at < source.size;) {
        uint32_t count = PieceAt(at, source.size);
        int32_t read = ReadAt(source, at, piece, count);
        if (read != kCopied) return read;
        if (!WriteAll(target, piece, count)) return writeFailure;
        at += count;
    }
    return kCopied;
}

// Whether `one` and `other` hold the same first `length` bytes.
int32_t CompareRange(const Source& one, const Source& other, uint64_t length, Pieces& pieces,
                     bool& same) {
    same = true;
    for (uint64_t at = 0; at < length;) {
        uint32_t count = PieceAt(at, length);
        int32_t read = ReadAt(one, at, pieces.first, count);
        if (read == kCopied) read = ReadAt(other, at, pieces.second, count);
        if (read != kCopied) return read;
        for (uint32_t i = 0; i < count; ++i)
            if (pieces.first[i] != pieces.second[i]) same = false;
        if (!same) return kCopied;
        at += count;
    }
    return kCopied;
}

// A file on the share, opened only when it is a file on a disk: a device or
// a pipe in a name's place is not. Others may read it meanwhile, never
// write it. When it cannot be opened, `error` says why (0 for no disk file).
platform::Handle OpenOnDisk(const WidePath& path, platform::Dword access,
                            platform::Dword disposition, platform::Dword& error) {
    platform::SetLastError(platform::kErrorSuccess);
    platform::Handle file =
        platform::CreateFileW(path.units, access, platform::kFileShareRead, nullptr, disposition,
                              platform::kFileAttributeNormal | kIdentifyOnly, nullptr);
    error = platform::GetLastError();
    if (file == platform::InvalidHandleValue() || IsDiskFile(file)) return file;
    platform::CloseHandle(file);
    error = 0;
    return platform::InvalidHandleValue();
}

// A file on the share as a source, with its size, read under `lock`.
bool OpenShareSource(const WidePath& path, platform::Dword access, LockWatch* lock, int32_t failure,
                     Source& source, platform::Dword& error) {
    source = {platform::InvalidHandleValue(), nullptr, lock, failure, 0, nullptr};
    source.file = OpenOnDisk(path, access, platform::kOpenExisting, error);
    if (source.file == platform::InvalidHandleValue()) return false;
    int64_t size = -1;
    if (platform::GetFileSizeEx(source.file, &size) && size >= 0) {
        source.size = static_cast<uint64_t>(size);
        return true;
    }
    platform::CloseHandle(source.file);
    error = 0;
    return false;
}

void CloseLocalLog(Source& local) {
    if (local.readDone) platform::CloseHandle(local.readDone);
    if (local.lock->held) {
        CloseLog(local.file, local.lock);
        return;
    }
    if (local.file != platform::InvalidHandleValue()) platform::CloseHandle(local.file);
    if (local.lock->overlapped.hEvent) platform::CloseHandle(local.lock->overlapped.hEvent);
    platform::HeapFree(local.lock);
}

// The local log, under the lock that a start's open breaks where Windows
// grants it (historial/log_lock.h), which keeps it open for the run; where
// it does not, closed again at once, and opened for each piece read.
// Its bytes up to its size now are what is copied.
int32_t OpenLocalLog(const WidePath& path, Source& local) {
    local = {platform::InvalidHandleValue(), nullptr, nullptr, kLocalLogUnreadable, 0, nullptr};
    local.file = OpenLocalFile(path);
    if (local.file == platform::InvalidHandleValue()) return kLocalLogUnreadable;
    local.lock = static_cast<LockWatch*>(platform::HeapAlloc(sizeof(LockWatch)));
    if (!local.lock) {
        platform::CloseHandle(local.file);
        return kLocalLogUnreadable;
    }
    local.lock->held = false;
    local.lock->overlapped.hEvent = platform::CreateEventW();
    local.readDone = local.lock->overlapped.hEvent ? platform::CreateEventW() : nullptr;
    int64_t size = -1;
    bool ready = local.readDone && IsDiskFile(local.file);
    if (ready) RequestLock(local.file, *local.lock);
    if (ready && platform::GetFileSizeEx(local.file, &size) && size >= 0) {
        local.size = static_cast<uint64_t>(size);
        if (local.lock->held) return kCopied;
        platform::CloseHandle(local.file);
        local.file = platform::InvalidHandleValue();
        local.reopen = &path;
        return kCopied;
    }
    CloseLocalLog(local);
    return kLocalLogUnreadable;
}

// No copy on the share yet: one made, only where none is.
int32_t CreateServerLog(const WidePath& log, const Source& local, char* piece) {
    platform::Dword error = 0;
    platform::Handle file = OpenOnDisk(log, platform::kGenericWrite, platform::kCreateNew, error);
    if (file == platform::InvalidHandleValue()) return kServerLogNotWritten;
    int32_t result = CopyRange(local, 0, file, kServerLogNotWritten, piece);
    if (!platform::CloseHandle(file) && result == kCopied) result = kServerLogNotWritten;
    return result;
}

// Whether the local log begins with the share's copy, and goes on beyond it.
int32_t Relate(const Source& local, const Source& server, Pieces& pieces, Relation& relation) {
    relation = Relation::Other;
    if (server.size > local.size) return kCopied;
    bool same = false;
    int32_t result = CompareRange(local, server, server.size, pieces, same);
    if (result == kCopied && same)
        relation = server.size == local.size ? Relation::Same : Relation::Grown;
    return result;
}

// What the local log has beyond the share's copy, added at its end. A handle
// that may only add writes there whatever its position; the position is put
// there too, for a server that does not keep to that. The move is judged by
// the last error: asked for its high half, it has no failure value of its own.
int32_t AppendRest(const Source& server, const Source& local, char* piece) {
    int32_t high = 0;
    platform::SetLastError(platform::kErrorSuccess);
    platform::SetFilePointer(server.file, 0, &high, platform::kFileEnd);
    if (platform::GetLastError() != platform::kErrorSuccess) return kServerLogNotWritten;
    return CopyRange(local, server.size, server.file, kServerLogNotWritten, piece);
}

// The moment that names the kept copy: its last record's, or now when it
// holds none.
int32_t FindStamp(const Source& server, char* piece,
                  platform::WideChar (&stamp)[kStampLength + 1]) {
    RecordScan scan;
    BeginScan(scan);
    for (uint64_t at = 0; at < server.size;) {
        uint32_t count = PieceAt(at, server.size);
        int32_t read = ReadAt(server, at, piece, count);
        if (read != kCopied) return read;
        ScanBytes(scan, piece, count);
        at += count;
    }
    EndScan(scan);
    if (!scan.found) {
        platform::SystemTime now{};
        platform::GetLocalTime(&now);
        RecordTextOf(now, scan.last);
    }
    StampOf(scan.last, stamp);
    return kCopied;
}

// A name taken by the very bytes to keep: an earlier run kept them and then
// could not replace the log.
int32_t IsKeptAlready(const WidePath& kept, const Source& server, Pieces& pieces, bool& same) {
    same = false;
    Source earlier{};
    platform::Dword error = 0;
    if (!OpenShareSource(kept, platform::kGenericRead, server.lock, kKeptCopyNotWritten, earlier,
                         error))
        return kCopied;
    int32_t result = kCopied;
    if (earlier.size == server.size)
        result = CompareRange(server, earlier, server.size, pieces, same);
    platform::CloseHandle(earlier.file);
    // An earlier file that cannot be read through is simply not the same.
    if (result == kKeptCopyNotWritten) {
        same = false;
        result = kCopied;
    }
    return result;
}

// Written, every byte counted, and on the server before the log is touched.
int32_t WriteKeptCopy(platform::Handle file, const Source& server, char* piece) {
    int32_t result = CopyRange(server, 0, file, kKeptCopyNotWritten, piece);
    if (result == kCopied && !platform::FlushFileBuffers(file)) result = kKeptCopyNotWritten;
    if (!platform::CloseHandle(file) && result == kCopied) result = kKeptCopyNotWritten;
    return result;
}

// The share's copy kept beside it under a new name, " (2)", " (3)"... where
// the name is taken.
int32_t KeepServerCopy(const WidePath& folder, const Source& server, Pieces& pieces) {
    platform::WideChar stamp[kStampLength + 1];
    int32_t result = FindStamp(server, pieces.first, stamp);
    if (result != kCopied) return result;
    WidePath kept;
    for (uint32_t number = 1; number <= kKeptNameAttempts; ++number) {
        NameKeptLog(folder, stamp, number, kept);
        if (kept.cut) break;
        platform::Dword error = 0;
        platform::Handle file =
            OpenOnDisk(kept, platform::kGenericWrite, platform::kCreateNew, error);
        if (file != platform::InvalidHandleValue())
            return WriteKeptCopy(file, server, pieces.first);
        if (error != platform::kErrorFileExists && error != platform::kErrorAlreadyExists) break;
        bool same = false;
        result = IsKeptAlready(kept, server, pieces, same);
        if (result != kCopied || same) return result;
    }
    return kKeptCopyNotWritten;
}

// The log given the local log's bytes, once its own are kept: written over
// from its start, then ended where the local log ends. A log that is no
// longer the size kept has changed meanwhile, and is left alone.
int32_t ReplaceServerLog(const WidePath& log, uint64_t keptSize, const Source& local, char* piece) {
    Source server{};
    platform::Dword error = 0;
    if (!OpenShareSource(log, platform::kGenericWrite, local.lock, kServerLogNotWritten, server,
                         error))
        return kServerLogNotWritten;
    int32_t result = kServerLogNotWritten;
    if (server.size == keptSize) {
        result = CopyRange(local, 0, server.file, kServerLogNotWritten, piece);
        if (result == kCopied && !platform::SetEndOfFile(server.file))
            result = kServerLogNotWritten;
    }
    if (!platform::CloseHandle(server.file) && result == kCopied) result = kServerLogNotWritten;
    return result;
}

int32_t CopyToShare(const WidePath& folder, const Source& local, Pieces& pieces) {
    WidePath log;
    NameServerLog(folder, log);
    if (log.cut) return kServerUnreachable;
    // Read, and add to its end: all a grown log needs of the share.
    Source server{};
    platform::Dword error = 0;
    if (!OpenShareSource(log, platform::kGenericRead | platform::kFileAppendData, local.lock,
                         kServerUnreachable, server, error))
        return error == platform::kErrorFileNotFound ? CreateServerLog(log, local, pieces.first)
                                                     : kServerUnreachable;
    Relation relation = Relation::Other;
    int32_t result = Relate(local, server, pieces, relation);
    if (result == kCopied && relation == Relation::Grown)
        result = AppendRest(server, local, pieces.first);
    if (result == kCopied && relation == Relation::Other)
        result = KeepServerCopy(folder, server, pieces);
    if (!platform::CloseHandle(server.file) && result == kCopied && relation == Relation::Grown)
        result = kServerLogNotWritten;
    if (result == kCopied && relation == Relation::Other)
        result = ReplaceServerLog(log, server.size, local, pieces.first);
    return result;
}

// Exactly one argument, not empty: the share's folder.
bool ReadShareArgument(const platform::WideChar* commandLine, Argument& share) {
    const platform::WideChar* at = ProgramNameEnd(commandLine);
    Argument extra;
    return NextArgument(at, share) && share.length > 0 && !NextArgument(at, extra);
}

}  // namespace

int32_t CopyLog(const platform::WideChar* commandLine) {
    Argument share;
    if (!ReadShareArgument(commandLine, share)) return kWrongArguments;
    WidePath folder;
    bool refused = false;
    if (!FindMachineFolder(share, folder, refused))
        return refused ? kWrongArguments : kServerUnreachable;
    WidePath localPath;
    if (!FindLocalLog(localPath)) return kLocalLogUnreadable;
    Source local{};
    int32_t result = OpenLocalLog(localPath, local);
    if (result != kCopied) return result;
    Pieces pieces;
    result = CopyToShare(folder, local, pieces);
    CloseLocalLog(local);
    return result;
}
