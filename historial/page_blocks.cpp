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

// Three blocks a log, by class: the page finds as many as there are.
void PutLogBlock(PageWriter& writer, const LogReading& reading, const WidePath& log) {
    PutText(writer, facts::kLogBlockOpening);
    PutText(writer, facts::kLogStateNames[static_cast<uint8_t>(reading.state)]);
    if (reading.state == facts::LogState::Refused) {
        PutText(writer, facts::kErrorAttribute);
        PutError(writer, reading.error);
    }
    // The page's note on a tail says how much of the log's end it holds: the
    // bytes carried, which its share (counted escaped, and cut back to a whole
    // line) and the window can only overstate.
    if (reading.state == facts::LogState::Tail) PutLimit(writer, reading.length);
    PutText(writer, facts::kAttributesEnd);
    PutEscapedBytes(writer, reading.bytes, reading.length);
    PutText(writer, facts::kBlockEnd);
    PutText(writer, facts::kLogNameBlockOpening);
    PutEscapedPath(writer, log);
    PutText(writer, facts::kBlockEnd);
    PutText(writer, facts::kLogReadBlockOpening);
    PutClock(writer, reading.readAt);
    PutText(writer, facts::kBlockEnd);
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

// What a log asks of the page's room: all its bytes escaped as the most
// they can take, up to the window any one log is read within.
static_assert(uint64_t{kEscapedBytes} * facts::kLogWindowBytes <= 0xFFFFFFFFu &&
                  facts::kMostPageLogBytes <= 0xFFFFFFFFu,
              "a log's part is kept in 32 bits");
uint32_t Wanted(const WidePath& log) {
    uint64_t bytes = LogBytes(log);
    if (bytes > facts::kLogWindowBytes) bytes = facts::kLogWindowBytes;
    return static_cast<uint32_t>(bytes * kEscapedBytes);
}

// The logs in the order of what they want, least first.
void OrderByWant(const uint32_t* wanted, uint32_t count, uint16_t* byWant) {
    static_assert(facts::kMostLogs <= 0xFFFF, "the logs are ordered in 16 bits");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = i;
        for (; at > 0 && wanted[byWant[at - 1]] > wanted[i]; --at) byWant[at] = byWant[at - 1];
        byWant[at] = static_cast<uint16_t>(i);
    }
}

// Log `log`'s part of the room `left` to the logs not yet carried (those
// from `log` on), filled as water fills: every log that wants no more than an
// equal share of what is left has all it wants, the rest share what then
// remains equally. So no log, however large, leaves another out, and the
// small ones, most machines' logs, are carried whole. Asked again before
// each log, so that what the ones before it left unused goes to the rest.
uint32_t PartOf(uint32_t log, const uint32_t* wanted, const uint16_t* byWant, uint32_t count,
                uint64_t left) {
    uint32_t sharing = count - log;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t other = byWant[k];
        if (other < log) continue;
        if (uint64_t{wanted[other]} * sharing > left) break;
        if (other == log) return wanted[log];
        left -= wanted[other];
        --sharing;
    }
    return static_cast<uint32_t>(left / sharing);
}

// The newest part of what was read whose escaped bytes fit in `part`, from
// the first whole line in it: the part's first line is most likely cut.
void KeepNewest(LogReading& reading, uint32_t part) {
    if (EscapedLength(reading.bytes, reading.length) <= part) return;
    uint32_t from = reading.length;
    uint64_t taken = 0;
    while (from > 0) {
        taken += EscapedLength(reading.bytes + from - 1, 1);
        if (taken > part) break;
        --from;
    }
    if (from > 0 && reading.bytes[from - 1] != '\n') {
        while (from < reading.length && reading.bytes[from] != '\n') ++from;
        if (from < reading.length) ++from;
    }
    reading.bytes += from;
    reading.length -= from;
    reading.state = facts::LogState::Tail;
}

}  // namespace

// Each log read only when its turn comes and let go before the next: the
// memory for one log at a time, whatever their number. The page's room is
// shared out from the logs' sizes, asked first, and each log carries its
// newest part within its own share, so that however the logs grow in the
// meantime the page never goes past its room. A log left no room at all is
// counted, not carried.
bool PutLogs(PageWriter& writer, const LogList& logs) {
    LeftOut leftOut = logs.leftOut;
    uint32_t wanted[facts::kMostLogs];
    uint16_t byWant[facts::kMostLogs];
    for (uint32_t i = 0; i < logs.count; ++i) wanted[i] = Wanted(ListedLog(logs, i));
    OrderByWant(wanted, logs.count, byWant);
    uint64_t left = facts::kMostPageLogBytes;
    for (uint32_t i = 0; i < logs.count && !writer.failed; ++i) {
        // One whose size could not be had may hold anything: an equal share.
        const uint32_t part = wanted[i] > 0 ? PartOf(i, wanted, byWant, logs.count, left)
                                            : static_cast<uint32_t>(left / (logs.count - i));
        if (wanted[i] > 0 && part == 0) {
            ++leftOut.overSize;
            continue;
        }
        const WidePath& log = ListedLog(logs, i);
        const uint32_t limit = part < facts::kLogWindowBytes ? part : facts::kLogWindowBytes;
        LogReading reading = ReadLog(log, limit > 0 ? limit : 1);
        if (reading.outOfMemory) return false;
        const bool carried =
            reading.state == facts::LogState::Whole || reading.state == facts::LogState::Tail;
        if (carried) KeepNewest(reading, part);
        if (carried && reading.length == 0 && reading.state == facts::LogState::Tail) {
            ++leftOut.overSize;
        } else {
            left -= EscapedLength(reading.bytes, reading.length);
            PutLogBlock(writer, reading, log);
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
