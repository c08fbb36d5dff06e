/*
 * Stands in for the Windows API in the unit tests. Each platform:: call here notes itself in
 * world->calls with its arguments, may be made to fail by a CallFault counted per name or over all
 * fallible calls, and acts on the one World that Reset makes, where files are kept under their
 * upper-cased full paths and handles are numbers drawn from a counter for their kind. Reset must
 * come before any call, since every call reads `world`; MarkStart then clears the record and the
 * counts a test measures from. ExitProcess leaves through a longjmp to RunUntilExit, and a start's
 * line can reach a log through StartArrives or a chosen ReadFile.
 */
#include "platform/in_memory_windows.h"

#include "facts/facts.h"
#include "platform/copy_platform.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fake {

// Writes each field's digits over the record shape from the last digit back, so only the field's
// lowest digits are kept: a day of 7 gives "07", and a year of 12345 put in 4 digits gives "2345".
std::string RecordLine(const platform::SystemTime& clock) {
    std::string line = facts::kRecordShape;
    auto put = [&](uint32_t at, unsigned value, uint32_t digits) {
        for (uint32_t i = digits; i > 0; --i, value /= 10)
            line[at + i - 1] = static_cast<char>('0' + value % 10);
    };
    put(facts::kRecordDayAt, clock.wDay, 2);
    put(facts::kRecordMonthAt, clock.wMonth, 2);
    put(facts::kRecordYearAt, clock.wYear, 4);
    put(facts::kRecordHourAt, clock.wHour, 2);
    put(facts::kRecordMinuteAt, clock.wMinute, 2);
    put(facts::kRecordSecondAt, clock.wSecond, 2);
    return line + facts::kRecordLineEnd;
}

namespace {

// The world every call acts on; null until the first Reset, and every call here dereferences it.
World* world = nullptr;
// Points at RunUntilExit's jump buffer only while its body runs; ExitProcess at any other time is
// a misuse.
std::jmp_buf* exitJump = nullptr;
// How many fallible calls of each name, and of all names, FaultFor has counted, so that a fault
// can hit the nth one; Reset and MarkStart set both back to zero.
std::map<std::string, long> callCounts;
long fallibleCalls = 0;
// TLS slots, indexed by the value TlsAlloc gave. A freed slot stays in both vectors marked not in
// use, so an index is never handed out twice.
std::vector<void*> tlsValues;
std::vector<bool> tlsInUse;

// Only a to z are folded, so paths compare without regard to case for ASCII letters alone.
char16_t UpperUnit(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
}

std::u16string Upper(std::u16string text) {
    for (auto& unit : text) unit = UpperUnit(unit);
    return text;
}

// The \\?\ forms name what the plain ones do.
std::u16string WithoutLongForm(const std::u16string& name) {
    // "\\?\UNC\server\share" becomes "\\server\share": substr(7) keeps the single backslash before
    // the server and one more is put in front of it.
    if (name.rfind(u"\\\\?\\UNC\\", 0) == 0) return u"\\" + name.substr(7);
    if (name.rfind(u"\\\\?\\", 0) == 0) return name.substr(4);
    return name;
}

// The plain form stops at 259 units, as Windows does for a program that has
// not declared itself aware of longer paths.
bool TooLongUnprefixed(const std::u16string& name) {
    return name.size() >= 260 && name.rfind(u"\\\\?\\", 0) != 0;
}

// What Win32 makes of a plain path's names, and never of a \\?\ one's: a
// name that ends in one dot loses it, and the last name loses every dot and
// space it ends in ("." and ".." aside), so that "B.\\x" and "B. " reach B.
std::u16string TrimmedAsWin32Does(const std::u16string& name) {
    if (name.rfind(u"\\\\?\\", 0) == 0) return name;
    std::u16string trimmed;
    size_t start = 0;
    while (true) {
        size_t end = name.find(u'\\', start);
        bool last = end == std::u16string::npos;
        std::u16string part = name.substr(start, last ? std::u16string::npos : end - start);
        // "." and ".." are kept as they stand, and FullPath does not resolve them either.
        if (part != u"." && part != u"..") {
            if (last) {
                // "B. ." as the last name loses units until "B" is left.
                while (!part.empty() && (part.back() == u'.' || part.back() == u' '))
                    part.pop_back();
            } else if (part.size() > 1 && part.back() == u'.') {
                part.pop_back();
            }
        }
        trimmed += part;
        if (last) return trimmed;
        trimmed += u'\\';
        start = end + 1;
    }
}

// Names the file a given path reaches, in the form world->files is keyed by. A drive letter and
// colon, or two leading backslashes, make it absolute; any other name is joined to the current
// directory with a backslash, and the whole is upper-cased.
std::u16string FullPath(const std::u16string& given) {
    std::u16string name = WithoutLongForm(TrimmedAsWin32Does(given));
    bool absolute = (name.size() >= 2 && name[1] == u':') || name.rfind(u"\\\\", 0) == 0;
    return Upper(absolute ? name : world->currentDirectory + u"\\" + name);
}

std::u16string ParentOf(const std::u16string& path) {
    auto slash = path.rfind(u'\\');
    // A path with no backslash has the empty parent, which names a directory only if an empty one
    // is listed.
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string LastName(const std::u16string& path) {
    auto slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Whether `path` is `upper`, an upper-cased path, compared unit by unit from
// the end, where paths differ most: a search of a folder of thousands asks it
// of every folder in the world.
bool SamePath(const std::u16string& path, const std::u16string& upper) {
    if (path.size() != upper.size()) return false;
    size_t at = upper.size();
    while (at > 0 && UpperUnit(path[at - 1]) == upper[at - 1]) --at;
    return at == 0;
}

bool IsDirectory(const std::u16string& path) {
    for (const auto& directory : world->directories)
        if (SamePath(directory, path)) return true;
    return false;
}

// Whether `path` lies directly in `upper`, an upper-cased folder.
bool DirectlyIn(const std::u16string& path, const std::u16string& upper) {
    // "C:\A\B" lies directly in "C:\A"; "C:\A\B\C" does not, since a backslash follows; nor does
    // "C:\AB", whose unit after "C:\A" is not a backslash.
    if (path.size() <= upper.size() || path[upper.size()] != u'\\' ||
        path.find(u'\\', upper.size() + 1) != std::u16string::npos)
        return false;
    for (size_t at = 0; at < upper.size(); ++at)
        if (UpperUnit(path[at]) != upper[at]) return false;
    return true;
}

// The reference is to the last record and holds only until the next call is noted, as a push_back
// may move the vector. FaultFor marks calls.back(), so a call must be noted before it asks for its
// fault.
Call& NoteCall(const std::string& name, std::vector<uint64_t> args, std::string text = {}) {
    world->calls.push_back({name, std::move(args), std::move(text)});
    return world->calls.back();
}

uint64_t Pointer(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// Counts a call that can be made to fail and gives the fault that hits it.
const CallFault* FaultFor(const std::string& name) {
    world->calls.back().fallible = true;
    // Both counts rise before any fault is looked at, so the nth call is counted even when no
    // fault matches it.
    long nthOfName = ++callCounts[name];
    long nthOverall = ++fallibleCalls;
    for (const auto& fault : world->faults) {
        // A fault with no name counts every fallible call; a named one counts only its own calls;
        // for any other call it does not apply. The first fault in the list that hits wins:
        // {"ReadFile", nth 2} hits only the second ReadFile, and with `persistent` every ReadFile
        // after it too.
        long nth = fault.name.empty() ? nthOverall : fault.name == name ? nthOfName : -1;
        if (nth < 0) continue;
        if (nth == fault.nth || (fault.persistent && nth > fault.nth)) return &fault;
    }
    return nullptr;
}

// True when a fault hits this call: the call then fails with the fault's
// error as the last error, and gives its failure value.
bool Faulted(const std::string& name) {
    const CallFault* fault = FaultFor(name);
    if (fault) world->lastError = fault->error;
    return fault != nullptr;
}

// Numbers of the system that the program does not name itself.
constexpr Dword kErrorInvalidHandle = 6;
constexpr Dword kFileTypeChar = 2;
constexpr Dword kFileTypePipe = 3;
constexpr Dword kReportedMajorVersion = 10;
// A fixed, non-null value given for any module that is asked for.
const auto kModuleBase = reinterpret_cast<platform::ModuleHandle>(0x400000);

// The file behind an open handle; nothing, with ERROR_INVALID_HANDLE, for a
// handle that is not open.
File* OpenFileOf(platform::Handle handle) {
    auto open = world->openHandles.find(Pointer(handle));
    // Folder handles are in openHandles too, but have no file behind them, so they count here as
    // not open.
    if (open != world->openHandles.end() && !world->folderHandles.count(Pointer(handle)))
        return &world->files[open->second];
    world->lastError = kErrorInvalidHandle;
    return nullptr;
}

bool IsLeadByte(uint8_t byte) {
    // Lead bytes exist only where the world has a double-byte code page; in any other world every
    // byte stands alone.
    return world->doubleByteCodePage &&
           ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

void ReportMisuse(const std::string& what) {
    std::fprintf(stderr, "misuse of the in-memory Windows: %s\n", what.c_str());
    std::abort();
}

}  // namespace

// Tests may put a function of their own here. The default aborts, so the code that follows a
// Misuse call runs only under such a replacement, which then sees the call's failure value.
void (*Misuse)(const std::string& what) = ReportMisuse;

// Valid only after Reset, as `world` is null before it.
World& TheWorld() { return *world; }

long LiveTlsIndexes() {
    long live = 0;
    // TlsAlloc's indexes not yet given back by TlsFree.
    for (bool inUse : tlsInUse) live += inUse;
    return live;
}

void Reset() {
    if (world) {
        // Memory the program left allocated is freed here, so what one test keeps does not count
        // in the next.
        for (auto& [memory, size] : world->liveAllocations) std::free(memory);
        delete world;
    }
    world = new World;
    callCounts.clear();
    fallibleCalls = 0;
    tlsValues.clear();
    tlsInUse.clear();
}

std::optional<unsigned> RunUntilExit(const std::function<void()>& body) {
    // ExitProcess jumps back here. The routines it leaves hold nothing that
    // needs destroying: the program's frames are plain data.
    std::jmp_buf jump;
    exitJump = &jump;
    // setjmp gives 0 on the way in and nonzero when ExitProcess jumps back, which then returns the
    // exit code ExitProcess stored. A body that returns by itself gives no exit code.
    if (setjmp(jump) == 0) {
        body();
        exitJump = nullptr;
        return std::nullopt;
    }
    exitJump = nullptr;
    return world->exitCode;
}

std::u16string FileKey(const std::u16string& path) { return FullPath(path); }

std::optional<std::string> FileContent(const std::u16string& path) {
    // The key is only upper-cased here, not resolved, so `path` must already be a full plain path,
    // such as FileKey gives. The unstored leading zeros come back as real zeros in front of the
    // bytes.
    auto found = world->files.find(Upper(path));
    if (found == world->files.end()) return std::nullopt;
    return std::string(found->second.hole, '\0') + found->second.bytes;
}

File& PutFile(const std::u16string& path, std::string bytes) {
    // Keyed like FileContent, by the upper-cased path as given. An existing file keeps its other
    // fields, `hole` among them; `name` keeps the case given, which searches and
    // GetFinalPathNameByHandleW then show.
    File& file = world->files[Upper(path)];
    file.bytes = std::move(bytes);
    file.name = LastName(path);
    file.writtenAt = world->fileTimeNow;
    return file;
}

std::u16string Utf16(const std::string& bytes) {
    std::u16string text;
    // Each byte becomes the unit of the same number, so bytes read as Latin-1.
    for (unsigned char byte : bytes) text.push_back(byte);
    return text;
}

std::string Narrow(const std::u16string& text) {
    std::string bytes;
    // A unit above 0xFF becomes '#', so a test reading CreateFileW's recorded name sees '#' where
    // such a unit was.
    for (char16_t unit : text) bytes.push_back(unit < 0x100 ? static_cast<char>(unit) : '#');
    return bytes;
}

std::string Utf8(const std::u16string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        // A high surrogate joins the unit after it: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600, written as F0 9F 98 80.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size())
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | code >> 6);
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | code >> 12);
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | code >> 18);
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

// Copies of the records, in the order the calls were made since the last MarkStart or Reset.
std::vector<Call> CallsNamed(const std::string& name) {
    std::vector<Call> named;
    for (const auto& call : world->calls)
        if (call.name == name) named.push_back(call);
    return named;
}

long CountCalls(const std::string& name) { return static_cast<long>(CallsNamed(name).size()); }

bool ErrorModeRestoredAfterEachCall() {
    const unsigned disciplineMode =
        platform::kSemFailCriticalErrors | platform::kSemNoOpenFileErrorBox;
    // The calls must come in pairs: the first sets the mode the programs use, and the second puts
    // back the mode the first replaced, which the first noted as its second argument. From mode 0
    // that is (mode, 0) then (0, mode); an odd count fails at once.
    std::vector<Call> switches = CallsNamed("SetErrorMode");
    if (switches.size() % 2 != 0) return false;
    for (size_t i = 0; i < switches.size(); i += 2) {
        if (switches[i].args[0] != disciplineMode) return false;
        if (switches[i + 1].args[0] != switches[i].args[1]) return false;
    }
    return true;
}

}  // namespace fake

using namespace fake;

namespace platform {

unsigned SetErrorMode(unsigned mode) {
    unsigned previous = world->errorMode;
    world->errorMode = mode;
    // The mode replaced is kept with the call, for ErrorModeRestoredAfterEachCall.
    NoteCall("SetErrorMode", {mode, previous});
    return previous;
}

void SetLastError(Dword code) {
    NoteCall("SetLastError", {code});
    world->lastError = code;
}

Dword GetLastError() {
    // The value given is kept with the call, so a test can see which error the program read.
    NoteCall("GetLastError", {world->lastError});
    return world->lastError;
}

void* HeapAlloc(size_t bytes) {
    // Allocations are counted from the last MarkStart or Reset. A failAllocationAt of 0 fails
    // none; 3 fails the third alone, or with allocationsFailFromThen the third and every one after
    // it.
    long nth = ++world->allocations;
    bool fails = world->failAllocationAt != 0 &&
                 (nth == world->failAllocationAt ||
                  (world->allocationsFailFromThen && nth > world->failAllocationAt));
    NoteCall("HeapAlloc", {bytes, fails});
    if (fails) return nullptr;
    void* memory = std::malloc(bytes);
    world->liveAllocations[memory] = bytes;
    world->liveBytes += bytes;
    if (world->liveBytes > world->peakLiveBytes) world->peakLiveBytes = world->liveBytes;
    return memory;
}

void HeapFree(void* memory) {
    NoteCall("HeapFree", {Pointer(memory)});
    auto live = world->liveAllocations.find(memory);
    // Memory HeapAlloc did not give, or gave and has had back already, is a misuse.
    if (live == world->liveAllocations.end()) {
        Misuse("HeapFree of memory that is not allocated");
        return;
    }
    world->liveBytes -= live->second;
    world->liveAllocations.erase(live);
    std::free(memory);
}

Dword TlsAlloc() {
    NoteCall("TlsAlloc", {});
    if (Faulted("TlsAlloc")) return kTlsOutOfIndexes;
    tlsValues.push_back(nullptr);
    tlsInUse.push_back(true);
    // The index is the slot's place in the vectors; with two slots made, the next TlsAlloc gives 2
    // whatever has been freed.
    return static_cast<Dword>(tlsValues.size() - 1);
}

Bool TlsSetValue(Dword index, void* value) {
    NoteCall("TlsSetValue", {index, Pointer(value)});
    if (Faulted("TlsSetValue")) return 0;
    if (index >= tlsValues.size() || !tlsInUse[index]) return 0;
    tlsValues[index] = value;
    return 1;
}

void* TlsGetValue(Dword index) {
    // Neither noted nor ever faulted; a freed or unknown index gives null.
    if (index >= tlsValues.size() || !tlsInUse[index]) return nullptr;
    return tlsValues[index];
}

Bool TlsFree(Dword index) {
    NoteCall("TlsFree", {index});
    // A second TlsFree of the same index fails.
    if (index >= tlsValues.size() || !tlsInUse[index]) return 0;
    tlsInUse[index] = false;
    return 1;
}

ModuleHandle GetModuleHandleA(const char* moduleName) {
    NoteCall("GetModuleHandleA", {Pointer(moduleName)});
    if (Faulted("GetModuleHandleA")) return nullptr;
    return kModuleBase;
}

ModuleHandle GetModuleHandleW(const WideChar* moduleName) {
    NoteCall("GetModuleHandleW", {Pointer(moduleName)});
    if (Faulted("GetModuleHandleW")) return nullptr;
    return kModuleBase;
}

Dword GetModuleFileNameA(ModuleHandle module, char* fileName, Dword size) {
    NoteCall("GetModuleFileNameA", {Pointer(module), size});
    if (Faulted("GetModuleFileNameA")) return 0;
    const std::string& path = world->modulePath;
    // A path that fits is copied whole with its zero, and its length is the result.
    if (path.size() < size) {
        path.copy(fileName, path.size());
        fileName[path.size()] = 0;
        return static_cast<Dword>(path.size());
    }
    // A path that does not fit gives `size` either way: cut to `size` units with no zero when the
    // world asks for that, or else cut to `size` - 1 with a zero and ERROR_INSUFFICIENT_BUFFER. A
    // 10-unit path with room for 8 gives 7 units and the zero.
    if (world->unterminatedCutPath) {
        path.copy(fileName, size);
    } else {
        path.copy(fileName, size - 1);
        fileName[size - 1] = 0;
        world->lastError = kErrorInsufficientBuffer;
    }
    return size;
}

Bool GetVersionExA(VersionInfo* version) {
    NoteCall("GetVersionExA", {version->dwOSVersionInfoSize});
    if (Faulted("GetVersionExA")) return 0;
    // Only the major version and the platform are filled in; every other field keeps what the
    // caller put there.
    version->dwMajorVersion = kReportedMajorVersion;
    version->dwPlatformId = world->platformId;
    return 1;
}

void GetStartupInfoA(StartupInfo* startup) {
    NoteCall("GetStartupInfoA", {startup->cb, startup->dwFlags});
    startup->dwFlags = world->startupFlags;
    startup->wShowWindow = world->showWindow;
}

const WideChar* GetCommandLineW() {
    NoteCall("GetCommandLineW", {});
    // The pointer is into the world's own string, and holds while that string is unchanged and
    // until the next Reset.
    return world->commandLine.c_str();
}

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style) {
    // The text is kept with the call for the test to read; the box always answers 1 and cannot be
    // made to fail.
    NoteCall("MessageBoxA", {Pointer(owner), Pointer(caption), style}, text);
    return 1;
}

void ExitProcess(unsigned exitCode) {
    NoteCall("ExitProcess", {exitCode});
    // The code is stored before the jump, for RunUntilExit to return.
    world->exitCode = exitCode;
    if (!exitJump) {
        Misuse("ExitProcess(" + std::to_string(exitCode) + ") outside RunUntilExit");
        std::abort();
    }
    std::longjmp(*exitJump, 1);
}

void GetLocalTime(SystemTime* clock) {
    NoteCall("GetLocalTime", {});
    // The call has no failure result; a fault only leaves a last error.
    Faulted("GetLocalTime");
    *clock = world->clock;
}

Bool IsDBCSLeadByte(uint8_t byte) {
    NoteCall("IsDBCSLeadByte", {byte});
    return IsLeadByte(byte);
}

int MultiByteToWideChar(unsigned codePage, Dword flags, const char* bytes, int byteCount,
                        WideChar* wide, int wideCount) {
    NoteCall("MultiByteToWideChar",
             {codePage, flags, static_cast<uint64_t>(byteCount), static_cast<uint64_t>(wideCount)},
             std::string(bytes, byteCount));
    if (Faulted("MultiByteToWideChar")) return 0;
    std::u16string converted;
    for (int i = 0; i < byteCount; ++i) {
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        // A lead byte and the byte after it become one unit: 0x82 0xA0 gives 0x4E00 + 0x2A0 =
        // 0x50A0. A lead byte that ends the input stands alone.
        if (IsLeadByte(byte) && i + 1 < byteCount) {
            converted.push_back(static_cast<char16_t>(
                0x4E00 + ((byte << 8 | static_cast<uint8_t>(bytes[++i])) & 0x0FFF)));
        } else {
            converted.push_back(byte);
        }
    }
    // With no room given, only the number of units the bytes need is returned; nothing is written.
    if (wideCount == 0) return static_cast<int>(converted.size());
    if (static_cast<int>(converted.size()) > wideCount) {
        world->lastError = kErrorInsufficientBuffer;
        return 0;
    }
    // Exactly the converted units are copied, with no terminating zero after them.
    converted.copy(wide, converted.size());
    return static_cast<int>(converted.size());
}

namespace {

// A self-relative security descriptor's bytes, as far as its parts reach.
std::string DescriptorBytes(const void* given) {
    const auto* bytes = static_cast<const uint8_t*>(given);
    const auto* descriptor = static_cast<const RelativeSecurityDescriptor*>(given);
    // Only a self-relative descriptor can be copied as one run of bytes; one whose parts are
    // reached by pointers is a misuse.
    if (!(descriptor->Control & kSeSelfRelative)) {
        Misuse("a security descriptor in pieces, which the tests cannot read back");
        return {};
    }
    size_t end = sizeof *descriptor;
    // The copy reaches the furthest part: a SID ends 8 bytes plus 4 for each of the
    // sub-authorities its second byte counts, and an ACL ends AclSize bytes past its offset. A
    // DACL at offset 20 with AclSize 28 makes 48 bytes, unless a SID reaches further.
    for (Dword sid : {descriptor->Owner, descriptor->Group})
        if (sid) end = std::max<size_t>(end, sid + 8 + 4 * bytes[sid + 1]);
    for (Dword list : {descriptor->Sacl, descriptor->Dacl})
        if (list)
            end = std::max<size_t>(
                end, list + reinterpret_cast<const AccessList*>(bytes + list)->AclSize);
    return std::string(reinterpret_cast<const char*>(bytes), end);
}

}  // namespace

Handle CreateFileW(const WideChar* fileName, Dword desiredAccess, Dword shareMode,
                   SecurityAttributes* attributes, Dword creationDisposition,
                   Dword flagsAndAttributes, Handle templateFile) {
    std::u16string name(fileName);
    // Noted before the fault is looked at, so even a failed open is in the record with its name.
    NoteCall("CreateFileW",
             {desiredAccess, shareMode, attributes ? attributes->nLength : 0,
              attributes ? Pointer(attributes->lpSecurityDescriptor) : 0,
              attributes ? static_cast<uint64_t>(attributes->bInheritHandle) : 0,
              creationDisposition, flagsAndAttributes, Pointer(templateFile)},
             Narrow(name));
    auto fail = [](Dword error) {
        world->lastError = error;
        return InvalidHandleValue();
    };
    if (Faulted("CreateFileW")) return InvalidHandleValue();
    // The checks run in this order: fault, a plain name too long, a drive not ready, a folder, a
    // missing parent, then the file's own state, and the first that fails gives its error.
    if (TooLongUnprefixed(name)) return fail(kErrorPathNotFound);
    std::u16string path = FullPath(name);
    if (world->notReady) return fail(kErrorNotReady);
    bool dataAccess = (desiredAccess & (kGenericRead | kGenericWrite)) != 0;
    // A folder is known with or without its trailing backslash.
    std::u16string folder = path;
    while (folder.size() > 2 && folder.back() == u'\\') folder.pop_back();
    if (IsDirectory(folder)) {
        // A folder opens only with backup semantics and without read or write access. Its handle
        // goes into folderHandles, so calls that want a file refuse it.
        if (!(flagsAndAttributes & kFileFlagBackupSemantics) || dataAccess)
            return fail(kErrorAccessDenied);
        // Each kind of handle has its own counter, starting at its own base and rising by 4. Being
        // static, the counters are not set back by Reset, so a handle's value differs from one
        // test to the next.
        static uintptr_t nextFolder = 0x5000000;
        uintptr_t handle = nextFolder += 4;
        world->openHandles[handle] = folder;
        world->folderHandles.insert(handle);
        return reinterpret_cast<Handle>(handle);
    }
    // A file at a drive's root needs the drive itself, such as "C:", listed among the directories.
    if (!IsDirectory(ParentOf(path))) return fail(kErrorPathNotFound);
    auto existing = world->files.find(path);
    // Counts appending as writing too, for the read-only check alone.
    bool writes = (desiredAccess & (kGenericWrite | kFileAppendData)) != 0;
    if (existing == world->files.end()) {
        if (creationDisposition == kOpenExisting) return fail(kErrorFileNotFound);
        if (world->writeProtected) return fail(kErrorWriteProtect);
        world->files[path].name = LastName(WithoutLongForm(name));
        world->files[path].writtenAt = world->fileTimeNow;
        if (attributes && attributes->lpSecurityDescriptor)
            world->files[path].securityDescriptor =
                DescriptorBytes(attributes->lpSecurityDescriptor);
    } else {
        // CREATE_NEW fails on any existing file, which CreateOwnPage takes as a name taken and
        // moves on from.
        if (creationDisposition == kCreateNew) return fail(kErrorFileExists);
        if (existing->second.readOnly && writes) return fail(kErrorAccessDenied);
        if (world->writeProtected) return fail(kErrorWriteProtect);
        // An open for attributes alone shares with anything.
        if (dataAccess) {
            if (existing->second.heldByOther) return fail(kErrorSharingViolation);
            for (const auto& [handle, openPath] : world->openHandles)
                if (openPath == path) return fail(kErrorSharingViolation);
        }
        // Only OPEN_ALWAYS on an existing file sets a last error on success; any other success
        // leaves the last error as it was, so a caller that reads it after a success must set it
        // first.
        if (creationDisposition == kOpenAlways) world->lastError = kErrorAlreadyExists;
    }
    static uintptr_t nextHandle = 0x100;
    uintptr_t handle = nextHandle += 4;
    // Every open file starts at position 0; the access is kept, for WriteFile and SetEndOfFile.
    world->openHandles[handle] = path;
    world->positions[handle] = 0;
    world->accesses[handle] = desiredAccess;
    return reinterpret_cast<Handle>(handle);
}

Dword GetFileType(Handle file) {
    NoteCall("GetFileType", {Pointer(file)});
    if (Faulted("GetFileType")) return 0;
    if (world->folderHandles.count(Pointer(file))) return kFileTypeDisk;
    File* open = OpenFileOf(file);
    if (!open) return 0;
    switch (open->kind) {
        case FileKind::Disk:
            return kFileTypeDisk;
        case FileKind::Character:
            return kFileTypeChar;
        case FileKind::Pipe:
            return kFileTypePipe;
    }
    return 0;
}

Dword SetFilePointer(Handle file, int32_t distanceToMove, int32_t* distanceToMoveHigh,
                     Dword moveMethod) {
    NoteCall("SetFilePointer",
             {Pointer(file), static_cast<uint64_t>(distanceToMove),
              distanceToMoveHigh ? static_cast<uint64_t>(*distanceToMoveHigh) : ~0ull, moveMethod});
    if (Faulted("SetFilePointer")) return kInvalidSetFilePointer;
    auto open = world->openHandles.find(Pointer(file));
    bool known = moveMethod == kFileEnd || moveMethod == kFileBegin;
    // Only FILE_BEGIN and FILE_END are known, and the high half of the distance must be given.
    if (open == world->openHandles.end() || !known || !distanceToMoveHigh) {
        world->lastError = kErrorInvalidParameter;
        return kInvalidSetFilePointer;
    }
    // FILE_END goes to the file's size and ignores the distance; FILE_BEGIN joins the halves, so
    // high 1 and low 0 give 4294967296, returned as low 0 with high 1.
    uint64_t to = moveMethod == kFileEnd
                      ? world->files[open->second].size()
                      : static_cast<uint64_t>(static_cast<uint32_t>(*distanceToMoveHigh)) << 32 |
                            static_cast<uint32_t>(distanceToMove);
    world->positions[Pointer(file)] = to;
    *distanceToMoveHigh = static_cast<int32_t>(to >> 32);
    // The last error is cleared on success, since a low half equal to INVALID_SET_FILE_POINTER can
    // still be a valid position.
    world->lastError = kErrorSuccess;
    return static_cast<Dword>(to);
}

Bool WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten,
               void* overlapped) {
    auto bytes = static_cast<const char*>(buffer);
    // The bytes of a large write are kept in the file, not twice: the record
    // keeps its first kRecordedWriteBytes.
    constexpr Dword kRecordedWriteBytes = 4096;
    NoteCall("WriteFile", {Pointer(file), bytesToWrite, Pointer(overlapped)},
             std::string(bytes,
                         bytesToWrite < kRecordedWriteBytes ? bytesToWrite : kRecordedWriteBytes));
    *bytesWritten = 0;
    // The test's hook runs before the fault is looked at, so it can change the world under a write
    // already asked for.
    if (world->onWrite) world->onWrite();
    const CallFault* fault = FaultFor("WriteFile");
    // A fault marked as a short write does not fail the call: it writes half the bytes and
    // succeeds, 5 of 10.
    if (fault && !fault->shortWrite) {
        world->lastError = fault->error;
        return 0;
    }
    File* open = OpenFileOf(file);
    if (!open) return 0;
    File& target = *open;
    uint64_t& position = world->positions[Pointer(file)];
    // A handle that may only add to the file writes at its end.
    Dword access = world->accesses[Pointer(file)];
    // A handle with no GENERIC_WRITE writes only if it may append, and then always at the file's
    // current end.
    if (!(access & kGenericWrite)) {
        if (!(access & kFileAppendData)) {
            world->lastError = kErrorAccessDenied;
            return 0;
        }
        position = target.size();
    }
    // A file with unstored leading zeros keeps only the bytes after them, so a write must start at
    // or after `hole`.
    if (position < target.hole) {
        Misuse("a write inside a file's unstored leading zeros");
        return 0;
    }
    Dword count = fault ? bytesToWrite / 2 : bytesToWrite;
    // A disk nearly full writes what room it has and fails: with 3 free bytes, a write of 5 stores
    // 3, reports 3 written and gives ERROR_DISK_FULL.
    bool full = count > world->freeBytes;
    if (full) count = static_cast<Dword>(world->freeBytes);
    target.bytes.replace(position - target.hole, count, bytes, count);
    position += count;
    world->freeBytes -= count;
    target.writtenAt = world->fileTimeNow;
    *bytesWritten = count;
    if (full) {
        world->lastError = kErrorDiskFull;
        return 0;
    }
    return 1;
}

namespace {

void Signal(Handle event) {
    auto found = world->events.find(Pointer(event));
    if (found != world->events.end()) found->second = true;
}

// Ends the lock requested on `file`, if any, as Windows does at a break or
// when the handle is closed: the request's record completed, its event set.
void EndLock(uintptr_t file) {
    auto lock = world->pendingLocks.find(file);
    if (lock == world->pendingLocks.end()) return;
    lock->second->Internal = 0;
    Signal(lock->second->hEvent);
    world->pendingLocks.erase(lock);
}

// A start that broke a lock goes on once nobody holds the file.
void LetWaitingStartIn(const std::u16string& path) {
    auto found = world->files.find(path);
    if (found == world->files.end() || !found->second.startWaiting) return;
    for (const auto& [handle, openPath] : world->openHandles)
        if (openPath == path) return;
    found->second.startWaiting = false;
    found->second.bytes += world->startLine;
    ++world->startsRecorded;
}

}  // namespace

Bool CloseHandle(Handle object) {
    NoteCall("CloseHandle", {Pointer(object)});
    auto open = world->openHandles.find(Pointer(object));
    // The path is taken before the handle is erased, so that LetWaitingStartIn sees the file with
    // this handle already closed.
    std::u16string path = open != world->openHandles.end() ? open->second : std::u16string();
    EndLock(Pointer(object));
    // A handle counts as known if it was an open file or folder, an event or a token; a search
    // handle is closed by FindClose instead.
    bool known = world->openHandles.erase(Pointer(object)) == 1;
    known |= world->events.erase(Pointer(object)) == 1;
    known |= world->tokens.erase(Pointer(object)) == 1;
    world->folderHandles.erase(Pointer(object));
    world->positions.erase(Pointer(object));
    world->accesses.erase(Pointer(object));
    if (!path.empty()) LetWaitingStartIn(path);
    // A failed close still leaves the handle closed, as the system does.
    if (Faulted("CloseHandle")) return 0;
    if (!known) {
        world->lastError = kErrorInvalidHandle;
        return 0;
    }
    return 1;
}

// copiar-registro.exe's calls (platform/copy_platform.h).

Bool GetComputerNameW(WideChar* name, Dword* size) {
    NoteCall("GetComputerNameW", {*size});
    if (Faulted("GetComputerNameW")) return 0;
    const std::u16string& given = world->computerName;
    // A name that does not fit fails with the room it needs, zero included: "PC1" with room 3 asks
    // for 4, and with room 4 is copied, giving length 3.
    if (given.size() >= *size) {
        *size = static_cast<Dword>(given.size() + 1);
        world->lastError = kErrorBufferOverflow;
        return 0;
    }
    given.copy(name, given.size());
    name[given.size()] = 0;
    *size = static_cast<Dword>(given.size());
    return 1;
}

Bool SetEndOfFile(Handle file) {
    NoteCall("SetEndOfFile", {Pointer(file)});
    if (Faulted("SetEndOfFile")) return 0;
    File* open = OpenFileOf(file);
    if (!open) return 0;
    uint64_t position = world->positions[Pointer(file)];
    // Only a handle with GENERIC_WRITE may set the end, and not inside the unstored leading zeros.
    if (!(world->accesses[Pointer(file)] & kGenericWrite) || position < open->hole) {
        world->lastError = kErrorAccessDenied;
        return 0;
    }
    // Shortens the bytes to the position, or pads them with zeros when the position lies past the
    // end.
    open->bytes.resize(position - open->hole);
    open->writtenAt = world->fileTimeNow;
    return 1;
}

Bool FlushFileBuffers(Handle file) {
    NoteCall("FlushFileBuffers", {Pointer(file)});
    if (Faulted("FlushFileBuffers")) return 0;
    // Flushes nothing; only an open file handle succeeds.
    return OpenFileOf(file) != nullptr;
}

// historial.exe's calls (platform/shell_platform.h).

Dword GetModuleFileNameW(ModuleHandle module, WideChar* fileName, Dword size) {
    NoteCall("GetModuleFileNameW", {Pointer(module), size});
    if (Faulted("GetModuleFileNameW")) return 0;
    std::u16string path = Utf16(world->modulePath);
    // The path's bytes become units one by one; a cut path is always zero-terminated here and
    // gives `size` with ERROR_INSUFFICIENT_BUFFER: 10 units with room 8 give 7 and the zero.
    Dword count = static_cast<Dword>(path.size() < size ? path.size() : size - 1);
    path.copy(fileName, count);
    fileName[count] = 0;
    if (count < path.size()) {
        world->lastError = kErrorInsufficientBuffer;
        return size;
    }
    return count;
}

Dword GetFullPathNameW(const WideChar* fileName, Dword size, WideChar* path, WideChar** filePart) {
    NoteCall("GetFullPathNameW", {size}, Utf8(fileName));
    if (Faulted("GetFullPathNameW")) return 0;
    std::u16string name = TrimmedAsWin32Does(fileName);
    bool absolute = (name.size() >= 2 && name[1] == u':') || name.rfind(u"\\\\", 0) == 0;
    std::u16string full = absolute ? name : world->currentDirectory + u"\\" + name;
    // Too little room gives the length plus its zero, and nothing is written.
    if (full.size() >= size) return static_cast<Dword>(full.size() + 1);
    full.copy(path, full.size());
    path[full.size()] = 0;
    if (filePart) *filePart = nullptr;
    return static_cast<Dword>(full.size());
}

Bool GetFileInformationByHandle(Handle file, FileInformation* information) {
    NoteCall("GetFileInformationByHandle", {Pointer(file)});
    if (Faulted("GetFileInformationByHandle")) return 0;
    *information = FileInformation{};
    auto open = world->openHandles.find(Pointer(file));
    if (open == world->openHandles.end()) {
        world->lastError = kErrorInvalidHandle;
        return 0;
    }
    // A folder handle gets the directory attribute, and the reparse point attribute when its path
    // is among the world's reparse points.
    if (world->folderHandles.count(Pointer(file))) {
        bool reparse = false;
        for (const auto& point : world->reparsePoints) reparse |= Upper(point) == open->second;
        information->dwFileAttributes =
            kFileAttributeDirectory | (reparse ? kFileAttributeReparsePoint : 0);
        return 1;
    }
    const File& found = world->files[open->second];
    // A read-only file gets only the 0x1 attribute; its size counts the unstored leading zeros.
    information->dwFileAttributes = found.readOnly ? 0x1 : kFileAttributeNormal;
    information->nFileSizeHigh = static_cast<Dword>(found.size() >> 32);
    information->nFileSizeLow = static_cast<Dword>(found.size());
    return 1;
}

Bool GetFileSizeEx(Handle file, int64_t* size) {
    NoteCall("GetFileSizeEx", {Pointer(file)});
    if (Faulted("GetFileSizeEx")) return 0;
    File* open = OpenFileOf(file);
    if (!open) return 0;
    *size = static_cast<int64_t>(open->size());
    return 1;
}

namespace {

void StartArrivesAt(const std::u16string& path) {
    File& file = world->files[path];
    bool open = false;
    bool broke = false;
    // Every handle open on the log is looked at, and each one that holds a lock has it broken.
    for (const auto& [handle, openPath] : world->openHandles) {
        if (openPath != path) continue;
        open = true;
        if (!world->pendingLocks.count(handle)) continue;
        EndLock(handle);
        broke = true;
    }
    // A broken lock makes the start wait for the file to close; a file held open without a lock
    // loses the start; a file nobody holds takes the line at once.
    if (broke) {
        file.startWaiting = true;
    } else if (open) {
        ++world->startsLost;
    } else {
        file.bytes += world->startLine;
        ++world->startsRecorded;
    }
}

}  // namespace

// Reads from the handle's position, or from the offset an overlapped read
// names; the unstored leading zeros read as zeros.
Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead,
              Overlapped* overlapped) {
    NoteCall("ReadFile", {Pointer(file), bytesToRead, Pointer(overlapped)});
    if (bytesRead) *bytesRead = 0;
    if (Faulted("ReadFile")) return 0;
    File* open = OpenFileOf(file);
    if (!open) return 0;
    // The count is of ReadFile calls in the record, this one included, so startAtRead 2 lets a
    // start arrive during the second read since MarkStart. It arrives before the bytes are read,
    // so a line added at once is already in them.
    if (world->startAtRead != 0 && CountCalls("ReadFile") == world->startAtRead) {
        StartArrivesAt(world->startLog.empty() ? world->openHandles[Pointer(file)]
                                               : FullPath(world->startLog));
    }
    uint64_t& position = world->positions[Pointer(file)];
    uint64_t from = overlapped
                        ? (static_cast<uint64_t>(overlapped->OffsetHigh) << 32 | overlapped->Offset)
                        : position;
    // An overlapped read at or past the end fails with ERROR_HANDLE_EOF; a plain one succeeds with
    // 0 bytes read.
    if (overlapped && from >= open->size()) {
        world->lastError = kErrorHandleEof;
        return 0;
    }
    uint64_t left = from < open->size() ? open->size() - from : 0;
    Dword count = static_cast<Dword>(left < bytesToRead ? left : bytesToRead);
    auto* target = static_cast<char*>(buffer);
    // With 100 unstored zeros, a read of 30 from offset 90 gives 10 zeros, then 20 bytes from the
    // start of `bytes`.
    uint64_t zeros = from < open->hole ? std::min<uint64_t>(open->hole - from, count) : 0;
    std::memset(target, 0, zeros);
    if (count > zeros) open->bytes.copy(target + zeros, count - zeros, from + zeros - open->hole);
    from += count;
    // Only a plain read moves the handle's position; an overlapped one reads at its own offset.
    if (!overlapped) {
        position = from;
        *bytesRead = count;
        return 1;
    }
    // An overlapped read is done at once: its record is completed and its event set. Where reads
    // pend, it still answers ERROR_IO_PENDING, and the count is then had from GetOverlappedResult.
    overlapped->Internal = 0;
    overlapped->InternalHigh = count;
    if (overlapped->hEvent) Signal(overlapped->hEvent);
    if (bytesRead) *bytesRead = count;
    if (!world->readsPend) return 1;
    world->lastError = kErrorIoPending;
    return 0;
}

Bool DeviceIoControl(Handle device, Dword code, void* in, Dword inSize, void* out, Dword outSize,
                     Dword* returned, Overlapped* overlapped) {
    NoteCall("DeviceIoControl", {Pointer(device), code, inSize, outSize, Pointer(overlapped)});
    if (returned) *returned = 0;
    if (Faulted("DeviceIoControl")) return 0;
    if (!OpenFileOf(device)) return 0;
    const auto* request = static_cast<const OplockRequest*>(in);
    // Only a request for an oplock in exactly this form is understood; anything else is an invalid
    // parameter.
    bool wellFormed = code == kFsctlRequestOplock && overlapped &&
                      inSize == sizeof(OplockRequest) && outSize == sizeof(OplockAnswer) && out &&
                      request->StructureVersion == 1 &&
                      request->StructureLength == sizeof(OplockRequest) &&
                      request->Flags == kRequestOplockInputFlagRequest;
    if (!wellFormed) {
        world->lastError = kErrorInvalidParameter;
        return 0;
    }
    if (!world->oplocksGranted) {
        world->lastError = world->oplockRefusal;
        return 0;
    }
    auto event = world->events.find(Pointer(overlapped->hEvent));
    if (event == world->events.end()) {
        Misuse("a lock requested without an event of its own to wait on");
        return 0;
    }
    // A granted lock never completes by itself: its event is cleared, the request is kept for the
    // handle, and the call answers ERROR_IO_PENDING until StartArrivesAt breaks the lock or the
    // handle closes. The answer buffer is never written.
    event->second = false;
    world->pendingLocks[Pointer(device)] = overlapped;
    world->lastError = kErrorIoPending;
    return 0;
}

Bool GetOverlappedResult(Handle file, Overlapped* overlapped, Dword* transferred, Bool wait) {
    NoteCall("GetOverlappedResult",
             {Pointer(file), Pointer(overlapped), static_cast<uint64_t>(wait)});
    if (Faulted("GetOverlappedResult")) return 0;
    // The request for a lock still held has no result to give.
    if (world->pendingLocks.count(Pointer(file)) &&
        world->pendingLocks[Pointer(file)] == overlapped) {
        Misuse("a wait on a lock's request, which lasts as long as the lock");
        return 0;
    }
    *transferred = static_cast<Dword>(overlapped->InternalHigh);
    return 1;
}

Handle CreateEventW() {
    NoteCall("CreateEventW", {});
    if (Faulted("CreateEventW")) return nullptr;
    static uintptr_t nextEvent = 0x9000000;
    uintptr_t handle = nextEvent += 4;
    // An event starts unset; only a completed read or an ended lock sets it.
    world->events[handle] = false;
    return reinterpret_cast<Handle>(handle);
}

// Never waits: a wait that could only end by a timeout the test did not
// want is a misuse.
Dword WaitForSingleObject(Handle object, Dword milliseconds) {
    NoteCall("WaitForSingleObject", {Pointer(object), milliseconds});
    auto event = world->events.find(Pointer(object));
    if (event == world->events.end()) {
        Misuse("a wait on something that is not an open event");
        return 0xFFFFFFFFu;
    }
    // A set event stays set after the wait. An unset one gives WAIT_TIMEOUT at once, whatever time
    // was allowed.
    if (event->second) return kWaitObject0;
    if (milliseconds == 0xFFFFFFFFu) Misuse("a wait without end on an event nobody sets");
    return kWaitTimeout;
}

namespace {

// Gives the search's next entry, or ERROR_NO_MORE_FILES.
Bool GiveEntry(Search& search, FoundEntry* found) {
    if (search.next == search.entries.size()) {
        world->lastError = kErrorNoMoreFiles;
        return 0;
    }
    const auto& [name, attributes] = search.entries[search.next];
    uint64_t written = search.written[search.next++];
    *found = FoundEntry{};
    found->dwFileAttributes = attributes;
    found->ftLastWriteTime = {static_cast<Dword>(written), static_cast<Dword>(written >> 32)};
    // A name of more than 259 units is cut to 259, and always zero-terminated.
    size_t count = name.size() < 259 ? name.size() : 259;
    name.copy(found->cFileName, count);
    found->cFileName[count] = 0;
    return 1;
}

}  // namespace

// Knows the masks "*" and a whole name. The entries come in the reverse of
// their names' order, so that a program that needs them in order must sort.
Handle FindFirstFileW(const WideChar* pattern, FoundEntry* found) {
    NoteCall("FindFirstFileW", {}, Utf8(pattern));
    if (Faulted("FindFirstFileW")) return InvalidHandleValue();
    if (TooLongUnprefixed(pattern)) {
        world->lastError = kErrorPathNotFound;
        return InvalidHandleValue();
    }
    std::u16string path = FullPath(pattern);
    std::u16string folder = ParentOf(path);
    std::u16string mask = LastName(path);
    if (world->notReady) {
        world->lastError = kErrorNotReady;
        return InvalidHandleValue();
    }
    if (!IsDirectory(folder)) {
        world->lastError = kErrorPathNotFound;
        return InvalidHandleValue();
    }
    // Keyed by the upper-cased name, so a directory and a file of the same name make one entry,
    // the file's, as files are added after directories.
    std::map<std::u16string, std::pair<std::u16string, Dword>> byName;
    std::map<std::u16string, uint64_t> writtenAt;
    // One "*" at most, standing for any units.
    auto matches = [&](const std::u16string& name) {
        size_t star = mask.find(u'*');
        // The mask comes upper-cased from FullPath. For mask "AB*.HTML" and name "ab1.html": the
        // star is at 2 and 5 units follow it; the name's 8 units are at least 7, start with "AB"
        // and end with ".HTML".
        if (star == std::u16string::npos) return Upper(name) == mask;
        std::u16string upper = Upper(name);
        size_t after = mask.size() - star - 1;
        return upper.size() >= star + after && upper.compare(0, star, mask, 0, star) == 0 &&
               upper.compare(upper.size() - after, after, mask, star + 1, after) == 0;
    };
    auto add = [&](const std::u16string& name, Dword attributes, uint64_t written = 0) {
        if (!matches(name)) return;
        byName[Upper(name)] = {name, attributes};
        writtenAt[Upper(name)] = written;
    };
    for (const auto& directory : world->directories) {
        if (!DirectlyIn(directory, folder)) continue;
        bool reparse = false;
        for (const auto& point : world->reparsePoints) reparse |= Upper(point) == Upper(directory);
        add(LastName(directory),
            kFileAttributeDirectory | (reparse ? kFileAttributeReparsePoint : 0));
    }
    for (const auto& [key, file] : world->files)
        if (DirectlyIn(key, folder))
            add(file.name.empty() ? LastName(key) : file.name,
                file.readOnly ? 0x1 : kFileAttributeNormal, file.writtenAt);
    Search search;
    // A drive's root has no "." and "..".
    if (folder.size() > 2) {
        add(u".", kFileAttributeDirectory);
        add(u"..", kFileAttributeDirectory);
    }
    // Walking the map backwards hands the entries out from the last name to the first.
    for (auto entry = byName.rbegin(); entry != byName.rend(); ++entry) {
        search.entries.push_back(entry->second);
        search.written.push_back(writtenAt[entry->first]);
    }
    // A search that matches nothing, "." and ".." included, gives no handle.
    if (search.entries.empty()) {
        world->lastError = kErrorFileNotFound;
        return InvalidHandleValue();
    }
    static uintptr_t nextSearch = 0x7000000;
    uintptr_t handle = nextSearch += 4;
    // The first entry is given from the stored copy, so FindNextFileW goes on from the second.
    GiveEntry(world->openSearches[handle] = search, found);
    return reinterpret_cast<Handle>(handle);
}

Bool FindNextFileW(Handle search, FoundEntry* found) {
    NoteCall("FindNextFileW", {Pointer(search)});
    if (Faulted("FindNextFileW")) return 0;
    auto open = world->openSearches.find(Pointer(search));
    if (open == world->openSearches.end()) {
        world->lastError = kErrorInvalidHandle;
        return 0;
    }
    return GiveEntry(open->second, found);
}

Bool FindClose(Handle search) {
    NoteCall("FindClose", {Pointer(search)});
    if (world->openSearches.erase(Pointer(search)) == 1) return 1;
    world->lastError = kErrorInvalidHandle;
    return 0;
}

Bool DeleteFileW(const WideChar* fileName) {
    NoteCall("DeleteFileW", {}, Utf8(fileName));
    if (Faulted("DeleteFileW")) return 0;
    if (TooLongUnprefixed(fileName)) {
        world->lastError = kErrorPathNotFound;
        return 0;
    }
    std::u16string path = FullPath(fileName);
    // Only files are deleted; a folder's path, or a file that is not there, gives
    // ERROR_FILE_NOT_FOUND.
    if (world->files.find(path) == world->files.end()) {
        world->lastError = kErrorFileNotFound;
        return 0;
    }
    // A file any handle still has open is not deleted.
    for (const auto& [handle, openPath] : world->openHandles) {
        if (openPath != path) continue;
        world->lastError = kErrorSharingViolation;
        return 0;
    }
    world->files.erase(path);
    return 1;
}

Dword GetTempPathW(Dword size, WideChar* path) {
    NoteCall("GetTempPathW", {size});
    if (Faulted("GetTempPathW")) return 0;
    const std::u16string& temp = world->tempPath;
    // Too little room gives the length plus its zero, and nothing is written.
    if (temp.size() >= size) return static_cast<Dword>(temp.size() + 1);
    temp.copy(path, temp.size());
    path[temp.size()] = 0;
    return static_cast<Dword>(temp.size());
}

void GetSystemTimeAsFileTime(FileClock* now) {
    NoteCall("GetSystemTimeAsFileTime", {});
    *now = {static_cast<Dword>(world->fileTimeNow), static_cast<Dword>(world->fileTimeNow >> 32)};
}

Dword GetCurrentProcessId() {
    NoteCall("GetCurrentProcessId", {});
    return world->processId;
}

// Noted only; no time passes.
void Sleep(Dword milliseconds) { NoteCall("Sleep", {milliseconds}); }

Bool OpenProcessToken(Dword access, Handle* token) {
    NoteCall("OpenProcessToken", {access});
    if (Faulted("OpenProcessToken")) return 0;
    static uintptr_t nextToken = 0xA000000;
    uintptr_t handle = nextToken += 4;
    // A token is closed by CloseHandle, like any other handle.
    world->tokens.insert(handle);
    *token = reinterpret_cast<Handle>(handle);
    return 1;
}

// Gives the token's user as Windows does: the SID right after the record
// that points to it.
Bool GetTokenInformation(Handle token, Dword informationClass, void* information, Dword length,
                         Dword* returned) {
    NoteCall("GetTokenInformation", {Pointer(token), informationClass, length});
    if (Faulted("GetTokenInformation")) return 0;
    if (!world->tokens.count(Pointer(token)) || informationClass != kTokenUserClass) {
        world->lastError = kErrorInvalidParameter;
        return 0;
    }
    *returned = static_cast<Dword>(sizeof(TokenUser) + world->userSid.size());
    if (*returned > length) {
        world->lastError = kErrorInsufficientBuffer;
        return 0;
    }
    auto* user = static_cast<TokenUser*>(information);
    // The SID is placed right after the record, at the address its pointer then holds.
    user->Sid = user + 1;
    user->Attributes = 0;
    world->userSid.copy(static_cast<char*>(user->Sid), world->userSid.size());
    return 1;
}

// The long form of the full path the open file was made under, spelt as
// its folder and its name were made.
Dword GetFinalPathNameByHandleW(Handle file, WideChar* path, Dword size) {
    NoteCall("GetFinalPathNameByHandleW", {Pointer(file), size});
    // A world without the call answers ERROR_CALL_NOT_IMPLEMENTED before any fault is looked at,
    // and the call is still noted.
    if (!world->finalPathsKnown) {
        world->lastError = kErrorCallNotImplemented;
        return 0;
    }
    if (Faulted("GetFinalPathNameByHandleW")) return 0;
    File* open = OpenFileOf(file);
    if (!open) return 0;
    std::u16string folder = ParentOf(world->openHandles[Pointer(file)]);
    // The folder is spelt as a listed directory spells it, the last that matches, and the file by
    // the name it was made under.
    for (const auto& directory : world->directories)
        if (Upper(directory) == folder) folder = directory;
    // "\\SRV\SHARE" becomes "\\?\UNC\SRV\SHARE"; any other folder takes "\\?\" in front.
    std::u16string known =
        (folder.rfind(u"\\\\", 0) == 0 ? u"\\\\?\\UNC" + folder.substr(1) : u"\\\\?\\" + folder) +
        u"\\" + open->name;
    // Too little room gives the length plus its zero, and nothing is written.
    if (known.size() >= size) return static_cast<Dword>(known.size() + 1);
    known.copy(path, known.size());
    path[known.size()] = 0;
    return static_cast<Dword>(known.size());
}

// COM as the shell needs it: counted, so that each set-up is undone.
int32_t CoInitializeEx(void* reserved, Dword flags) {
    NoteCall("CoInitializeEx", {Pointer(reserved), flags});
    // A faulted set-up gives the negative failure the comment names, which OpenPage takes as no
    // set-up to undo; any other gives 0.
    if (Faulted("CoInitializeEx")) return static_cast<int32_t>(0x80010106u);  // RPC_E_CHANGED_MODE
    return 0;
}

void CoUninitialize() { NoteCall("CoUninitialize", {}); }

// The shell's own failure numbers are at most 32; SE_ERR_NOASSOC is what it
// gives when no program opens the file.
Bool ShellExecuteExW(ShellExecuteRecord* record) {
    NoteCall("ShellExecuteExW",
             {record->cbSize, record->fMask, Pointer(record->hwnd), Pointer(record->lpParameters),
              Pointer(record->lpDirectory), static_cast<uint64_t>(record->nShow)},
             Utf8(record->lpVerb) + " " + Utf8(record->lpFile));
    // The test's hook is taken out of the world before it runs, and runs before the fault is
    // looked at.
    if (world->onShellExecute) {
        auto run = std::move(world->onShellExecute);
        run();
    }
    constexpr uintptr_t kSeErrNoAssoc = 31;
    // A failure sets SE_ERR_NOASSOC in hInstApp; a success sets a value above 32.
    if (Faulted("ShellExecuteExW")) {
        record->hInstApp = reinterpret_cast<void*>(kSeErrNoAssoc);
        return 0;
    }
    record->hInstApp = reinterpret_cast<void*>(static_cast<uintptr_t>(42));
    return 1;
}

int MessageBoxW(void* owner, const WideChar* text, const WideChar* caption, unsigned style) {
    NoteCall("MessageBoxW", {Pointer(owner), style}, Utf8(caption) + "\n" + Utf8(text));
    // Unlike MessageBoxA, this box can be made to fail, and then answers 0.
    if (Faulted("MessageBoxW")) return 0;
    return 1;
}

}  // namespace platform

namespace fake {

void MarkStart() {
    // What came before no longer counts: the record, the allocation count and the fault counts
    // start again from here, and the peak starts at the bytes now live.
    world->calls.clear();
    world->allocations = 0;
    world->allocationsAtStart = world->liveAllocations.size();
    world->peakLiveBytes = world->liveBytes;
    callCounts.clear();
    fallibleCalls = 0;
}

// Compares the count of live allocations with that at MarkStart, not their bytes.
bool HeapBalanced() { return world->liveAllocations.size() == world->allocationsAtStart; }

// Lets a test make a start arrive at any moment, at the log a path names as CreateFileW would
// resolve it.
void StartArrives(const std::u16string& log) { platform::StartArrivesAt(FullPath(log)); }

}  // namespace fake
