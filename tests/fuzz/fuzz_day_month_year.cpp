// Any date bytes and any separator: the result is day, separator, month,
// separator, year by the piece rule, and nothing is recorded.
#include "startlog/startup_record.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string Piece(const std::string& text, size_t position, size_t length) {
    return position - 1 < text.size() ? text.substr(position - 1, length) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t separatorLength = data[0] % 8 < size - 1 ? data[0] % 8 : size - 1;
    std::string separator(reinterpret_cast<const char*>(data + 1), separatorLength);
    std::string date(reinterpret_cast<const char*>(data + 1 + separatorLength),
                     size - 1 - separatorLength);
    job::BeginJobWorld();
    ByteText dateText{date.data(), static_cast<uint32_t>(date.size()), false};
    ByteText separatorText{separator.data(), static_cast<uint32_t>(separator.size()), false};
    ByteText dayFirst = DayMonthYear(dateText, separatorText);
    std::string got(dayFirst.bytes ? dayFirst.bytes : "", dayFirst.length);
    std::string expected =
        Piece(date, 4, 2) + separator + Piece(date, 1, 2) + separator + Piece(date, 7, 4);
    Expect(got == expected, "DayMonthYear gave '" + got + "', expected '" + expected + "'");
    Expect(job::Observed().recorded.empty(), "DayMonthYear recorded a number");
    ReleaseText(dayFirst);
    Expect(fake::HeapBalanced(), "DayMonthYear leaked");
    job::EndJobWorld();
    return 0;
}
