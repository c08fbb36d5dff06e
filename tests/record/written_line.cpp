// Writes to stdout, byte for byte, the log that one whole start of startlog
// leaves, frame and all, over the in-memory Windows with no log before it and
// its clock at the moment given: YEAR MONTH DAY HOUR MINUTE SECOND. The
// page's tests hold it to the facts' sample line (tests/page/record_test.js).
#include <cstdio>
#include <cstdlib>

#include "tests/support/start_invariants.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: written_line YEAR MONTH DAY HOUR MINUTE SECOND\n");
        return 2;
    }
    platform::Word at[6];
    for (int i = 0; i < 6; ++i) at[i] = static_cast<platform::Word>(std::atoi(argv[i + 1]));
    fake::Start start;
    start.clock = {at[0], at[1], 0, at[2], at[3], at[4], at[5], 0};
    start.oldLog.reset();
    unsigned exit = fake::RunStart(start);
    const auto broken = fake::BrokenInvariants(start);
    for (const auto& what : broken) std::fprintf(stderr, "written_line: %s\n", what.c_str());
    const auto log = fake::FileContent(fake::kStartLog);
    if (exit != 0 || !broken.empty() || !log) {
        std::fprintf(stderr, "written_line: the start ended with %u and %s\n", exit,
                     log ? "wrote its log" : "wrote no log");
        return 1;
    }
    std::fwrite(log->data(), 1, log->size(), stdout);
    return 0;
}
