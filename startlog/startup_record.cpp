#include "startlog/startup_record.h"

#include "facts/facts.h"
#include "startlog/log_file.h"
#include "startlog/platform_call.h"
#include "startlog/statement_error.h"

char ProgramDirectory[kProgramDirectorySize];

namespace {

constexpr uint32_t kModulePathBufferSize = 260;
// Told to the system as the buffer's size, so the bytes behind it stay zero
// and the path always ends inside the buffer.
constexpr uint32_t kModulePathSizeOffered = 255;

// The line is the day-first date, the separator, then the time, each field in
// its place in the facts' template (facts.py refuses any other layout).
static_assert(sizeof facts::kRecordDateSeparator == 2 && sizeof facts::kRecordTimeSeparator == 2);
static_assert(facts::kRecordDayAt == 0 && facts::kRecordMonthAt == 3 && facts::kRecordYearAt == 6);
static_assert(facts::kRecordHourAt == 10 + sizeof facts::kRecordSeparator - 1 &&
              facts::kRecordMinuteAt == facts::kRecordHourAt + 3 &&
              facts::kRecordSecondAt == facts::kRecordHourAt + 6 &&
              facts::kRecordLength == facts::kRecordHourAt + 8);

void WriteTwoDigits(char* at, uint32_t value) {
    at[0] = static_cast<char>('0' + value / 10 % 10);
    at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

platform::SystemTime LocalClockReading() {
    platform::SystemTime clock{};
    // GetLocalTime has no failure result, so the verdict tells nothing.
    CallPlatform([&] { platform::GetLocalTime(&clock); });
    return clock;
}

ByteText CurrentDateText(const platform::SystemTime& clock) {
    ByteText text = NewText(10);
    if (text.length != 10) return text;
    WriteTwoDigits(text.bytes, clock.wMonth);
    text.bytes[2] = '-';
    WriteTwoDigits(text.bytes + 3, clock.wDay);
    text.bytes[5] = '-';
    WriteTwoDigits(text.bytes + 6, clock.wYear / 100);
    WriteTwoDigits(text.bytes + 8, clock.wYear % 100);
    return text;
}

ByteText CurrentTimeText(const platform::SystemTime& clock) {
    ByteText text = NewText(8);
    if (text.length != 8) return text;
    WriteTwoDigits(text.bytes, clock.wHour);
    text.bytes[2] = facts::kRecordTimeSeparator[0];
    WriteTwoDigits(text.bytes + 3, clock.wMinute);
    text.bytes[5] = facts::kRecordTimeSeparator[0];
    WriteTwoDigits(text.bytes + 6, clock.wSecond);
    return text;
}

ByteText DayMonthYear(const ByteText& date, const ByteText& separator) {
    ErrorSlot slot;
    EnterRoutine(slot, "DayMonthYear");
    const ByteText parts[] = {TextPiece(date, 4, 2), separator, TextPiece(date, 1, 2), separator,
                              TextPiece(date, 7, 4)};
    ByteText dayFirst = JoinTexts(parts, 5);
    LeaveRoutine(slot);
    return dayFirst;
}

uint32_t LastBackslashPosition(const ByteText& path) {
    // Scanning forwards is the only way to tell a lead byte from a trail
    // byte; lead bytes of every double-byte code page lie above 0x7F.
    uint32_t last = 0;
    for (uint32_t i = 0; i < path.length; ++i) {
        uint8_t byte = static_cast<uint8_t>(path.bytes[i]);
        if (byte == '\\')
            last = i + 1;
        else if (byte > 0x7F && platform::IsDBCSLeadByte(byte))
            ++i;
    }
    return last;
}

int32_t RecordStartup(platform::ModuleHandle, uint32_t, const platform::WideChar*, int32_t) {
    ErrorSlot slot;
    EnterRoutine(slot, "RecordStartup");

    char modulePathBuffer[kModulePathBufferSize];
    ZeroBytes(modulePathBuffer, kModulePathBufferSize);
    platform::ModuleHandle self = platform::GetModuleHandleA(nullptr);
    platform::GetModuleFileNameA(self, modulePathBuffer, kModulePathSizeOffered);
    ByteText modulePath = TextOf(modulePathBuffer);
    StoreInField(ProgramDirectory, kProgramDirectorySize,
                 TextPiece(modulePath, 1, LastBackslashPosition(modulePath)));

    // Date and time come from one reading, so that a start across midnight
    // cannot pair one day's date with the next day's time.
    platform::SystemTime clock = LocalClockReading();
    ByteText monthFirst = CurrentDateText(clock);
    ByteText dayFirst = DayMonthYear(monthFirst, TextOf(facts::kRecordDateSeparator));
    ByteText time = CurrentTimeText(clock);
    const ByteText parts[] = {dayFirst, TextOf(facts::kRecordSeparator), time};
    ByteText line = JoinTexts(parts, 3);
    AppendToStartupLog(line.length != 0 ? line.bytes : "");

    ReleaseText(line);
    ReleaseText(time);
    ReleaseText(dayFirst);
    ReleaseText(monthFirst);
    LeaveRoutine(slot);
    return 0;
}
