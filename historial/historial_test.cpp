// historial.exe's job over the in-memory Windows: the log read whole, only
// for reading and under a lock that gives way to a start, put into a page of
// the run's own so that any byte comes back, and each way the page can fail
// to be written or opened.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "facts/facts.h"
#include "historial/log_list.h"
#include "historial/log_reading.h"
#include "historial/logs_to_show.h"
#include "historial/page_file.h"
#include "historial/page_shares.h"
#include "historial/show_history.h"
#include "tests/support/fresh_world_test.h"

namespace {

const std::u16string kLog = fake::kDefaultLog;
// The log as it is opened: in the form that takes each name as it is.
const std::u16string kLogOpened = u"\\\\?\\" + kLog;
// The run's own page: its process (0x2A in the in-memory Windows), then the
// first counter.
const std::u16string kPage = u"C:\\Temp\\Historial de Arranques (startlog) 0000002a-0000.html";
const std::string kBefore = "<html><body><p>before</p>";
const std::string kAfter = "<p>after</p></body></html>\n";
const std::string kTemplate = kBefore + facts::kLogMarker + kAfter;
constexpr uint32_t kMiB = 1u << 20;
// What a pipe's server may do with whoever opens it: identify them, no more.
constexpr uint64_t kIdentifyOnly =
    platform::kSecuritySqosPresent | platform::kSecurityIdentification;

struct Block {
    std::string state;
    std::string error;  // data-error, for a refused log
    std::string limit;  // data-limit, for a log shown from its tail
    std::string log;    // decoded
    std::string name;
    std::string read;
};

// Undoes the page's escape without the program's help: printable ASCII but
// the markup characters stands for itself, the prefix and two lowercase hex
// digits for a byte; anything else is a fault of the writer.
std::optional<std::string> Decode(const std::string& escaped) {
    const std::string prefix = facts::kEscapePrefix;
    std::string bytes;
    for (size_t i = 0; i < escaped.size();) {
        unsigned char at = escaped[i];
        if (escaped.compare(i, prefix.size(), prefix) == 0) {
            const char* digits = "0123456789abcdef";
            i += prefix.size();
            if (i + 2 > escaped.size()) return std::nullopt;
            const char* high = std::strchr(digits, escaped[i]);
            const char* low = std::strchr(digits, escaped[i + 1]);
            if (!escaped[i] || !escaped[i + 1] || !high || !low) return std::nullopt;
            bytes += static_cast<char>((high - digits) * 16 + (low - digits));
            i += 2;
            continue;
        }
        if (at < facts::kPlainFirst || at > facts::kPlainLast ||
            std::strchr(facts::kEscapedPunctuation, at))
            return std::nullopt;
        bytes += static_cast<char>(at);
        ++i;
    }
    return bytes;
}

// Takes `literal` from the front of `text`, or fails. The page is read
// through a view, so that taking from its front costs nothing however large
// it is.
bool Take(std::string_view& text, std::string_view literal) {
    if (text.substr(0, literal.size()) != literal) return false;
    text.remove_prefix(literal.size());
    return true;
}

// The text up to `end`, taken with it.
std::optional<std::string> TakeUntil(std::string_view& text, std::string_view end) {
    size_t at = text.find(end);
    if (at == std::string_view::npos) return std::nullopt;
    std::string taken(text.substr(0, at));
    text.remove_prefix(at + end.size());
    return taken;
}

// An attribute's value, up to the quote that ends it, which stays.
std::optional<std::string> TakeValue(std::string_view& text) {
    size_t at = text.find('"');
    if (at == std::string_view::npos) return std::nullopt;
    std::string taken(text.substr(0, at));
    text.remove_prefix(at);
    return taken;
}

// The attribute that begins with `attribute` when `text` has it there; ""
// when it has not.
std::optional<std::string> TakeAttribute(std::string_view& text, std::string_view attribute) {
    if (!Take(text, attribute)) return "";
    auto value = TakeValue(text);
    if (value && value->empty()) return std::nullopt;
    return value;
}

struct Unsearched {
    std::string error;
    std::string path;
    bool operator==(const Unsearched& other) const {
        return error == other.error && path == other.path;
    }
};

// A log left out and named: why, and its path.
struct Named {
    std::string reason;
    std::string path;
    bool operator==(const Named& other) const {
        return reason == other.reason && path == other.path;
    }
};

struct Page {
    std::vector<Block> logs;
    std::vector<Unsearched> unsearched;
    std::vector<Named> named;
    std::string leftOut;  // "reason count" for each left-out block, in order, blank-separated
};

const std::string kLong = facts::kLeftOutReasonNames[static_cast<int>(facts::LeftOutReason::Long)];
const std::string kSize = facts::kLeftOutReasonNames[static_cast<int>(facts::LeftOutReason::Size)];
const std::string kUnsearched =
    facts::kLeftOutReasonNames[static_cast<int>(facts::LeftOutReason::Unsearched)];

// Each reason's block in its order, with the limit that left its logs out:
// for their size, the room of the page (`room`, the program's unless a test
// gave it another).
std::vector<std::pair<std::string, uint32_t>> LeftOutLimits(uint32_t room) {
    return {{kLong, facts::kPathUnits}, {kSize, room}, {kUnsearched, facts::kMostUnsearched}};
}

// A tail's limit: a count of bytes in decimal without leading zeros, from
// one up to the window, the most of a log ever read.
bool IsTailLimit(const std::string& limit) {
    if (limit.empty() || limit.size() > 10 || limit[0] == '0' ||
        limit.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stoull(limit) <= facts::kLogWindowBytes;
}

// A page's text read back; nothing when it is not the template with, in the
// marker's place, three scripts a log, then the folders not searched, then
// the logs left out that it names, at most kMostLeftOutNamed, then the
// left-out counts in their order, each with its limit and no fewer than the
// logs named for it.
std::optional<Page> ParsePage(std::string_view rest, uint32_t room = facts::kMostPageLogBytes) {
    Page shown;
    if (!Take(rest, kBefore)) return std::nullopt;
    const std::string tail = facts::kLogStateNames[static_cast<int>(facts::LogState::Tail)];
    while (Take(rest, facts::kLogBlockOpening)) {
        auto state = TakeValue(rest);
        if (!state) return std::nullopt;
        auto error = TakeAttribute(rest, facts::kErrorAttribute);
        auto limit = TakeAttribute(rest, facts::kLimitAttribute);
        if (!error || !limit || !Take(rest, facts::kAttributesEnd) ||
            (*state == "refused") == error->empty() ||
            (*state == tail ? !IsTailLimit(*limit) : !limit->empty()))
            return std::nullopt;
        auto log = TakeUntil(rest, facts::kBlockEnd);
        if (!log || !Take(rest, facts::kLogNameBlockOpening)) return std::nullopt;
        auto name = TakeUntil(rest, facts::kBlockEnd);
        if (!name || !Take(rest, facts::kLogReadBlockOpening)) return std::nullopt;
        auto read = TakeUntil(rest, facts::kBlockEnd);
        auto decodedLog = Decode(*log);
        auto decodedName = Decode(*name);
        if (!read || !decodedLog || !decodedName) return std::nullopt;
        shown.logs.push_back({*state, *error, *limit, *decodedLog, *decodedName, *read});
    }
    while (Take(rest, facts::kUnsearchedBlockOpening)) {
        auto error = TakeUntil(rest, facts::kAttributesEnd);
        auto path = TakeUntil(rest, facts::kBlockEnd);
        if (!error || !path || !Decode(*path)) return std::nullopt;
        shown.unsearched.push_back({*error, *Decode(*path)});
    }
    while (Take(rest, facts::kLeftOutLogBlockOpening)) {
        auto reason = TakeValue(rest);
        if (!reason || !Take(rest, facts::kAttributesEnd) || (*reason != kLong && *reason != kSize))
            return std::nullopt;
        auto path = TakeUntil(rest, facts::kBlockEnd);
        if (!path || !Decode(*path) || Decode(*path)->empty()) return std::nullopt;
        shown.named.push_back({*reason, *Decode(*path)});
    }
    if (shown.named.size() > facts::kMostLeftOutNamed) return std::nullopt;
    const auto kLeftOutLimits = LeftOutLimits(room);
    size_t nextReason = 0;
    while (Take(rest, facts::kLeftOutBlockOpening)) {
        auto reason = TakeValue(rest);
        auto limit = TakeAttribute(rest, facts::kLimitAttribute);
        if (!reason || !limit || !Take(rest, facts::kAttributesEnd)) return std::nullopt;
        auto count = TakeUntil(rest, facts::kBlockEnd);
        if (!count || count->empty() || (*count)[0] == '0') return std::nullopt;
        // Each reason once, in its order, with its own limit.
        while (nextReason < kLeftOutLimits.size() && kLeftOutLimits[nextReason].first != *reason)
            ++nextReason;
        if (nextReason == kLeftOutLimits.size() ||
            *limit != std::to_string(kLeftOutLimits[nextReason++].second))
            return std::nullopt;
        size_t namedHere = 0;
        for (const auto& named : shown.named) namedHere += named.reason == *reason;
        if (std::stoull(*count) < namedHere) return std::nullopt;
        shown.leftOut += (shown.leftOut.empty() ? "" : " ") + *reason + " " + *count;
    }
    for (const auto& named : shown.named)
        if (shown.leftOut.find(named.reason + " ") == std::string::npos) return std::nullopt;
    if (rest != kAfter) return std::nullopt;
    return shown;
}

std::optional<Page> PageAt(const std::u16string& path, uint32_t room = facts::kMostPageLogBytes) {
    std::optional<std::string> page = fake::FileContent(path);
    if (!page) return std::nullopt;
    return ParsePage(*page, room);
}

std::optional<Page> ShownPage() { return PageAt(kPage); }

// The one log of a page that shows one.
std::optional<Block> ShownBlock() {
    auto page = ShownPage();
    if (!page || page->logs.size() != 1 || !page->leftOut.empty() || !page->unsearched.empty() ||
        !page->named.empty())
        return std::nullopt;
    return page->logs[0];
}

// Pages of this program in the temporary folder.
size_t PagesMade() {
    size_t pages = 0;
    for (const auto& [path, file] : fake::TheWorld().files)
        pages += path.find(u"HISTORIAL DE ARRANQUES (STARTLOG)") != std::u16string::npos;
    return pages;
}

// The calls on one handle, from the one that made it to its close.
std::vector<fake::Call> CallsOnHandle(uint64_t handle) {
    std::vector<fake::Call> on;
    for (const auto& call : fake::TheWorld().calls)
        if (!call.args.empty() && call.args[0] == handle) on.push_back(call);
    return on;
}

}  // namespace

class Historial : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Arrange();
    }
    static void Arrange() {
        fake::TheWorld().modulePath = "C:\\Tools\\historial.exe";
        fake::TheWorld().commandLine = u"\"C:\\Tools\\historial.exe\"";
    }
    template <typename Case, size_t N, typename Body>
    void ForEachCase(const Case (&cases)[N], Body body) {
        WorldTest::ForEachCase(cases, [&](const Case& c) {
            Arrange();
            body(c);
        });
    }
    int32_t Show() {
        int32_t exitCode = ShowHistory({kTemplate.data(), static_cast<uint32_t>(kTemplate.size())},
                                       world().commandLine.c_str());
        EXPECT_TRUE(world().openHandles.empty());
        EXPECT_TRUE(world().events.empty()) << "every event closed";
        EXPECT_TRUE(world().pendingLocks.empty()) << "every lock let go";
        EXPECT_TRUE(world().openSearches.empty());
        EXPECT_TRUE(world().tokens.empty()) << "the access token closed";
        EXPECT_TRUE(fake::HeapBalanced());
        for (const auto& open : fake::CallsNamed("CreateFileW")) {
            bool reads = (open.args[0] & platform::kGenericWrite) == 0;
            if (reads) {
                EXPECT_EQ(open.args[6] & kIdentifyOnly, kIdentifyOnly) << open.text;
            }
        }
        return exitCode;
    }
    // The job with `room` for the page instead of the program's, up to the
    // page written at `made`; gives the most memory the list took.
    size_t WriteWithin(uint32_t room, WidePath& made) {
        LogList logs;
        EXPECT_TRUE(StartList(logs, room));
        const size_t before = world().liveBytes;
        world().peakLiveBytes = before;
        ListLogs(world().commandLine.c_str(), logs);
        const size_t listed = world().peakLiveBytes - before;
        EXPECT_FALSE(logs.outOfMemory);
        WidePath folder;
        platform::Handle file = platform::InvalidHandleValue();
        EXPECT_EQ(WriteHistoryPage({kTemplate.data(), static_cast<uint32_t>(kTemplate.size())},
                                   logs, folder, made, file),
                  PageOutcome::Written);
        platform::CloseHandle(file);
        ReleaseList(logs);
        EXPECT_TRUE(fake::HeapBalanced());
        return listed;
    }
};

TEST_F(Historial, AnyByteOfTheLogComesBackFromThePage) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
    const std::string logs[] = {
        everyByte,
        "05/03/2024 a las 09:07:03\r\n</script><!--]]>\xE2\x80\xA8\r\n",
        "</SCRIPT ></script\t\\x3c\\\\'\"&amp;",
    };
    ForEachCase(logs, [&](const std::string& log) {
        fake::PutFile(kLog, log);
        EXPECT_EQ(Show(), kPageShown);
        auto block = ShownBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->state, "whole");
        EXPECT_EQ(block->log, log);
        EXPECT_EQ(block->name, "C:\\Tools\\Registro de Arranques.txt");
        EXPECT_EQ(block->read, "05/03/2024 09:07:03");
        EXPECT_EQ(fake::CountCalls("MessageBoxW"), 0);
    });
}

TEST_F(Historial, ReadsTheLogOnlyAndLetsItGoBeforeThePageIsWritten) {
    const std::string log = "05/03/2024 a las 09:07:03\r\n";
    fake::PutFile(kLog, log);
    ASSERT_EQ(Show(), kPageShown);

    const auto& calls = world().calls;
    auto at = [&](const std::string& name, const std::string& text) {
        for (size_t i = 0; i < calls.size(); ++i)
            // Past the open that asks the log's size alone.
            if (calls[i].name == name && calls[i].text.find(text) == 0 &&
                (calls[i].args.empty() || calls[i].args[0] != platform::kFileReadAttributes))
                return i;
        return calls.size();
    };
    size_t opened = at("CreateFileW", fake::Narrow(kLogOpened));
    ASSERT_LT(opened, calls.size());
    EXPECT_EQ(calls[opened].args[0], platform::kGenericRead);
    EXPECT_EQ(calls[opened].args[1], platform::kFileShareRead | platform::kFileShareWrite);
    EXPECT_EQ(calls[opened].args[5], platform::kOpenExisting);
    EXPECT_EQ(calls[opened].args[6], platform::kFileFlagOverlapped | kIdentifyOnly);
    size_t page = at("CreateFileW", fake::Narrow(kPage));
    ASSERT_LT(page, calls.size());
    EXPECT_EQ(calls[page].args[5], platform::kCreateNew) << "a page made new, never one found";
    EXPECT_EQ(fake::CountCalls("CreateFileW"), 3) << "the log's size asked, the log, the page";

    // Opened, asked for the lock, read, closed, and only then dated and
    // written into the page.
    uint64_t handle = 0x104;
    for (const auto& call : fake::CallsNamed("GetFileType")) handle = call.args[0];
    std::vector<std::string> onLog;
    for (const auto& call : CallsOnHandle(handle)) onLog.push_back(call.name);
    EXPECT_EQ(onLog, (std::vector<std::string>{"GetFileType", "DeviceIoControl", "GetFileSizeEx",
                                               "ReadFile", "GetOverlappedResult", "CloseHandle"}));
    auto lock = fake::CallsNamed("DeviceIoControl");
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(lock[0].args[1], platform::kFsctlRequestOplock);
    size_t closed = 0;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == "CloseHandle" && calls[i].args[0] == handle) closed = i;
    EXPECT_LT(closed, at("GetLocalTime", ""));
    EXPECT_LT(at("GetLocalTime", ""), at("WriteFile", "")) << "the log let go before the page";

    EXPECT_EQ(fake::FileContent(kLog), log);
    EXPECT_EQ(world().files.size(), 2u) << "the log and the page, nothing else";
    auto block = ShownBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->log, log);

    auto opens = fake::CallsNamed("ShellExecuteExW");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].text, "open " + fake::Narrow(kPage));
    EXPECT_EQ(opens[0].args,
              (std::vector<uint64_t>{sizeof(platform::ShellExecuteRecord),
                                     platform::kSeeMaskNoAsync | platform::kSeeMaskFlagNoUi, 0, 0,
                                     0, platform::kSwShowNormal}));
    // COM set up for the shell before it is asked, and undone after.
    EXPECT_LT(at("CoInitializeEx", ""), at("ShellExecuteExW", ""));
    EXPECT_EQ(fake::CallsNamed("CoInitializeEx")[0].args[1], platform::kCoInitShell);
    EXPECT_GT(at("CoUninitialize", ""), at("ShellExecuteExW", ""));
    EXPECT_LT(at("CoUninitialize", ""), calls.size());
}

TEST_F(Historial, SaysWhatItMadeOfTheLog) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string state;
        std::string shown;
        long opens;
        std::string error = "";
    };
    const std::string lastRecords = "cut record\r\n01/01/2030 a las 00:00:00\r\n";
    const Case cases[] = {
        {"a log", [] { fake::PutFile(kLog, "a\r\nb"); }, "whole", "a\r\nb", 1},
        {"an empty log", [] { fake::PutFile(kLog, ""); }, "empty", "", 1},
        {"no log", [] {}, "missing", "", 1},
        {"no program path",
         [] {
             fake::TheWorld().faults = {{"GetModuleFileNameW", 1, 5}};
         },
         "missing", "", 0},
        {"a log of 70 MiB", [&] { fake::PutFile(kLog, lastRecords).hole = 70 * kMiB; }, "tail",
         "01/01/2030 a las 00:00:00\r\n", 1},
        {"a log 3 bytes over 64 MiB, whose window begins in a line",
         [] { fake::PutFile(kLog, "ab\ncd\n").hole = 64 * kMiB - 3; }, "tail", "cd\n", 1},
        {"a log held for good", [] { fake::PutFile(kLog, "x").heldByOther = true; }, "held", "",
         kOpenAttempts},
        {"a log held for a moment",
         [] {
             fake::PutFile(kLog, "x");
             fake::TheWorld().faults = {{"CreateFileW", 3, platform::kErrorSharingViolation},
                                        {"CreateFileW", 4, platform::kErrorSharingViolation}};
         },
         "whole", "x", 3},
        // There, but not to be read: never "no log yet".
        {"a folder in the log's place", [] { fake::TheWorld().directories.insert(kLog); },
         "refused", "", 1, "5"},
        {"a log that may not be read",
         [] {
             fake::PutFile(kLog, "x");
             fake::TheWorld().faults = {{"CreateFileW", 3, platform::kErrorAccessDenied}};
         },
         "refused", "", 1, "5"},
        {"a log whose size cannot be had",
         [] {
             fake::PutFile(kLog, "x");
             fake::TheWorld().faults = {{"GetFileSizeEx", 2, platform::kErrorInvalidParameter}};
         },
         "refused", "", 1, "87"},
        // A read that fails is never taken for the log's end.
        {"a log whose first read fails",
         [] {
             fake::PutFile(kLog, "05/03/2024 a las 09:07:03\r\n");
             fake::TheWorld().faults = {{"ReadFile", 1, 23}};
         },
         "refused", "", 1, "23"},
        {"a log whose second piece's read fails",
         [] {
             fake::PutFile(kLog, std::string(3 * kMiB, 'x'));
             fake::TheWorld().faults = {{"ReadFile", 2, 59}};
         },
         "refused", "", 1, "59"},
        {"a log whose read fails as it completes",
         [] {
             fake::PutFile(kLog, "x");
             fake::TheWorld().readsPend = true;
             fake::TheWorld().faults = {{"GetOverlappedResult", 1, 1117}};
         },
         "refused", "", 1, "1117"},
        {"a log read by a slow disk",
         [] {
             fake::PutFile(kLog, std::string(3 * kMiB, 'y'));
             fake::TheWorld().readsPend = true;
         },
         "whole", std::string(3 * kMiB, 'y'), 1},
        {"a log without the lock",
         [] {
             fake::PutFile(kLog, "z\r\n");
             fake::TheWorld().oplocksGranted = false;
         },
         "whole", "z\r\n", 1},
        {"a log in a folder that is gone",
         [] {
             fake::TheWorld().faults = {{"CreateFileW", 3, platform::kErrorPathNotFound}};
         },
         "missing", "", 1},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(Show(), kPageShown);
        auto block = ShownBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->state, c.state);
        EXPECT_EQ(block->error, c.error);
        EXPECT_EQ(block->log, c.shown);
        EXPECT_EQ(block->limit, c.state == "tail" ? std::to_string(c.shown.size()) : "")
            << "a tail says how many of the log's last bytes it holds";
        EXPECT_EQ(fake::CountCalls("CreateFileW"), c.opens + (c.opens > 0) + 1)
            << "the log's size asked, its opens, the page's";
        auto pauses = fake::CallsNamed("Sleep");
        EXPECT_EQ(static_cast<long>(pauses.size()), c.opens > 1 ? c.opens - 1 : 0);
        for (const auto& pause : pauses) EXPECT_EQ(pause.args[0], kOpenRetryPause);
    });
}

// A shown log: its path and state, and for a whole one its bytes, which the
// world holds as the file's name and its path in lower case.
struct Expected {
    std::u16string path;
    std::string state = "whole";
};

std::string BytesOf(const std::u16string& path) { return "log of " + fake::Utf8(path); }

std::u16string LogIn(const std::u16string& folder) {
    return folder + u"\\Registro de Arranques.txt";
}

// Two machines' logs a folder apart, one deeper than the other, a file of
// another name, a log at the top, and folders whose paths sort otherwise than
// their names (a "." before the backslash).
void ArrangeMachines() {
    for (const char16_t* folder :
         {u"D:", u"D:\\Equipos", u"D:\\Equipos\\PC01", u"D:\\Equipos\\PC02",
          u"D:\\Equipos\\PC02\\sub", u"D:\\Equipos\\Otros", u"D:\\Equipos\\PC1",
          u"D:\\Equipos\\PC1.old", u"D:\\Sueltos"})
        fake::TheWorld().directories.insert(folder);
    for (const char16_t* log : {u"D:\\Equipos\\PC01", u"D:\\Equipos\\PC02\\sub", u"D:\\Equipos",
                                u"D:\\Equipos\\PC1", u"D:\\Equipos\\PC1.old"})
        fake::PutFile(LogIn(log), BytesOf(LogIn(log)));
    fake::PutFile(u"D:\\Equipos\\Otros\\notas.txt", "not a log");
    fake::PutFile(u"D:\\Equipos\\Otros\\Registro de Arranques.txt.bak", "not a log either");
    fake::PutFile(u"D:\\Sueltos\\uno.txt", BytesOf(u"D:\\Sueltos\\uno.txt"));
    fake::PutFile(u"D:\\Sueltos\\con espacios.txt", BytesOf(u"D:\\Sueltos\\con espacios.txt"));
}

// In the ordinal order of their paths: "PC1.old\" comes before "PC1\".
const std::vector<Expected> kMachines = {
    {LogIn(u"D:\\Equipos\\PC01")},    {LogIn(u"D:\\Equipos\\PC02\\sub")},
    {LogIn(u"D:\\Equipos\\PC1.old")}, {LogIn(u"D:\\Equipos\\PC1")},
    {LogIn(u"D:\\Equipos")},
};

template <typename... Lists>
std::vector<Expected> Joined(const Lists&... lists) {
    std::vector<Expected> joined;
    (joined.insert(joined.end(), lists.begin(), lists.end()), ...);
    return joined;
}

void ExpectShown(const std::vector<Expected>& expected, const std::string& leftOut = "",
                 const std::vector<Named>& named = {}) {
    auto page = ShownPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->logs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(fake::Utf8(expected[i].path));
        EXPECT_EQ(page->logs[i].name, fake::Utf8(expected[i].path));
        EXPECT_EQ(page->logs[i].state, expected[i].state);
        EXPECT_EQ(page->logs[i].log,
                  expected[i].state == "whole" ? BytesOf(expected[i].path) : std::string());
        EXPECT_EQ(page->logs[i].read, "05/03/2024 09:07:03");
    }
    EXPECT_EQ(page->leftOut, leftOut);
    EXPECT_EQ(page->named, named);
}

TEST_F(Historial, ReadsEveryFileAndFolderDroppedOnItsIconInTurn) {
    struct Case {
        std::u16string arguments;
        std::vector<Expected> shown;
    };
    const std::vector<Expected> spaced = {{u"D:\\Sueltos\\con espacios.txt"}};
    const std::vector<Expected> one = {{u"D:\\Sueltos\\uno.txt"}};
    const Case cases[] = {
        {u"D:\\Sueltos\\uno.txt", one},
        {u"\"D:\\Sueltos\\con espacios.txt\" D:\\Sueltos\\uno.txt", Joined(spaced, one)},
        {u"D:\\Sueltos\\uno.txt \"D:\\Sueltos\\con espacios.txt\"", Joined(one, spaced)},
        {u"  D:\\Sueltos\\uno.txt\t\"\"  D:\\Sueltos\\uno.txt  ", Joined(one, one)},
        {u"D:\\Sueltos\\uno.txt D:\\Sueltos\\otro.txt",
         Joined(one, std::vector<Expected>{{u"D:\\Sueltos\\otro.txt", "missing"}})},
        {u"D:\\Equipos", kMachines},
        {u"\"D:\\Equipos\\\"", kMachines},
        {u"D:\\Equipos\\PC02 D:\\Sueltos\\uno.txt",
         Joined(std::vector<Expected>{{LogIn(u"D:\\Equipos\\PC02\\sub")}}, one)},
        {u"D:\\Sueltos\\uno.txt D:\\Equipos\\PC1 D:\\Equipos",
         Joined(one, std::vector<Expected>{{LogIn(u"D:\\Equipos\\PC1")}}, kMachines)},
        // No log anywhere under it: the one it would hold, not there.
        {u"D:\\Equipos\\Otros", {{LogIn(u"D:\\Equipos\\Otros"), "missing"}}},
        // A drive's root, the folder itself included.
        {u"D:\\Sueltos D:\\", Joined(std::vector<Expected>{{LogIn(u"D:\\Sueltos"), "missing"}},
                                     kMachines, std::vector<Expected>{{LogIn(u"D:")}})},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(fake::Utf8(c.arguments));
        ArrangeMachines();
        fake::PutFile(LogIn(u"D:"), BytesOf(LogIn(u"D:")));
        world().commandLine += u" " + c.arguments;
        fake::PutFile(kLog, "the log beside the program");
        auto before = world().files;
        EXPECT_EQ(Show(), kPageShown);
        ExpectShown(c.shown);
        for (const auto& [path, file] : before)
            EXPECT_EQ(fake::FileContent(path), file.bytes) << "every file as it was";
        EXPECT_EQ(world().files.size(), before.size() + 1) << "and the page alone made";
    });
}

TEST_F(Historial, ShowsEachLogAsItFindsItHeldOrWhole) {
    ArrangeMachines();
    fake::TheWorld().files[fake::FileKey(u"D:\\Sueltos\\uno.txt")].heldByOther = true;
    world().commandLine += u" D:\\Sueltos\\uno.txt \"D:\\Sueltos\\con espacios.txt\"";
    EXPECT_EQ(Show(), kPageShown);
    ExpectShown({{u"D:\\Sueltos\\uno.txt", "held"}, {u"D:\\Sueltos\\con espacios.txt"}});
    EXPECT_EQ(fake::CountCalls("Sleep"), kOpenAttempts - 1) << "only the held one waited for";
}

// A district: a folder of schools, each a folder of machines, each with its
// log, in numbers no count of logs on a page would let through.
TEST_F(Historial, ShowsEveryLogOfADistrict) {
    struct Case {
        const char* what;
        int schools;
        int machines;           // in each school
        std::u16string before;  // arguments before the folder
        std::u16string after;   // and behind it
    };
    const std::u16string spaced = u"\"D:\\Sueltos\\con espacios.txt\"";
    const Case cases[] = {
        {"three hundred machines in one folder", 1, 300, u"", u""},
        {"a thousand, school by school", 10, 100, u"", u""},
        {"a file, a thousand, then two files", 8, 125, spaced, spaced + u" " + spaced},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        ArrangeMachines();
        world().directories.insert(u"D:\\Distrito");
        std::vector<Expected> district;
        for (int school = 0; school < c.schools; ++school) {
            std::u16string folder = u"D:\\Distrito\\Escuela " + fake::Utf16(std::to_string(school));
            world().directories.insert(folder);
            for (int machine = 0; machine < c.machines; ++machine) {
                std::u16string pc = folder + u"\\PC" + fake::Utf16(std::to_string(1000 + machine));
                world().directories.insert(pc);
                district.push_back({LogIn(pc)});
            }
        }
        // Made in an order of their own, so that neither the order made nor
        // the order listed is the order shown.
        std::vector<Expected> made = district;
        std::shuffle(made.begin(), made.end(), std::mt19937(7));
        for (const auto& log : made) fake::PutFile(log.path, BytesOf(log.path));
        world().commandLine += u" " + c.before + u" D:\\Distrito " + c.after;
        EXPECT_EQ(Show(), kPageShown);
        std::sort(district.begin(), district.end(),
                  [](const Expected& a, const Expected& b) { return a.path < b.path; });
        const std::vector<Expected> one = {{u"D:\\Sueltos\\con espacios.txt"}};
        std::vector<Expected> shown = c.before.empty() ? district : Joined(one, district);
        if (!c.after.empty()) shown = Joined(shown, one, one);
        ExpectShown(shown);
    });
}

// A list that cannot grow ends the run at once, as any other want of
// memory does: the search given up, nothing left open, no page.
TEST_F(Historial, StopsAtTheFirstGrowthOfTheListThatFails) {
    world().directories.insert(u"D:");
    world().directories.insert(u"D:\\Distrito");
    const int machines = 300;
    for (int i = 0; i < machines; ++i) {
        std::u16string pc = u"D:\\Distrito\\PC" + fake::Utf16(std::to_string(1000 + i));
        world().directories.insert(pc);
        fake::PutFile(LogIn(pc), BytesOf(LogIn(pc)));
    }
    world().commandLine += u" D:\\Distrito";
    // Its folders, its paths, their order: the next is the paths' first growth.
    world().failAllocationAt = 4;
    EXPECT_EQ(Show(), kNoMemoryForLog);
    EXPECT_EQ(PagesMade(), 0u);
    EXPECT_EQ(fake::CountCalls("MessageBoxW"), 1);
    EXPECT_LT(fake::CountCalls("FindFirstFileW"), machines / 2) << "the search given up";
}

TEST_F(Historial, LeavesOutWhatItCannotNameWhole) {
    ArrangeMachines();
    // Folders whose names are at most 255 units, as any name is, down to a
    // log whose path is one unit too long, its folder's not.
    std::u16string deep = u"D:\\Equipos\\PC02\\sub";
    while (LogIn(deep).size() + 201 < facts::kPathUnits) {
        deep += u"\\" + std::u16string(200, u'x');
        world().directories.insert(deep);
    }
    deep += u"\\" + std::u16string(facts::kPathUnits - LogIn(deep).size() - 1, u'z');
    world().directories.insert(deep);
    ASSERT_EQ(LogIn(deep).size(), facts::kPathUnits);
    fake::PutFile(LogIn(deep), "too deep");
    std::u16string longFile = u"D:\\Sueltos\\" + std::u16string(facts::kPathUnits, u'y');
    world().commandLine += u" " + longFile + u" D:\\Equipos";
    EXPECT_EQ(Show(), kPageShown);
    // Each named whole, in the page's order, though no path that long is
    // ever opened.
    ExpectShown(kMachines, "long 2",
                {{kLong, fake::Utf8(longFile)}, {kLong, fake::Utf8(LogIn(deep))}});
}

// However many are left out, the first by their paths are named, and all
// counted.
TEST_F(Historial, NamesTheFirstLogsItLeavesOutAndCountsTheRest) {
    ArrangeMachines();
    const std::u16string deep = u"D:\\Equipos\\" + std::u16string(250, u'x') + u"\\" +
                                std::u16string(250, u'x') + u"\\" + std::u16string(250, u'x');
    for (size_t at = deep.find(u'\\', 3); at != std::u16string::npos; at = deep.find(u'\\', at + 1))
        world().directories.insert(deep.substr(0, at));
    world().directories.insert(deep);
    std::vector<Named> named;
    const int tooLong = facts::kMostLeftOutNamed + 4;
    for (int i = 0; i < tooLong; ++i) {
        std::u16string folder =
            deep + u"\\PC" + fake::Utf16(std::to_string(1000 + i)) + std::u16string(230, u'z');
        world().directories.insert(folder);
        named.push_back({kLong, fake::Utf8(LogIn(folder))});
    }
    std::vector<Named> made = named;
    std::shuffle(made.begin(), made.end(), std::mt19937(7));
    for (const auto& log : made) {
        std::u16string path = fake::Utf16(log.path);
        ASSERT_GT(path.size(), facts::kPathUnits);
        fake::PutFile(path, "too long");
    }
    named.resize(facts::kMostLeftOutNamed);
    world().commandLine += u" D:\\Equipos";
    EXPECT_EQ(Show(), kPageShown);
    ExpectShown(kMachines, "long " + std::to_string(tooLong), named);
}

TEST_F(Historial, DoesNotFollowAJunction) {
    ArrangeMachines();
    // Standing for a junction back up to D:\Equipos, whose logs it would
    // show again, without end, if it were followed.
    world().directories.insert(u"D:\\Equipos\\PC01\\vuelta");
    world().reparsePoints.insert(u"D:\\Equipos\\PC01\\vuelta");
    fake::PutFile(LogIn(u"D:\\Equipos\\PC01\\vuelta"), "through the junction");
    world().commandLine += u" D:\\Equipos";
    EXPECT_EQ(Show(), kPageShown);
    ExpectShown(kMachines);
    for (const auto& search : fake::CallsNamed("FindFirstFileW"))
        EXPECT_EQ(search.text.find("vuelta"), std::string::npos) << search.text;
}

// Win32's plain paths drop the dots and spaces a name ends in, so that
// "PC01." would be searched, and its log read, as its sibling PC01.
TEST_F(Historial, TakesAFolderWhoseNameEndsInADotAsItIs) {
    struct Case {
        const char* what;
        std::u16string own;  // what PC01. holds: its log, or nothing
        std::u16string arguments;
        std::vector<Expected> shown;
    };
    const std::u16string dotted = u"D:\\Equipos\\PC01.";
    const Case cases[] = {
        {"empty, beside its sibling", u"", u"D:\\Equipos", kMachines},
        {"with a log of its own", LogIn(dotted), u"D:\\Equipos",
         Joined(std::vector<Expected>{{LogIn(dotted)}}, kMachines)},
        {"dropped itself, empty", u"", u"\"" + dotted + u"\"", {{LogIn(dotted), "missing"}}},
        {"its log dropped, not there",
         u"",
         u"\"" + LogIn(dotted) + u"\"",
         {{LogIn(dotted), "missing"}}},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        ArrangeMachines();
        world().directories.insert(dotted);
        if (!c.own.empty()) fake::PutFile(c.own, BytesOf(c.own));
        world().commandLine += u" " + c.arguments;
        EXPECT_EQ(Show(), kPageShown);
        ExpectShown(c.shown);
    });
}

// A device's name is handed to Windows as given, which reads it as the
// device (and the page then refuses it); any other in the long form.
TEST_F(Historial, HandsADevicesNameOverAsGiven) {
    struct Case {
        std::u16string given;
        std::string opened;
    };
    const Case cases[] = {
        {u"NUL", "NUL"},
        {u"D:\\Sueltos\\con.txt", "D:\\Sueltos\\con.txt"},
        {u"D:\\Sueltos\\COM1", "D:\\Sueltos\\COM1"},
        {u"D:\\Sueltos\\COM10", "\\\\?\\D:\\Sueltos\\COM10"},
        {u"D:\\Sueltos\\console.txt", "\\\\?\\D:\\Sueltos\\console.txt"},
        {u"D:\\Sueltos\\uno.txt", "\\\\?\\D:\\Sueltos\\uno.txt"},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(fake::Utf8(c.given));
        ArrangeMachines();
        world().commandLine += u" " + c.given;
        EXPECT_EQ(Show(), kPageShown);
        auto page = ShownPage();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->logs.size(), 1u);
        EXPECT_EQ(page->logs[0].name, fake::Utf8(c.given)) << "named as given";
        bool opened = false;
        for (const auto& open : fake::CallsNamed("CreateFileW")) opened |= open.text == c.opened;
        EXPECT_TRUE(opened);
    });
}

// A machine's earlier history, kept beside its log, is found with it: any
// name between the kept log's prefix and suffix, in any case.
TEST_F(Historial, FindsTheEarlierHistoryKeptBesideALog) {
    ArrangeMachines();
    const std::u16string folder = u"D:\\Equipos\\PC01\\";
    const std::u16string kept =
        folder + facts::kKeptLogPrefixWide + u"2024-03-05 09.07.03" + facts::kKeptLogSuffixWide;
    const std::u16string numbered =
        folder + u"REGISTRO DE ARRANQUES HASTA 2023-01-01 00.00.00 (2).TXT";
    for (const auto& path : {kept, numbered}) fake::PutFile(path, BytesOf(path));
    for (const char16_t* other : {u"Registro de Arranques hasta 2024.txt.bak",
                                  u"Registro de Arranques hasta", u"Registro de Arranques.txt.1"})
        fake::PutFile(folder + other, "not a log");
    world().commandLine += u" D:\\Equipos";
    EXPECT_EQ(Show(), kPageShown);
    // In the ordinal order of their paths: capitals first, and the kept
    // logs' space before the log's dot.
    ExpectShown(Joined(std::vector<Expected>{{numbered}, {kept}}, kMachines));
}

TEST_F(Historial, HoldsOneLogInMemoryAtATime) {
    ArrangeMachines();
    std::vector<Expected> shown;
    for (const auto& machine : kMachines) {
        fake::PutFile(machine.path, BytesOf(machine.path) + std::string(kMiB, 'r'));
        shown.push_back({machine.path});
    }
    world().commandLine += u" D:\\Equipos";
    EXPECT_EQ(Show(), kPageShown);
    auto page = ShownPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->logs.size(), kMachines.size());
    for (size_t i = 0; i < kMachines.size(); ++i)
        EXPECT_EQ(page->logs[i].log, fake::FileContent(kMachines[i].path));
    EXPECT_LT(world().peakLiveBytes, 2 * kMiB) << "never two logs of 1 MiB at once";
    EXPECT_GT(world().peakLiveBytes, kMiB);
}

TEST_F(Historial, TellsWhyThePageCouldNotBeShownAndLeavesNoHalfPage) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t exitCode;
        std::string message;  // the Spanish, then the English
        std::u16string named;
        bool pageMade;
        bool handedOver = true;  // the shell given the page, when one was made
    };
    const std::string notWritten = "No se pudo escribir";
    // A SID whose count of parts runs past what the token wrote, and one of
    // a revision there is none of.
    std::string overrunSid = world().userSid;
    overrunSid[1] = 15;
    std::string otherRevisionSid = world().userSid;
    otherRevisionSid[0] = 2;
    // Larger than the page's pieces many times over, as the log that once
    // ran the page's buffer past its end when the disk filled.
    std::string large;
    while (large.size() < 2 * kMiB) large += "05/03/2024 a las 09:07:03\r\n<\x01";
    const Case cases[] = {
        {"a temporary folder that may not be written",
         [] {
             fake::TheWorld().faults = {{"CreateFileW", 1, platform::kErrorAccessDenied, true}};
         },
         kPageNotWritten, notWritten, u"C:\\Temp\\", false},
        {"a temporary folder that is gone", [] { fake::TheWorld().tempPath = u"C:\\Gone\\"; },
         kPageNotWritten, notWritten, u"C:\\Gone\\", false},
        {"a full disk", [] { fake::TheWorld().freeBytes = 100; }, kPageNotWritten, notWritten,
         u"C:\\Temp\\", false},
        {"a disk that fills in the middle of a large log",
         [&] {
             fake::PutFile(kLog, large);
             fake::TheWorld().freeBytes = 200 * 1024;
         },
         kPageNotWritten, notWritten, u"C:\\Temp\\", false},
        {"a write that fails in the middle of a large log",
         [&] {
             fake::PutFile(kLog, large);
             fake::TheWorld().faults = {{"WriteFile", 3, platform::kErrorNotReady}};
         },
         kPageNotWritten, notWritten, u"C:\\Temp\\", false},
        // Its user cannot be told, so it would be made for others to read.
        {"no access token",
         [] {
             fake::TheWorld().faults = {{"OpenProcessToken", 1, platform::kErrorAccessDenied}};
         },
         kPageNotWritten, notWritten, u"C:\\Temp\\", false},
        {"a token that does not say its user",
         [] {
             fake::TheWorld().faults = {{"GetTokenInformation", 1, platform::kErrorAccessDenied}};
         },
         kPageNotWritten, notWritten, u"C:\\Temp\\", false},
        {"a user's SID running past the token's answer",
         [&] { fake::TheWorld().userSid = overrunSid; }, kPageNotWritten, notWritten, u"C:\\Temp\\",
         false},
        {"a user's SID of an unknown revision",
         [&] { fake::TheWorld().userSid = otherRevisionSid; }, kPageNotWritten, notWritten,
         u"C:\\Temp\\", false},
        // Left for opening by hand, by the name it was made under.
        {"a page Windows cannot name",
         [] {
             fake::TheWorld().faults = {
                 {"GetFinalPathNameByHandleW", 1, platform::kErrorInvalidParameter}};
         },
         kPageNotOpened, "Windows no pudo abrir", kPage, true, false},
        // Closed once handed over: the page is the browser's by then.
        {"a page whose close fails",
         [] {
             fake::TheWorld().faults = {{"CloseHandle", 6, platform::kErrorDiskFull}};
         },
         kPageShown, "", u"", true},
        {"no program for .html files",
         [] {
             fake::TheWorld().faults = {{"ShellExecuteExW", 1}};
         },
         kPageNotOpened, "Windows no pudo abrir", kPage, true},
        {"COM already set up otherwise",
         [] {
             fake::TheWorld().faults = {{"CoInitializeEx", 1}};
         },
         kPageShown, "", u"", true},
        // The list of logs (the folders it names, the logs' paths, their
        // order), the page's pieces, the logs' shares, the lock's record,
        // then the log.
        {"no memory for the folders not searched", [] { fake::TheWorld().failAllocationAt = 1; },
         kNoMemoryForLog, "No hay memoria", u"", false},
        {"no memory for the logs' paths", [] { fake::TheWorld().failAllocationAt = 2; },
         kNoMemoryForLog, "No hay memoria", u"", false},
        {"no memory for the logs' order", [] { fake::TheWorld().failAllocationAt = 3; },
         kNoMemoryForLog, "No hay memoria", u"", false},
        {"no memory for the page's pieces", [] { fake::TheWorld().failAllocationAt = 4; },
         kNoMemoryForLog, "No hay memoria", u"", false},
        {"no memory for the logs' shares", [] { fake::TheWorld().failAllocationAt = 5; },
         kNoMemoryForLog, "No hay memoria", u"", false},
        {"no memory for the lock's record", [] { fake::TheWorld().failAllocationAt = 6; },
         kNoMemoryForLog, "No hay memoria", u"", false},
        {"no memory for the log", [] { fake::TheWorld().failAllocationAt = 7; }, kNoMemoryForLog,
         "No hay memoria", u"", false},
        {"no event to wait on",
         [] {
             fake::TheWorld().faults = {{"CreateEventW", 1, platform::kErrorNotEnoughMemory}};
         },
         kNoMemoryForLog, "No hay memoria", u"", false},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        fake::PutFile(kLog, "05/03/2024 a las 09:07:03\r\n");
        c.arrange();
        EXPECT_EQ(Show(), c.exitCode);
        EXPECT_EQ(PagesMade(), c.pageMade ? 1u : 0u) << "no half page left behind";
        EXPECT_EQ(fake::CountCalls("ShellExecuteExW"), c.pageMade && c.handedOver ? 1 : 0);
        auto boxes = fake::CallsNamed("MessageBoxW");
        if (c.exitCode == kPageShown) {
            EXPECT_TRUE(boxes.empty());
            bool comOurs = true;
            auto closes = fake::CallsNamed("CloseHandle");
            auto named = fake::CallsNamed("GetFinalPathNameByHandleW");
            EXPECT_EQ(closes.back().args[0], named.at(0).args[0]) << "the page let go last";
            for (const auto& fault : world().faults) {
                comOurs &= fault.name != "CoInitializeEx";
                if (fault.name == "CloseHandle") {
                    EXPECT_EQ(static_cast<long>(closes.size()), fault.nth) << "the page's fails";
                }
            }
            EXPECT_EQ(fake::CountCalls("CoUninitialize"), comOurs ? 1 : 0)
                << "only a set-up of ours is undone";
            return;
        }
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& text = boxes[0].text;
        EXPECT_EQ(text.find("Historial de Arranques\n" + c.message), 0u) << text;
        size_t english = text.find("\n\nThe history page");
        if (c.exitCode == kPageNotOpened) english = text.find("\n\nWindows could not open");
        if (c.exitCode == kNoMemoryForLog) english = text.find("\n\nThere is not enough memory");
        EXPECT_NE(english, std::string::npos) << text;
        if (!c.named.empty()) {
            EXPECT_LT(text.find(fake::Utf8(c.named)), english) << "named in Spanish";
            EXPECT_NE(text.find(fake::Utf8(c.named), english), std::string::npos)
                << "and in English";
        }
    });
}

// After a failed write nothing more is asked of the disk, and the buffer
// never takes a byte beyond its end (the sanitizers would say).
TEST_F(Historial, StopsWritingAtTheFirstFailedWrite) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        long writes;         // WriteFile calls in all, or -1
        uint64_t mostAsked;  // bytes asked for in all
    };
    const Case cases[] = {
        {"a disk full after 200 KiB", [] { fake::TheWorld().freeBytes = 200 * 1024; }, -1,
         200 * 1024 + 64 * 1024},
        {"the third write failing",
         [] {
             fake::TheWorld().faults = {{"WriteFile", 3, platform::kErrorNotReady}};
         },
         3, 3 * 64 * 1024},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        std::string log;
        while (log.size() < 3 * kMiB) log += "05/03/2024 a las 09:07:03\r\n\x01";
        fake::PutFile(kLog, log);
        c.arrange();
        EXPECT_EQ(Show(), kPageNotWritten);
        auto writes = fake::CallsNamed("WriteFile");
        if (c.writes >= 0) {
            EXPECT_EQ(static_cast<long>(writes.size()), c.writes);
        }
        uint64_t asked = 0;
        for (const auto& write : writes) asked += write.args[1];
        EXPECT_LE(asked, c.mostAsked);
        EXPECT_EQ(PagesMade(), 0u);
    });
}

// Each run opens the page it wrote, even when another run writes its own
// in the moment between.
TEST_F(Historial, OpensThePageItWroteWhateverAnotherRunDoes) {
    fake::PutFile(kLog, "05/03/2024 a las 09:07:03\r\n");
    // An earlier run of a process with the same number left its page, and a
    // folder has the next name: both are passed by.
    fake::PutFile(kPage, "an earlier page");
    world().directories.insert(u"C:\\Temp\\Historial de Arranques (startlog) 0000002a-0001.html");
    const std::u16string ours = u"C:\\Temp\\Historial de Arranques (startlog) 0000002a-0002.html";
    const std::u16string theirs = u"C:\\Temp\\Historial de Arranques (startlog) 0000002b-0000.html";
    world().onShellExecute = [&] {
        // A second run, of another process, with another log.
        fake::PutFile(kLog, "another log\r\n");
        world().processId = 0x2B;
        EXPECT_EQ(ShowHistory({kTemplate.data(), static_cast<uint32_t>(kTemplate.size())},
                              world().commandLine.c_str()),
                  kPageShown);
    };
    EXPECT_EQ(ShowHistory({kTemplate.data(), static_cast<uint32_t>(kTemplate.size())},
                          world().commandLine.c_str()),
              kPageShown);
    auto opens = fake::CallsNamed("ShellExecuteExW");
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].text, "open " + fake::Narrow(ours));
    EXPECT_EQ(opens[1].text, "open " + fake::Narrow(theirs));
    auto first = PageAt(ours), second = PageAt(theirs);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->logs.at(0).log, "05/03/2024 a las 09:07:03\r\n");
    EXPECT_EQ(second->logs.at(0).log, "another log\r\n");
    EXPECT_EQ(fake::FileContent(kPage), "an earlier page") << "another's page left alone";
}

// Who a page's security descriptor lets in: each entry's SID and the access
// it allows. Nothing unless it is self-relative, its DACL present and
// protected from what the folder passes on, leaves the owner, group and SACL
// to the defaults, and allows and nothing else.
std::optional<std::vector<std::pair<std::string, uint32_t>>> AllowedBy(const std::string& given) {
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(given[at])) | uint8_t(given[at + 1]) << 8;
    };
    auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
    constexpr uint32_t kDaclAt = 20;
    if (given.size() < kDaclAt + 8 || given[0] != 1 ||
        word(2) !=
            (platform::kSeDaclPresent | platform::kSeDaclProtected | platform::kSeSelfRelative) ||
        dword(4) != 0 || dword(8) != 0 || dword(12) != 0 || dword(16) != kDaclAt ||
        given[kDaclAt] != platform::kAclRevision || word(kDaclAt + 2) != given.size() - kDaclAt)
        return std::nullopt;
    std::vector<std::pair<std::string, uint32_t>> allowed;
    size_t at = kDaclAt + 8;
    for (uint32_t entry = 0; entry < word(kDaclAt + 4); ++entry) {
        if (at + 16 > given.size()) return std::nullopt;
        uint32_t size = word(at + 2);
        uint32_t sidSize = 8 + 4 * uint8_t(given[at + 9]);
        if (given[at] != platform::kAccessAllowedAceType || given[at + 1] != 0 ||
            size != 8 + sidSize || at + size > given.size())
            return std::nullopt;
        allowed.push_back({given.substr(at + 8, sidSize), dword(at + 4)});
        at += size;
    }
    if (at != given.size()) return std::nullopt;
    return allowed;
}

// The page is made for the user the token names and nobody else, held while
// the shell is given it, and given by the name Windows knows the held file
// by; only a Windows that cannot tell that name is given the name made.
TEST_F(Historial, MakesThePageForItsUserAloneAndGivesTheNameOfTheFileItHolds) {
    const std::u16string name = u"Historial de Arranques (startlog) 0000002a-0000.html";
    const std::u16string longFolder = u"C:\\Temp\\" + std::u16string(250, u'x');
    // S-1-5-21 and fifteen parts in all: the longest a SID can be.
    std::string longestSid("\x01\x0f\0\0\0\0\0\x05", 8);
    for (int part = 0; part < 15; ++part) longestSid += std::string("\x15\0\0\x01", 4);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::u16string made;    // where the page was made
        std::u16string handed;  // the name the shell was given
    };
    const Case cases[] = {
        {"a temporary folder spelt otherwise than on the disk",
         [] { fake::TheWorld().tempPath = u"c:\\temp\\"; }, u"c:\\temp\\" + name,
         u"C:\\Temp\\" + name},
        {"a Windows that cannot name an open file",
         [] {
             fake::TheWorld().tempPath = u"c:\\temp\\";
             fake::TheWorld().finalPathsKnown = false;
         },
         u"c:\\temp\\" + name, u"c:\\temp\\" + name},
        {"a temporary folder on a share",
         [] {
             fake::TheWorld().directories.insert(
                 {u"\\\\server\\share", u"\\\\server\\share\\Temp"});
             fake::TheWorld().tempPath = u"\\\\server\\share\\temp\\";
         },
         u"\\\\server\\share\\temp\\" + name, u"\\\\server\\share\\Temp\\" + name},
        {"a temporary folder too long for the plain form",
         [&] {
             fake::TheWorld().directories.insert(longFolder);
             fake::TheWorld().tempPath = longFolder + u"\\";
         },
         longFolder + u"\\" + name, u"\\\\?\\" + longFolder + u"\\" + name},
        {"a user with the longest SID", [&] { fake::TheWorld().userSid = longestSid; }, kPage,
         kPage},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        fake::PutFile(kLog, "05/03/2024 a las 09:07:03\r\n");
        c.arrange();
        bool heldWhileHanded = false;
        world().onShellExecute = [&] {
            for (const auto& [handle, path] : world().openHandles)
                heldWhileHanded |= path == fake::FileKey(c.made);
        };
        EXPECT_EQ(Show(), kPageShown);
        EXPECT_TRUE(heldWhileHanded);
        auto opens = fake::CallsNamed("ShellExecuteExW");
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].text, "open " + fake::Utf8(c.handed));
        std::vector<fake::Call> creations;
        for (const auto& open : fake::CallsNamed("CreateFileW"))
            if (open.args[5] == platform::kCreateNew) creations.push_back(open);
        ASSERT_EQ(creations.size(), 1u);
        const fake::Call& made = creations[0];
        EXPECT_EQ(made.args[1], platform::kFileShareRead) << "neither changed nor removed";
        EXPECT_EQ(made.args[2], sizeof(platform::SecurityAttributes));
        EXPECT_EQ(made.args[4], 0u) << "no handle inherited";
        auto page = world().files.find(fake::FileKey(c.made));
        ASSERT_NE(page, world().files.end());
        auto allowed = AllowedBy(page->second.securityDescriptor);
        ASSERT_TRUE(allowed);
        const std::vector<std::pair<std::string, uint32_t>> userAlone = {
            {world().userSid, platform::kFileAllAccess}};
        EXPECT_EQ(*allowed, userAlone);
        EXPECT_TRUE(PageAt(c.made));
    });
}

TEST_F(Historial, ClearsAwayItsOwnPagesOfEarlierDaysAndNothingElse) {
    constexpr uint64_t kHour = 36000000000ull;
    const uint64_t now = world().fileTimeNow;
    struct Case {
        std::u16string name;
        uint64_t writtenAt;
        bool kept;
    };
    const std::u16string prefix = u"C:\\Temp\\Historial de Arranques (startlog) ";
    const Case cases[] = {
        {prefix + u"00000001-0000.html", now - 25 * kHour, false},
        {prefix + u"0000abcd-00ff.html", now - 400 * kHour, false},
        {prefix + u"00000001-0001.html", now - 23 * kHour, true},
        {prefix + u"00000001-0002.html", now + 5 * kHour, true},
        // Not names it gives: another's files, whatever their age.
        {prefix + u"00000001-0000.html.bak", now - 400 * kHour, true},
        {prefix + u"0000000G-0000.html", now - 400 * kHour, true},
        {prefix + u"00000001-00000.html", now - 400 * kHour, true},
        {prefix + u"00000001-0003.HTML", now - 400 * kHour, true},
        {u"C:\\Temp\\Historial de Arranques (startlog).html", now - 400 * kHour, true},
        {u"C:\\Temp\\notas.html", now - 400 * kHour, true},
    };
    for (const auto& c : cases) fake::PutFile(c.name, "old").writtenAt = c.writtenAt;
    world().directories.insert(prefix + u"00000002-0000.html");
    fake::PutFile(kLog, "05/03/2024 a las 09:07:03\r\n");
    EXPECT_EQ(Show(), kPageShown);
    for (const auto& c : cases)
        EXPECT_EQ(fake::FileContent(c.name).has_value(), c.kept) << fake::Narrow(c.name);
    EXPECT_TRUE(ShownBlock());
}

// The lock that lets a start through: a start's open breaks it, the log is
// let go at once and read again after the start, whose line is then shown.
TEST_F(Historial, GivesWayToAStartAndReadsAgainAfterIt) {
    struct Case {
        const char* what;
        uint32_t logBytes;
        bool granted;
        bool pending;
        long startsRecorded;
        long startsLost;
        long opens;
    };
    const Case cases[] = {
        {"a start during the read of a small log", 100, true, false, 1, 0, 2},
        {"a start during the first piece of a large log", 3 * kMiB, true, false, 1, 0, 2},
        {"a start during a slow disk's read", 3 * kMiB, true, true, 1, 0, 2},
        // Without the lock, as before: the start in that moment fails.
        {"a start without the lock", 100, false, false, 0, 1, 1},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        std::string log;
        while (log.size() < c.logBytes) log += "05/03/2024 a las 09:07:03\r\n";
        fake::PutFile(kLog, log);
        world().oplocksGranted = c.granted;
        world().readsPend = c.pending;
        world().startAtRead = 1;
        EXPECT_EQ(Show(), kPageShown);
        EXPECT_EQ(world().startsRecorded, c.startsRecorded);
        EXPECT_EQ(world().startsLost, c.startsLost);
        std::string expected = log + (c.startsRecorded ? world().startLine : "");
        EXPECT_EQ(fake::FileContent(kLog), expected);
        auto block = ShownBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->state, "whole");
        EXPECT_EQ(block->log, expected) << "the start's line shown too";
        long logOpens = 0;
        for (const auto& open : fake::CallsNamed("CreateFileW"))
            logOpens +=
                open.text == fake::Narrow(kLogOpened) && open.args[0] == platform::kGenericRead;
        EXPECT_EQ(logOpens, c.opens);
        // Let go at once: the handle the start broke in on read no more.
        uint64_t first = 0;
        for (const auto& call : world().calls)
            if (call.name == "ReadFile" && first == 0) first = call.args[0];
        long readsOnFirst = 0;
        for (const auto& call : CallsOnHandle(first)) readsOnFirst += call.name == "ReadFile";
        EXPECT_EQ(readsOnFirst, c.granted ? 1 : 1) << "nothing read after the break";
    });
}

TEST_F(Historial, ReadsTheLockedLogInPiecesAndTheUnlockedOneInOneGo) {
    struct Case {
        bool granted;
        std::vector<uint64_t> reads;
    };
    const Case cases[] = {
        {true, {kMiB, kMiB, kMiB / 2}},
        {false, {5 * kMiB / 2}},
    };
    ForEachCase(cases, [&](const Case& c) {
        fake::PutFile(kLog, std::string(5 * kMiB / 2, 'p'));
        world().oplocksGranted = c.granted;
        EXPECT_EQ(Show(), kPageShown);
        std::vector<uint64_t> reads;
        for (const auto& read : fake::CallsNamed("ReadFile")) reads.push_back(read.args[1]);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(ShownBlock()->log, std::string(5 * kMiB / 2, 'p'));
    });
}

// Only a disk file is read: a device or a pipe named on the command line is
// refused, and a pipe's server can never act as the person who ran it.
TEST_F(Historial, RefusesWhatIsNotAFileOnADisk) {
    struct Case {
        std::u16string path;
        fake::FileKind kind;
    };
    const Case cases[] = {
        {u"C:\\Work\\NUL", fake::FileKind::Character},
        {u"C:\\Work\\CON", fake::FileKind::Character},
        {u"\\\\.\\pipe\\registro", fake::FileKind::Pipe},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(fake::Narrow(c.path));
        world().directories.insert(u"\\\\.\\pipe");
        fake::PutFile(c.path, "bytes a server would send").kind = c.kind;
        std::u16string given = c.path.rfind(u"C:\\Work\\", 0) == 0 ? c.path.substr(8) : c.path;
        world().commandLine += u" " + given;
        EXPECT_EQ(Show(), kPageShown);
        auto block = ShownBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->state, "refused");
        EXPECT_EQ(block->error, "device");
        EXPECT_EQ(block->log, "");
        EXPECT_EQ(fake::CountCalls("ReadFile"), 0);
    });
}

TEST_F(Historial, NamesEveryFolderItCouldNotSearch) {
    struct Case {
        const char* what;
        std::vector<fake::CallFault> faults;
        std::vector<Expected> shown;
        std::vector<Unsearched> unsearched;
    };
    // The search of D:\Equipos first, then its folders in the reverse of
    // their names' order: PC1.old, PC1, PC02, ...
    const Case cases[] = {
        {"a subfolder denied",
         {{"FindFirstFileW", 2, platform::kErrorAccessDenied}},
         {{LogIn(u"D:\\Equipos\\PC01")},
          {LogIn(u"D:\\Equipos\\PC02\\sub")},
          {LogIn(u"D:\\Equipos\\PC1")},
          {LogIn(u"D:\\Equipos")}},
         {{"5", "D:\\Equipos\\PC1.old\\"}}},
        {"a subfolder's path too long",
         {{"FindFirstFileW", 2, 206}},
         {{LogIn(u"D:\\Equipos\\PC01")},
          {LogIn(u"D:\\Equipos\\PC02\\sub")},
          {LogIn(u"D:\\Equipos\\PC1")},
          {LogIn(u"D:\\Equipos")}},
         {{"206", "D:\\Equipos\\PC1.old\\"}}},
        // PC1.old's listing denied after its log: the log is shown, the
        // folder named all the same, as what came after its log is unknown.
        {"a listing denied halfway",
         {{"FindNextFileW", 2, platform::kErrorAccessDenied}},
         kMachines,
         {{"5", "D:\\Equipos\\PC1.old\\"}}},
        // Its first entry, the log at its top, was had before the listing broke.
        {"the network gone in a listing",
         {{"FindNextFileW", 1, 59, true}},
         {{LogIn(u"D:\\Equipos")}},
         {{"59", "D:\\Equipos\\"}}},
        {"the folder itself denied",
         {{"FindFirstFileW", 1, platform::kErrorAccessDenied}},
         {},
         {{"5", "D:\\Equipos\\"}}},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        ArrangeMachines();
        world().faults = c.faults;
        world().commandLine += u" D:\\Equipos";
        EXPECT_EQ(Show(), kPageShown);
        auto page = ShownPage();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->logs.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(page->logs[i].name, fake::Utf8(c.shown[i].path));
        EXPECT_EQ(page->unsearched, c.unsearched);
        EXPECT_EQ(page->leftOut, "");
    });
}

TEST_F(Historial, NamesSixteenFoldersItCouldNotSearchAndCountsTheRest) {
    world().directories.insert(u"D:");
    world().directories.insert(u"D:\\Aulas");
    for (int i = 0; i < 20; ++i)
        world().directories.insert(u"D:\\Aulas\\PC" + fake::Utf16(std::to_string(10 + i)));
    world().faults = {{"FindFirstFileW", 2, platform::kErrorAccessDenied, true}};
    world().commandLine += u" D:\\Aulas";
    EXPECT_EQ(Show(), kPageShown);
    auto page = ShownPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->logs.empty()) << "no made-up log for a folder it could not search";
    ASSERT_EQ(page->unsearched.size(), facts::kMostUnsearched);
    EXPECT_EQ(page->unsearched[0], (Unsearched{"5", "D:\\Aulas\\PC29\\"}));
    EXPECT_EQ(page->leftOut, "unsearched 4");
}

// Logs and folders reach Windows in their \\?\ form, made whole: a long
// path too.
TEST_F(Historial, OpensLongPathsInTheirLongForm) {
    struct Case {
        std::u16string folder;
        std::u16string given;  // the folder as named on the command line
        std::string opened;    // the start of the name the log is opened by
    };
    const std::u16string deep = std::u16string(120, u'a') + u"\\" + std::u16string(120, u'b');
    const Case cases[] = {
        {u"D:\\" + deep, u"D:\\" + deep, "\\\\?\\D:\\aaa"},
        {u"\\\\servidor\\equipos\\" + deep, u"\\\\servidor\\equipos\\" + deep,
         "\\\\?\\UNC\\servidor\\equipos\\aaa"},
        {u"C:\\Work\\" + deep, deep, "\\\\?\\C:\\Work\\aaa"},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(fake::Narrow(c.given));
        std::u16string at;
        for (size_t slash = c.folder.find(u'\\', 3); slash != std::u16string::npos;
             slash = c.folder.find(u'\\', slash + 1))
            world().directories.insert(c.folder.substr(0, slash));
        world().directories.insert(c.folder);
        world().directories.insert(u"D:");
        fake::PutFile(LogIn(c.folder), "05/03/2024 a las 09:07:03\r\n");
        world().commandLine += u" \"" + LogIn(c.given) + u"\" \"" + c.given + u"\"";
        EXPECT_EQ(Show(), kPageShown);
        auto page = ShownPage();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->logs.size(), 2u);
        for (const auto& log : page->logs) {
            EXPECT_EQ(log.state, "whole");
            EXPECT_EQ(log.log, "05/03/2024 a las 09:07:03\r\n");
        }
        // Named by the whole path, never in the form Windows was handed.
        EXPECT_EQ(page->logs[0].name, fake::Utf8(LogIn(c.folder)));
        EXPECT_EQ(page->logs[1].name, fake::Utf8(LogIn(c.folder)));
        bool openedLong = false;
        for (const auto& open : fake::CallsNamed("CreateFileW"))
            openedLong |= open.text.rfind(c.opened, 0) == 0;
        EXPECT_TRUE(openedLong);
    });
}

// What `bytes` take escaped in the page, counted without the program's help.
uint64_t EscapedSize(const std::string& bytes) {
    uint64_t size = 0;
    for (unsigned char at : bytes)
        size += at < facts::kPlainFirst || at > facts::kPlainLast ||
                        std::strchr(facts::kEscapedPunctuation, at)
                    ? sizeof(facts::kEscapePrefix) + 1
                    : 1;
    return size;
}

// What a log's three blocks may take of the page's room besides its bytes,
// counted without the program's help: their markup, with the longest state
// and an attribute of ten digits, and its name escaped, or at two bytes a
// unit (what the program holds it in) if that is more.
uint64_t BlocksCost(const std::u16string& path) {
    size_t state = 0;
    for (const char* name : facts::kLogStateNames) state = std::max(state, std::strlen(name));
    const size_t digits = 10;
    const size_t attribute = std::max(std::strlen(facts::kErrorAttribute) +
                                          std::max(digits, std::strlen(facts::kNotADiskFileName)),
                                      std::strlen(facts::kLimitAttribute) + digits);
    const size_t markup = std::strlen(facts::kLogBlockOpening) + state + attribute +
                          std::strlen(facts::kAttributesEnd) +
                          std::strlen(facts::kLogNameBlockOpening) +
                          std::strlen(facts::kLogReadBlockOpening) +
                          std::strlen("05/03/2024 09:07:03") + 3 * std::strlen(facts::kBlockEnd);
    return markup + std::max<uint64_t>(EscapedSize(fake::Utf8(path)), 2 * path.size());
}

// What the program put in the marker's place in the page at `path`.
uint64_t BlocksSize(const std::u16string& path) {
    return fake::FileContent(path)->size() - kBefore.size() - kAfter.size();
}

// The page's room, shared out: each log's blocks first, then its bytes, a
// small log carried whole, a large one its newest whole lines, and none left
// out for another's size.
TEST_F(Historial, GivesEachLogItsShareOfThePage) {
    // Lines whose every byte is escaped, four bytes each: the most a log can
    // take of the page.
    const std::string dense = std::string(26, '\x01') + "\n";
    const std::string record = "05/03/2024 a las 09:07:03\r\n";
    std::string huge;
    while (huge.size() < facts::kMostPageLogBytes / 4 + dense.size()) huge += dense;
    huge += record;
    const std::string small = record + record;
    struct Case {
        const char* what;
        std::vector<bool> large;  // each log's, in their order
    };
    std::vector<bool> district(1000, false);
    district[377] = true;
    const Case cases[] = {
        {"one larger than the whole page between two small ones", {false, true, false}},
        {"two large ones sharing what the small one leaves", {true, false, true}},
        {"one larger than the whole page among a thousand", district},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        world().directories.insert(u"D:");
        world().directories.insert(u"D:\\Copias");
        size_t larges = 0;
        uint64_t smalls = 0;
        uint64_t blocks = 0;
        for (size_t i = 0; i < c.large.size(); ++i) {
            std::u16string path = u"D:\\Copias\\" + fake::Utf16(std::to_string(i)) + u".txt";
            fake::PutFile(path, c.large[i] ? huge : small);
            world().commandLine += u" " + path;
            larges += c.large[i];
            // What a small log is given: its bytes as the most they may take.
            smalls += c.large[i] ? 0 : small.size() * (sizeof(facts::kEscapePrefix) + 1);
            blocks += BlocksCost(path);
        }
        EXPECT_EQ(Show(), kPageShown);
        auto page = ShownPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->leftOut, "") << "none left out";
        ASSERT_EQ(page->logs.size(), c.large.size());
        uint64_t carried = 0;
        const uint64_t share = (facts::kMostPageLogBytes - blocks - smalls) / larges;
        for (size_t i = 0; i < c.large.size(); ++i) {
            const std::string& log = page->logs[i].log;
            carried += EscapedSize(log);
            if (!c.large[i]) {
                EXPECT_EQ(page->logs[i].state, "whole");
                EXPECT_EQ(log, small);
                continue;
            }
            EXPECT_EQ(page->logs[i].state, "tail");
            // Its newest bytes, from a line's start.
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(huge.compare(huge.size() - log.size(), log.size(), log), 0);
            EXPECT_EQ(huge[huge.size() - log.size() - 1], '\n');
            EXPECT_GT(EscapedSize(log) + EscapedSize(dense), share) << "no less than its share";
            // The page's note says how much of the log's end it shows: the
            // bytes carried, which are fewer than its share and the window.
            EXPECT_EQ(page->logs[i].limit, std::to_string(log.size()));
            EXPECT_LT(log.size(), facts::kLogWindowBytes);
        }
        EXPECT_LE(carried, facts::kMostPageLogBytes - blocks);
        EXPECT_LE(BlocksSize(kPage), facts::kMostPageLogBytes) << "blocks and all";
    });
}

// However many logs a share holds, the list keeps no more than the page has
// room for: the first by their paths, in whatever order they are found, the
// next ones named and the rest counted; and the memory it takes is the
// room's, not the share's.
TEST_F(Historial, KeepsTheFirstLogsThePageHasRoomFor) {
    struct Case {
        const char* what;
        int logs;
        bool mixed;  // names Windows lists in the reverse of their order
    };
    const Case cases[] = {
        {"a hundred, found in their order", 100, false},
        {"a hundred, found in reverse", 100, true},
        {"a thousand, found in reverse", 1000, true},
    };
    std::map<std::string, size_t> listed;
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        world().directories.insert(u"D:");
        world().directories.insert(u"D:\\Muchos");
        // Windows lists a folder's names by their capitals, where "A" comes
        // before "_"; their order has "_" before "a".
        std::vector<Expected> logs;
        for (int i = 0; i < c.logs; ++i) {
            std::u16string name = u"PC";
            for (int bit = 9; bit >= 0; --bit)
                name += (i >> bit & 1) ? (c.mixed ? u'a' : u'1') : (c.mixed ? u'_' : u'0');
            world().directories.insert(u"D:\\Muchos\\" + name);
            logs.push_back({LogIn(u"D:\\Muchos\\" + name), "empty"});
            fake::PutFile(logs.back().path, "");
        }
        // Room for the blocks of the first five, and not of the sixth.
        const int fit = 5;
        uint64_t room = 0;
        for (int i = 0; i < fit; ++i) room += BlocksCost(logs[i].path);
        room += BlocksCost(logs[fit].path) - 1;
        world().commandLine += u" D:\\Muchos";
        WidePath made;
        listed[c.what] = WriteWithin(static_cast<uint32_t>(room), made);
        std::u16string page(made.units, made.length);
        std::vector<Named> named;
        for (int i = fit; i < fit + static_cast<int>(facts::kMostLeftOutNamed); ++i)
            named.push_back({kSize, fake::Utf8(logs[i].path)});
        auto shown = PageAt(page, static_cast<uint32_t>(room));
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->logs.size(), static_cast<size_t>(fit));
        for (int i = 0; i < fit; ++i) EXPECT_EQ(shown->logs[i].name, fake::Utf8(logs[i].path));
        EXPECT_EQ(shown->named, named);
        EXPECT_EQ(shown->leftOut, "size " + std::to_string(c.logs - fit));
    });
    EXPECT_LE(listed["a thousand, found in reverse"], listed["a hundred, found in reverse"])
        << "no more memory for ten times the logs";
}

// A log whose share holds no whole line is named and counted, not carried,
// as one left no room at all would be.
TEST_F(Historial, NamesALogWithNoWholeLineInItsShare) {
    world().directories.insert(u"D:");
    world().directories.insert(u"D:\\Copias");
    fake::PutFile(u"D:\\Copias\\uno.txt", "").hole = facts::kLogWindowBytes;
    fake::PutFile(u"D:\\Copias\\vacio.txt", "");
    world().commandLine += u" D:\\Copias\\uno.txt D:\\Copias\\vacio.txt";
    EXPECT_EQ(Show(), kPageShown);
    auto page = ShownPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->logs.size(), 1u) << "the empty one shown, the other not";
    EXPECT_EQ(page->logs[0].state, "empty");
    EXPECT_EQ(page->leftOut, "size 1") << "a tail without a whole line has no room for one";
    EXPECT_EQ(page->named, (std::vector<Named>{{kSize, "D:\\Copias\\uno.txt"}}));
}

// A log's part of the room `left` to the logs `wanting` (what each wants,
// in page order), the first of them being the log: the water-filling said
// plainly, all the logs that wait looked at afresh.
uint32_t PlainPart(const std::vector<uint32_t>& wanting, uint64_t left) {
    if (wanting[0] == 0) return static_cast<uint32_t>(left / wanting.size());
    std::vector<size_t> byWant(wanting.size());
    for (size_t i = 0; i < byWant.size(); ++i) byWant[i] = i;
    std::stable_sort(byWant.begin(), byWant.end(),
                     [&](size_t a, size_t b) { return wanting[a] < wanting[b]; });
    uint64_t sharing = wanting.size();
    for (size_t other : byWant) {
        if (wanting[other] * sharing > left) break;
        if (other == 0) return wanting[0];
        left -= wanting[other];
        --sharing;
    }
    return static_cast<uint32_t>(left / sharing);
}

// The parts worked out step by step are those of the plain water-filling,
// whatever the logs want and use of their parts, among logs that do not
// share (those left out) too.
TEST(PageShares, AreThoseOfTheRoomSharedAfreshBeforeEachLog) {
    std::mt19937 random(34);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const uint32_t logs = 1 + random() % 40;
        const uint32_t room = random() % 4 == 0 ? random() % 100 : random() % 100000;
        std::vector<uint32_t> wanted(logs);
        std::vector<uint32_t> byWant;
        for (uint32_t i = 0; i < logs; ++i) {
            // Few sizes, so that logs want the same; some unknown.
            wanted[i] = random() % 6 == 0 ? 0 : (1 + random() % 8) * (1 + random() % 3000);
            if (random() % 8 != 0) byWant.push_back(i);
        }
        Shares shares;
        StartShares(shares, wanted.data(), byWant.data(), static_cast<uint32_t>(byWant.size()),
                    room);
        std::vector<uint32_t> waiting;
        for (uint32_t i = 0; i < logs; ++i)
            if (std::find(byWant.begin(), byWant.end(), i) != byWant.end()) waiting.push_back(i);
        uint64_t left = room;
        for (size_t k = 0; k < waiting.size(); ++k) {
            const uint32_t log = waiting[k];
            std::vector<uint32_t> wanting;
            for (size_t j = k; j < waiting.size(); ++j) wanting.push_back(wanted[waiting[j]]);
            const uint32_t part = PartOf(shares, log);
            ASSERT_EQ(part, PlainPart(wanting, left)) << "log " << log;
            // A log uses all its part, some of it or none (refused, or
            // shorter by then).
            const uint32_t choice = random() % 4;
            const uint32_t used = choice == 0 ? 0 : choice == 1 ? random() % (part + 1) : part;
            Carried(shares, log, used);
            left -= used;
        }
    }
}

// The reader above is what holds the page to its limits: a block that lost
// its limit, or carries another's, is no page at all.
TEST(PageReader, RefusesABlockWithoutItsLimitOrWithAnotherOne) {
    const std::string read = std::string(facts::kBlockEnd) + facts::kLogNameBlockOpening +
                             "C:\\x5cl" + facts::kBlockEnd + facts::kLogReadBlockOpening +
                             "05/03/2024 09:07:03" + facts::kBlockEnd;
    auto logBlock = [&](const std::string& state, const std::string& attributes) {
        return facts::kLogBlockOpening + state + attributes + facts::kAttributesEnd + "x" + read;
    };
    auto leftOut = [](const std::string& reason, const std::string& attributes,
                      const std::string& count = "3") {
        return facts::kLeftOutBlockOpening + reason + attributes + facts::kAttributesEnd + count +
               facts::kBlockEnd;
    };
    auto limit = [](uint32_t value) { return facts::kLimitAttribute + std::to_string(value); };
    const std::string window = limit(facts::kLogWindowBytes);
    auto named = [](const std::string& reason, size_t logs = 1) {
        std::string blocks;
        for (size_t i = 0; i < logs; ++i)
            blocks += facts::kLeftOutLogBlockOpening + reason + facts::kAttributesEnd + "C:\\x5cl" +
                      facts::kBlockEnd;
        return blocks;
    };
    const std::string tooLong = leftOut(kLong, limit(facts::kPathUnits));
    struct Case {
        const char* what;
        std::string blocks;
        bool read;
    };
    const Case cases[] = {
        {"a tail with its window", logBlock("tail", window), true},
        {"a tail without it", logBlock("tail", ""), false},
        {"a tail with less than the window", logBlock("tail", limit(1)), true},
        {"a tail with a limit beyond the window",
         logBlock("tail", limit(facts::kLogWindowBytes + 1)), false},
        {"a tail with a limit of none", logBlock("tail", limit(0)), false},
        {"a tail's limit with a leading zero",
         logBlock("tail", facts::kLimitAttribute + std::string("01")), false},
        {"a tail's limit that is no number",
         logBlock("tail", facts::kLimitAttribute + std::string("1x")), false},
        {"a whole log with a limit", logBlock("whole", window), false},
        {"a refused log with a limit",
         logBlock("refused", facts::kErrorAttribute + std::string("5") + window), false},
        {"a refused log", logBlock("refused", facts::kErrorAttribute + std::string("5")), true},
        {"each reason with its limit",
         tooLong + leftOut(kSize, limit(facts::kMostPageLogBytes)) +
             leftOut(kUnsearched, limit(facts::kMostUnsearched)),
         true},
        {"a reason without its limit", leftOut(kLong, ""), false},
        {"a reason with an empty limit", leftOut(kLong, limit(0).substr(0, 14)), false},
        {"a reason with another's limit", leftOut(kSize, limit(facts::kPathUnits)), false},
        {"logs named as left out and counted", named(kLong, 3) + tooLong, true},
        {"the most logs named",
         named(kLong, 3) + named(kSize, facts::kMostLeftOutNamed - 3) + tooLong +
             leftOut(kSize, limit(facts::kMostPageLogBytes),
                     std::to_string(facts::kMostLeftOutNamed)),
         true},
        {"more logs named than counted", named(kLong, 4) + tooLong, false},
        {"more logs named than the most", named(kLong, facts::kMostLeftOutNamed + 1) + tooLong,
         false},
        {"a log named and not counted", named(kSize) + tooLong, false},
        {"a folder named as a log left out", named(kUnsearched) + tooLong, false},
        {"a log named after the counts", tooLong + named(kLong), false},
        {"a reason with its limit in another unit", leftOut("long", limit(2 * facts::kPathUnits)),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePage(kBefore + c.blocks + kAfter).has_value(), c.read) << c.what;
}

// The arguments begin where startlog.exe's do: the program's name ends at a
// closing quote, or at the first blank or control code of an unquoted name.
TEST_F(Historial, FindsTheArgumentsBehindTheProgramName) {
    struct Case {
        std::u16string commandLine;
        std::vector<Expected> shown;
    };
    const std::vector<Expected> one = {{u"D:\\Sueltos\\uno.txt"}};
    const std::vector<Expected> beside = {{kLog}};
    const Case cases[] = {
        {u"\"C:\\Tools\\historial.exe\"D:\\Sueltos\\uno.txt", one},
        {u"\"C:\\Tools\\historial.exe\" D:\\Sueltos\\uno.txt", one},
        {u"historial.exe D:\\Sueltos\\uno.txt", one},
        {u"historial.exe\tD:\\Sueltos\\uno.txt", one},
        // The control code ends the name, and is the argument's own.
        // Not a whole path, so made whole from the current folder.
        {u"historial.exe\x1F"
         u"D:\\Sueltos\\uno.txt",
         {{u"C:\\Work\\\x1F"
           u"D:\\Sueltos\\uno.txt",
           "missing"}}},
        {u"historial.exe\"D:\\Sueltos\\uno.txt\"", beside},
        {u"\"C:\\Tools\\historial.exe D:\\Sueltos\\uno.txt", beside},
        {u" D:\\Sueltos\\uno.txt", one},
        {u"", beside},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(fake::Narrow(c.commandLine));
        ArrangeMachines();
        fake::PutFile(kLog, BytesOf(kLog));
        world().commandLine = c.commandLine;
        EXPECT_EQ(Show(), kPageShown);
        ExpectShown(c.shown);
    });
}
