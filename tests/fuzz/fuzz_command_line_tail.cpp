// Any UTF-16 command line: the tail lies within it and begins behind the
// program name and the blanks that follow it; the name ends where the rule
// both programs share says.
#include "platform/command_line.h"
#include "startlog/process_frame.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string line;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0) break;
        line.push_back(unit);
    }
    const char16_t* start = line.c_str();
    const char16_t* tail = CommandLineTail(start);
    size_t at = static_cast<size_t>(tail - start);
    Expect(tail >= start && at <= line.size(), "the tail lies outside the command line");
    Expect(at == line.size() || line[at] != u' ', "the tail begins with a blank");
    // The program name as the rule gives it, then the blanks behind it.
    size_t name = 0;
    if (!line.empty() && line[0] == u'"') {
        size_t closing = line.find(u'"', 1);
        name = closing == std::u16string::npos ? line.size() : closing + 1;
    } else if (!line.empty() && line[0] != u' ') {
        name = 1;
        while (name < line.size() && line[name] > u' ') ++name;
    }
    Expect(ProgramNameEnd(start) == start + name, "the program name ends elsewhere");
    size_t expected = name;
    while (expected < line.size() && line[expected] == u' ') ++expected;
    Expect(at == expected,
           "the tail begins at " + std::to_string(at) + ", expected " + std::to_string(expected));
    return 0;
}
