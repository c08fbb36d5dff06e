// A whole start, frame and all, with the clock, the module path, the old log
// and a schedule of failures taken from the input: every invariant of a start
// holds.
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/start_invariants.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
};

// A failing call always leaves a last error: a "failure" with none is a
// success to the program, and the system never reports one for the calls that
// are judged by the last error (a short write is the one failure that looks
// like a success, and has a shape of its own).
const platform::Dword kErrors[] = {2, 3, 5, 6, 7, 8, 9, 10, 19, 21, 32, 39, 87, 112, 183, 1224};
const char* const kModulePaths[] = {fake::kDefaultModulePath, "C:\\startlog.exe", "startlog.exe",
                                    "C:\\Tools\\\x95\\startlog.exe", "C:\\Caf?\\startlog.exe"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    fake::Start start;
    start.clock = {in.Word(), in.Word(), in.Word(), in.Word(), in.Word(), in.Word(), in.Word(), 0};
    uint8_t choice = in.Byte();
    start.modulePath = kModulePaths[choice % std::size(kModulePaths)];
    start.doubleByteCodePage = choice & 0x80;
    uint8_t allocation = in.Byte();
    start.failAllocationAt = allocation % 10;
    start.allocationsFailFromThen = allocation & 0x80;
    for (int faults = in.Byte() % 4; faults > 0; --faults) {
        uint8_t shape = in.Byte();
        fake::CallFault fault;
        fault.nth = 1 + in.Byte() % 20;
        fault.error = kErrors[in.Byte() % std::size(kErrors)];
        fault.persistent = shape & 1;
        fault.shortWrite = shape & 2;
        if (shape & 4) fault.name = "WriteFile";
        start.faults.push_back(fault);
    }
    if (in.Byte() & 1)
        start.oldLog = std::string(reinterpret_cast<const char*>(in.data), in.size);
    else
        start.oldLog.reset();
    if (start.modulePath != fake::kDefaultModulePath) start.oldLog.reset();

    fake::RunStart(start);
    std::string broken;
    for (const auto& what : fake::BrokenInvariants(start)) broken += "\n  " + what;
    Expect(broken.empty(), "invariants of a start:" + broken);
    return 0;
}
