// Any module path bytes, under a single-byte or a double-byte code page: the
// program directory is the path up to a real backslash (never the trail byte
// of a double-byte character), at most 254 characters.
#include "startlog/startup_record.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool IsLeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Where each character of the path begins, and so which bytes are backslashes.
size_t ExpectedDirectoryLength(const std::string& path, bool doubleByte) {
    size_t last = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        uint8_t byte = static_cast<uint8_t>(path[i]);
        if (byte == '\\')
            last = i + 1;
        else if (doubleByte && IsLeadByte(byte))
            ++i;
    }
    return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool doubleByte = data[0] & 1;
    std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
    path = path.substr(0, path.find('\0'));
    job::BeginJobWorld();
    fake::TheWorld().modulePath = path;
    fake::TheWorld().doubleByteCodePage = doubleByte;
    Expect(RecordStartup(nullptr, 0, u"", 10) == 0, "RecordStartup did not return 0");
    std::string cut = path.substr(0, 254);  // what the system gives for 255 bytes offered
    std::string expected = cut.substr(0, ExpectedDirectoryLength(cut, doubleByte));
    Expect(
        std::string(ProgramDirectory) == expected,
        "program directory '" + std::string(ProgramDirectory) + "', expected '" + expected + "'");
    Expect(fake::HeapBalanced(), "a start leaked");
    Expect(fake::TheWorld().openHandles.empty(), "a start left a handle open");
    job::EndJobWorld();
    return 0;
}
