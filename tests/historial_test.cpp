// historial.exe's job over the in-memory Windows: the log read whole, in one
// go and only for reading, put into the page so that any byte comes back,
// and each way the page can fail to be written or opened.
#include <cstring>
#include <functional>
#include <optional>
#include <string>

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

// The page's block, read back; nothing when the page is not the template
// with exactly the three scripts in the marker's place.
std::optional<Block> ShownBlock() {
    std::optional<std::string> page = fake::FileContent(kPage);
    if (!page) return std::nullopt;
    std::string rest = *page;
    Block block;
    if (!Take(rest, kBefore + "<script type=\"text/plain\" id=\"startlog-log\" data-state=\""))
        return std::nullopt;
    auto state = TakeUntil(rest, "\">");
    auto log = TakeUntil(rest, "</script>");
    if (!state || !log || !Take(rest, "<script type=\"text/plain\" id=\"startlog-log-name\">"))
        return std::nullopt;
    auto name = TakeUntil(rest, "</script>");
    if (!name || !Take(rest, "<script type=\"text/plain\" id=\"startlog-log-read\">"))
        return std::nullopt;
    auto read = TakeUntil(rest, "</script>");
    auto decodedLog = Decode(*log);
    auto decodedName = Decode(*name);
    if (!read || rest != kAfter || !decodedLog || !decodedName) return std::nullopt;
    return Block{*state, *decodedLog, *decodedName, *read};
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
    size_t pageOpened = at("CreateFileW", fake::Narrow(kPage) + ".partial-");
    ASSERT_LT(pageOpened, calls.size());
    EXPECT_EQ(fake::CountCalls("CreateFileW"), 2);
    EXPECT_EQ(fake::CountCalls("CloseHandle"), 2);
    EXPECT_LT(at("CloseHandle", ""), pageOpened) << "the log is closed before the page is begun";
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
             fake::TheWorld().faults = {{"CreateFileW", 1, platform::kErrorSharingViolation},
                                        {"CreateFileW", 2, platform::kErrorSharingViolation}};
         },
         "whole", "x", 3},
        // There, but not to be read: never "no log yet".
        {"a folder in the log's place", [] { fake::TheWorld().directories.insert(kLog); },
         "refused", "", 1},
        {"a log that may not be read",
         [] {
             fake::PutFile(kLog, "x");
             fake::TheWorld().faults = {{"CreateFileW", 1, platform::kErrorAccessDenied}};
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
             fake::TheWorld().faults = {{"CreateFileW", 1, platform::kErrorPathNotFound}};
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

TEST_F(Historial, ReadsTheFileOrFolderDroppedOnItsIcon) {
    struct Case {
        std::u16string argument;
        std::u16string log;
    };
    const Case cases[] = {
        {u"D:\\Copias\\viejo.txt", u"D:\\Copias\\viejo.txt"},
        {u"\"D:\\Copias\\con espacios.txt\" D:\\otro.txt", u"D:\\Copias\\con espacios.txt"},
        {u"D:\\Copias", u"D:\\Copias\\Registro de Arranques.txt"},
        {u"\"D:\\Copias\\\"", u"D:\\Copias\\Registro de Arranques.txt"},
        {u"\"D:\\Copias\\a\u00f1o\u2028\U0001F600.txt\"",
         u"D:\\Copias\\a\u00f1o\u2028\U0001F600.txt"},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(fake::Utf8(c.argument));
        world().commandLine += u" " + c.argument;
        world().directories.insert(u"D:");
        world().directories.insert(u"D:\\Copias");
        fake::PutFile(kLog, "the log beside the program");
        fake::PutFile(c.log, "the dropped log");
        EXPECT_EQ(Show(), kPageShown);
        auto block = ShownBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->log, "the dropped log");
        EXPECT_EQ(block->name, fake::Utf8(c.log));
    });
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
             fake::TheWorld().faults = {{"CreateFileW", 2, platform::kErrorAccessDenied}};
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
        {"no memory for the log", [] { fake::TheWorld().failAllocationAt = 1; }, kNoMemoryForLog,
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
    world().failAllocationAt = 2;  // the log's block is had, the page's pieces' is not
    EXPECT_EQ(Show(), kPageShown);
    auto block = ShownBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->log, log);
    EXPECT_GT(fake::CountCalls("WriteFile"), 100) << "in small pieces";
}
