// historial.exe's job over the in-memory Windows: the log read whole, in one
// go and only for reading, put into the page so that any byte comes back,
// and each way the page can fail to be written or opened.
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "historial/historial.h"
#include "historial/historial_parts.h"
#include "tests/fresh_world_test.h"

namespace {

const std::u16string kLog = job::kDefaultLog;
const std::u16string kPage = u"C:\\Temp\\Historial de Arranques (startlog).html";
const std::string kBefore = "<html><body><p>before</p>";
const std::string kAfter = "<p>after</p></body></html>\n";
const std::string kTemplate = kBefore + kLogMarker + kAfter;
constexpr uint32_t kMiB = 1u << 20;

struct Block {
    std::string state;
    std::string log;  // decoded
    std::string name;
    std::string read;
};

// Undoes the page's escape without the program's help: printable ASCII but
// the six markup characters stands for itself, \xHH (lowercase) for a byte;
// anything else is a fault of the writer.
std::optional<std::string> Decode(const std::string& escaped) {
    std::string bytes;
    for (size_t i = 0; i < escaped.size();) {
        unsigned char at = escaped[i];
        if (at == '\\') {
            const char* digits = "0123456789abcdef";
            if (i + 4 > escaped.size() || escaped[i + 1] != 'x') return std::nullopt;
            const char* high = std::strchr(digits, escaped[i + 2]);
            const char* low = std::strchr(digits, escaped[i + 3]);
            if (!escaped[i + 2] || !escaped[i + 3] || !high || !low) return std::nullopt;
            bytes += static_cast<char>((high - digits) * 16 + (low - digits));
            i += 4;
            continue;
        }
        if (at < 0x20 || at > 0x7E || std::strchr("<>&\"'", at)) return std::nullopt;
        bytes += static_cast<char>(at);
        ++i;
    }
    return bytes;
}

// Takes `literal` from the front of `text`, or fails.
bool Take(std::string& text, const std::string& literal) {
    if (text.compare(0, literal.size(), literal) != 0) return false;
    text.erase(0, literal.size());
    return true;
}

// The text up to `end`, taken with it.
std::optional<std::string> TakeUntil(std::string& text, const std::string& end) {
    size_t at = text.find(end);
    if (at == std::string::npos) return std::nullopt;
    std::string taken = text.substr(0, at);
    text.erase(0, at + end.size());
    return taken;
}

struct Page {
    std::vector<Block> logs;
    std::string leftOut;  // the left-out block's text; empty without one
};

// The page read back; nothing when it is not the template with, in the
// marker's place, three scripts a log and the left-out one after them.
std::optional<Page> ShownPage() {
    std::optional<std::string> page = fake::FileContent(kPage);
    if (!page) return std::nullopt;
    std::string rest = *page;
    Page shown;
    if (!Take(rest, kBefore)) return std::nullopt;
    while (Take(rest, "<script type=\"text/plain\" class=\"startlog-log\" data-state=\"")) {
        auto state = TakeUntil(rest, "\">");
        auto log = TakeUntil(rest, "</script>");
        if (!state || !log ||
            !Take(rest, "<script type=\"text/plain\" class=\"startlog-log-name\">"))
            return std::nullopt;
        auto name = TakeUntil(rest, "</script>");
        if (!name || !Take(rest, "<script type=\"text/plain\" class=\"startlog-log-read\">"))
            return std::nullopt;
        auto read = TakeUntil(rest, "</script>");
        auto decodedLog = Decode(*log);
        auto decodedName = Decode(*name);
        if (!read || !decodedLog || !decodedName) return std::nullopt;
        shown.logs.push_back({*state, *decodedLog, *decodedName, *read});
    }
    if (Take(rest, "<script type=\"text/plain\" class=\"startlog-left-out\">")) {
        auto leftOut = TakeUntil(rest, "</script>");
        if (!leftOut || leftOut->empty()) return std::nullopt;
        shown.leftOut = *leftOut;
    }
    if (rest != kAfter) return std::nullopt;
    return shown;
}

// The one log of a page that shows one.
std::optional<Block> ShownBlock() {
    auto page = ShownPage();
    if (!page || page->logs.size() != 1 || !page->leftOut.empty()) return std::nullopt;
    return page->logs[0];
}

bool PartialPageLeft() {
    for (const auto& [path, file] : fake::TheWorld().files)
        if (path.find(u".PARTIAL") != std::u16string::npos) return true;
    return false;
}

}  // namespace

class Historial : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        Arrange();
    }
    static void Arrange() {
        fake::TheWorld().modulePath = "C:\\Tools\\historial.exe";
        fake::TheWorld().commandLine = u"\"C:\\Tools\\historial.exe\"";
    }
    template <typename Case, size_t N, typename Body>
    void ForEachCase(const Case (&cases)[N], Body body) {
        ProcessTest::ForEachCase(cases, [&](const Case& c) {
            Arrange();
            body(c);
        });
    }
    int32_t Show() {
        int32_t exitCode = ShowHistory({kTemplate.data(), static_cast<uint32_t>(kTemplate.size())},
                                       world().commandLine.c_str());
        EXPECT_TRUE(world().openHandles.empty());
        EXPECT_TRUE(world().openSearches.empty());
        EXPECT_TRUE(fake::HeapBalanced());
        EXPECT_FALSE(PartialPageLeft());
        return exitCode;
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
    fake::PutFile(kPage, "the page of an earlier look");
    ASSERT_EQ(Show(), kPageShown);

    const auto& calls = world().calls;
    auto at = [&](const std::string& name, const std::string& text) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].name == name && calls[i].text.find(text) == 0) return i;
        return calls.size();
    };
    size_t opened = at("CreateFileW", fake::Narrow(kLog));
    ASSERT_LT(opened, calls.size());
    EXPECT_EQ(calls[opened].args[0], platform::kGenericRead);
    EXPECT_EQ(calls[opened].args[1], platform::kFileShareRead | platform::kFileShareWrite);
    EXPECT_EQ(calls[opened].args[5], platform::kOpenExisting);
    ASSERT_LT(at("CreateFileW", fake::Narrow(kPage) + ".partial-"), calls.size());
    EXPECT_EQ(fake::CountCalls("CreateFileW"), 2);
    EXPECT_EQ(fake::CountCalls("CloseHandle"), 2);
    EXPECT_LT(opened, at("CloseHandle", ""));
    EXPECT_LT(at("CloseHandle", ""), at("WriteFile", ""))
        << "the log is let go before its bytes go into the page";
    EXPECT_EQ(at("GetLocalTime", ""), at("CloseHandle", "") + 1) << "read, closed, then dated";

    EXPECT_EQ(fake::FileContent(kLog), log);
    EXPECT_EQ(world().files.size(), 2u) << "the log and the page, nothing else";
    auto block = ShownBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->log, log);

    auto moves = fake::CallsNamed("MoveFileExW");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].args[0], platform::kMoveFileReplaceExisting);
    auto opens = fake::CallsNamed("ShellExecuteW");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].text, "open " + fake::Narrow(kPage));
    EXPECT_EQ(opens[0].args, (std::vector<uint64_t>{0, 0, 0, platform::kSwShowNormal}));
}

TEST_F(Historial, SaysWhatItMadeOfTheLog) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string state;
        std::string shown;
        long opens;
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
             fake::TheWorld().faults = {{"CreateFileW", 2, platform::kErrorSharingViolation},
                                        {"CreateFileW", 3, platform::kErrorSharingViolation}};
         },
         "whole", "x", 3},
        // There, but not to be read: never "no log yet".
        {"a folder in the log's place", [] { fake::TheWorld().directories.insert(kLog); },
         "refused", "", 1},
        {"a log that may not be read",
         [] {
             fake::PutFile(kLog, "x");
             fake::TheWorld().faults = {{"CreateFileW", 2, platform::kErrorAccessDenied}};
         },
         "refused", "", 1},
        {"a log whose size cannot be had",
         [] {
             fake::PutFile(kLog, "x");
             fake::TheWorld().faults = {{"GetFileSizeEx", 1, platform::kErrorInvalidParameter}};
         },
         "refused", "", 1},
        {"a log in a folder that is gone",
         [] {
             fake::TheWorld().faults = {{"CreateFileW", 2, platform::kErrorPathNotFound}};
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
        EXPECT_EQ(block->log, c.shown);
        EXPECT_EQ(fake::CountCalls("CreateFileW"), c.opens + 1) << "the log's opens, the page's";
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

void ExpectShown(const std::vector<Expected>& expected, const std::string& leftOut = "") {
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

TEST_F(Historial, ShowsAHundredLogsAndSaysHowManyMoreThereWere) {
    struct Case {
        const char* what;
        int inFolder;
        std::u16string before;  // arguments before the folder
        std::u16string after;   // and behind it
        size_t firstOfFolder;   // how many shown logs come before the folder's
        int shownOfFolder;
        std::string leftOut;
    };
    const std::u16string spaced = u"\"D:\\Sueltos\\con espacios.txt\"";
    const Case cases[] = {
        {"a hundred", 100, u"", u"", 0, 100, ""},
        {"one more", 101, u"", u"", 0, 100, "1"},
        {"a hundred and twelve", 112, u"", u"", 0, 100, "12"},
        {"a file, then a hundred", 100, spaced, u"", 1, 99, "1"},
        {"a hundred, then a file", 100, u"", spaced, 0, 100, "1"},
        {"a hundred and then two files", 100, u"", spaced + u" " + spaced, 0, 100, "2"},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        ArrangeMachines();
        world().directories.insert(u"D:\\Muchos");
        std::vector<Expected> folder;
        // Made in the reverse of their order, so that neither the order made
        // nor the order listed is the order shown.
        for (int i = c.inFolder - 1; i >= 0; --i) {
            std::u16string machine = u"D:\\Muchos\\PC" + fake::Utf16(std::to_string(1000 + i));
            world().directories.insert(machine);
            fake::PutFile(LogIn(machine), BytesOf(LogIn(machine)));
            folder.insert(folder.begin(), {LogIn(machine)});
        }
        world().commandLine += u" " + c.before + u" D:\\Muchos " + c.after;
        EXPECT_EQ(Show(), kPageShown);
        std::vector<Expected> shown;
        if (c.firstOfFolder == 1) shown.push_back({u"D:\\Sueltos\\con espacios.txt"});
        shown.insert(shown.end(), folder.begin(), folder.begin() + c.shownOfFolder);
        while (shown.size() < kMostLogs && c.after == spaced)
            shown.push_back({u"D:\\Sueltos\\con espacios.txt"});
        ExpectShown(shown, c.leftOut);
    });
}

TEST_F(Historial, LeavesOutWhatItCannotNameWhole) {
    ArrangeMachines();
    // Folders whose names are at most 255 units, as any name is, down to a
    // log whose path is one unit too long, its folder's not.
    std::u16string deep = u"D:\\Equipos\\PC02\\sub";
    while (LogIn(deep).size() + 201 < kPathUnits) {
        deep += u"\\" + std::u16string(200, u'x');
        world().directories.insert(deep);
    }
    deep += u"\\" + std::u16string(kPathUnits - LogIn(deep).size() - 1, u'z');
    world().directories.insert(deep);
    ASSERT_EQ(LogIn(deep).size(), kPathUnits);
    fake::PutFile(LogIn(deep), "too deep");
    std::u16string longFile = u"D:\\Sueltos\\" + std::u16string(kPathUnits, u'y');
    world().commandLine += u" " + longFile + u" D:\\Equipos";
    EXPECT_EQ(Show(), kPageShown);
    ExpectShown(kMachines, "2");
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
    };
    const std::string notWritten = "No se pudo escribir";
    const Case cases[] = {
        {"a temporary folder that may not be written",
         [] {
             fake::TheWorld().faults = {{"CreateFileW", 1, platform::kErrorAccessDenied}};
         },
         kPageNotWritten, notWritten, u"C:\\Temp\\", false},
        {"a temporary folder that is gone", [] { fake::TheWorld().tempPath = u"C:\\Gone\\"; },
         kPageNotWritten, notWritten, u"C:\\Gone\\", false},
        {"a full disk", [] { fake::TheWorld().freeBytes = 100; }, kPageNotWritten, notWritten,
         u"C:\\Temp\\", false},
        {"a move that fails",
         [] {
             fake::TheWorld().faults = {{"MoveFileExW", 1, platform::kErrorAccessDenied}};
         },
         kPageNotWritten, notWritten, u"C:\\Temp\\", false},
        {"no program for .html files",
         [] {
             fake::TheWorld().faults = {{"ShellExecuteW", 1}};
         },
         kPageNotOpened, "Windows no pudo abrir", kPage, true},
        // The list of logs, the page's pieces, then the log.
        {"no memory for the list of logs", [] { fake::TheWorld().failAllocationAt = 1; },
         kNoMemoryForLog, "No hay memoria", u"", false},
        {"no memory for the log", [] { fake::TheWorld().failAllocationAt = 3; }, kNoMemoryForLog,
         "No hay memoria", u"", false},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.what);
        fake::PutFile(kLog, "05/03/2024 a las 09:07:03\r\n");
        fake::PutFile(kPage, "the page of an earlier look");
        c.arrange();
        EXPECT_EQ(Show(), c.exitCode);
        auto boxes = fake::CallsNamed("MessageBoxW");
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
        EXPECT_EQ(ShownBlock().has_value(), c.pageMade);
        if (!c.pageMade) {
            EXPECT_EQ(fake::FileContent(kPage), "the page of an earlier look");
        }
        EXPECT_EQ(fake::CountCalls("ShellExecuteW"), c.pageMade ? 1 : 0);
    });
}

TEST_F(Historial, WritesTheSamePageWithoutTheHeapBlockForItsPieces) {
    std::string log;
    for (int i = 0; i < 4000; ++i) log += "05/03/2024 a las 09:07:03\r\n<\x01";
    fake::PutFile(kLog, log);
    world().failAllocationAt = 2;  // the list's and the log's blocks are had, the pieces' is not
    EXPECT_EQ(Show(), kPageShown);
    auto block = ShownBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->log, log);
    EXPECT_GT(fake::CountCalls("WriteFile"), 100) << "in small pieces";
}
