#include "historial/page_blocks.h"

#include <stdint.h>

#include "facts/facts.h"
#include "historial/log_reading.h"
#include "historial/page_escape.h"
#include "historial/wide_path.h"
#include "platform/platform.h"

namespace {

void PutTwoDigits(PageWriter& writer, uint32_t value) {
    PutByte(writer, static_cast<char>('0' + value / 10 % 10));
    PutByte(writer, static_cast<char>('0' + value % 10));
}

// DD/MM/YYYY HH:MM:SS, as the log's own records give the day first.
void PutClock(PageWriter& writer, const platform::SystemTime& clock) {
    PutTwoDigits(writer, clock.wDay);
    PutByte(writer, '/');
    PutTwoDigits(writer, clock.wMonth);
    PutByte(writer, '/');
    PutTwoDigits(writer, clock.wYear / 100);
    PutTwoDigits(writer, clock.wYear);
    PutByte(writer, ' ');
    PutTwoDigits(writer, clock.wHour);
    PutByte(writer, ':');
    PutTwoDigits(writer, clock.wMinute);
    PutByte(writer, ':');
    PutTwoDigits(writer, clock.wSecond);
}

void PutError(PageWriter& writer, platform::Dword error) {
    if (error == kNotADiskFile) return PutText(writer, facts::kNotADiskFileName);
    PutDecimal(writer, error);
}

void PutLimit(PageWriter& writer, uint32_t limit) {
    PutText(writer, facts::kLimitAttribute);
    PutDecimal(writer, limit);
}

// Three blocks a log, by class: the page finds as many as there are. Gives
// how many bytes the log's escaped bytes took.
uint64_t PutLogBlock(PageWriter& writer, const LogReading& reading, const WidePath& log) {
    PutText(writer, facts::kLogBlockOpening);
    PutText(writer, facts::kLogStateNames[static_cast<uint8_t>(reading.state)]);
    if (reading.state == facts::LogState::Refused) {
        PutText(writer, facts::kErrorAttribute);
        PutError(writer, reading.error);
    }
    if (reading.state == facts::LogState::Tail) PutLimit(writer, facts::kLogWindowBytes);
    PutText(writer, facts::kAttributesEnd);
    uint64_t escaped = PutEscapedBytes(writer, reading.bytes, reading.length);
    PutText(writer, facts::kBlockEnd);
    PutText(writer, facts::kLogNameBlockOpening);
    PutEscapedPath(writer, log);
    PutText(writer, facts::kBlockEnd);
    PutText(writer, facts::kLogReadBlockOpening);
    PutClock(writer, reading.readAt);
    PutText(writer, facts::kBlockEnd);
    return escaped;
}

void PutUnsearched(PageWriter& writer, const WidePath& folder, platform::Dword error) {
    PutText(writer, facts::kUnsearchedBlockOpening);
    PutError(writer, error);
    PutText(writer, facts::kAttributesEnd);
    PutEscapedPath(writer, folder);
    PutText(writer, facts::kBlockEnd);
}

void PutLeftOut(PageWriter& writer, facts::LeftOutReason reason, uint32_t limit, uint32_t count) {
    if (count == 0) return;
    PutText(writer, facts::kLeftOutBlockOpening);
    PutText(writer, facts::kLeftOutReasonNames[static_cast<uint8_t>(reason)]);
    PutLimit(writer, limit);
    PutText(writer, facts::kAttributesEnd);
    PutDecimal(writer, count);
    PutText(writer, facts::kBlockEnd);
}

}  // namespace

// Each log read only when its turn comes and let go before the next: the
// memory for one log at a time, whatever their number. Once the page's room
// for logs is spent, the rest are counted unread.
bool PutLogs(PageWriter& writer, const LogList& logs) {
    LeftOut leftOut = logs.leftOut;
    uint64_t carried = 0;
    for (uint32_t i = 0; i < logs.count && !writer.failed; ++i) {
        if (leftOut.overSize > 0) {
            ++leftOut.overSize;
            continue;
        }
        const WidePath& log = ListedLog(logs, i);
        LogReading reading = ReadLog(log);
        if (reading.outOfMemory) return false;
        // Counted first only when it may not fit: escaped, a byte takes four
        // at most.
        bool fits =
            carried + uint64_t{kEscapedBytes} * reading.length <= facts::kMostPageLogBytes ||
            carried + EscapedLength(reading.bytes, reading.length) <= facts::kMostPageLogBytes;
        if (fits) {
            carried += PutLogBlock(writer, reading, log);
        } else {
            ++leftOut.overSize;
        }
        ReleaseLog(reading);
    }
    for (uint32_t i = 0; i < logs.unsearchedCount; ++i)
        PutUnsearched(writer, logs.unsearched[i], logs.unsearchedErrors[i]);
    PutLeftOut(writer, facts::LeftOutReason::Most, facts::kMostLogs, leftOut.beyondMost);
    PutLeftOut(writer, facts::LeftOutReason::Long, facts::kPathUnits, leftOut.tooLong);
    PutLeftOut(writer, facts::LeftOutReason::Size, facts::kMostPageLogBytes, leftOut.overSize);
    PutLeftOut(writer, facts::LeftOutReason::Unsearched, facts::kMostUnsearched,
               leftOut.unsearched);
    return true;
}
