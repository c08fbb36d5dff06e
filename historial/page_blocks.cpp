#include "historial/page_blocks.h"

#include <stdint.h>

#include "facts/facts.h"
#include "historial/log_reading.h"
#include "historial/page_escape.h"
#include "historial/page_shares.h"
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
    PutEscapedUnits(&writer, log.units, log.length);
    PutText(writer, facts::kBlockEnd);
    PutText(writer, facts::kLogReadBlockOpening);
    PutClock(writer, reading.readAt);
    PutText(writer, facts::kBlockEnd);
}

void PutUnsearched(PageWriter& writer, const WidePath& folder, platform::Dword error) {
    PutText(writer, facts::kUnsearchedBlockOpening);
    PutError(writer, error);
    PutText(writer, facts::kAttributesEnd);
    PutEscapedUnits(&writer, folder.units, folder.length);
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

void PutLeftOutLog(PageWriter& writer, const LogList& logs, uint32_t index,
                   facts::LeftOutReason reason) {
    PutText(writer, facts::kLeftOutLogBlockOpening);
    PutText(writer, facts::kLeftOutReasonNames[static_cast<uint8_t>(reason)]);
    PutText(writer, facts::kAttributesEnd);
    PutEscapedUnits(&writer, ListedUnits(logs, index), ListedLength(logs, index));
    PutText(writer, facts::kBlockEnd);
}

constexpr uint32_t TextLength(const char* text) {
    uint32_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

constexpr uint32_t Larger(uint32_t one, uint32_t other) { return one > other ? one : other; }

constexpr uint32_t LongestState() {
    uint32_t longest = 0;
    for (const char* state : facts::kLogStateNames) longest = Larger(longest, TextLength(state));
    return longest;
}

// A 32-bit number in decimal, and the time a log was read.
constexpr uint32_t kMostDigits = 10;
constexpr uint32_t kClockBytes = TextLength("DD/MM/YYYY HH:MM:SS");
// A log's three blocks but its bytes and its name, at their longest.
constexpr uint32_t kLogMarkupBytes =
    TextLength(facts::kLogBlockOpening) + LongestState() +
    Larger(TextLength(facts::kErrorAttribute) +
               Larger(kMostDigits, TextLength(facts::kNotADiskFileName)),
           TextLength(facts::kLimitAttribute) + kMostDigits) +
    TextLength(facts::kAttributesEnd) + TextLength(facts::kLogNameBlockOpening) +
    TextLength(facts::kLogReadBlockOpening) + kClockBytes + 3 * TextLength(facts::kBlockEnd);

}  // namespace

uint32_t LogBlocksCost(const platform::WideChar* units, uint32_t length) {
    const uint32_t written = PutEscapedUnits(nullptr, units, length);
    const uint32_t held = 2 * length;
    return kLogMarkupBytes + (written > held ? written : held);
}

// Each log read only when its turn comes and let go before the next: the
// memory for one log at a time, whatever their number. The room the logs'
// blocks left is shared out from the logs' sizes, asked first, and each log
// carries its newest part within its own share, so that however the logs
// grow in the meantime the page never goes past its room. A log left no room
// for a whole line is left out, as are those the list had no room for: the
// first kMostLeftOutNamed of them, in the page's order, named with why, and
// all counted.
bool PutLogs(PageWriter& writer, LogList& logs) {
    const uint32_t count = logs.count;
    auto* wanted = static_cast<uint32_t*>(
        platform::HeapAlloc(static_cast<size_t>((2 * uint64_t{count} + 1) * sizeof(uint32_t))));
    if (!wanted) return false;
    uint32_t* byWant = wanted + count;
    uint32_t sharing = 0;
    WidePath log;
    for (uint32_t i = 0; i < count; ++i) {
        if (ListedAs(logs, i) != Listed::Carried) continue;
        CopyListed(logs, i, log);
        wanted[i] = Wanted(log);
        byWant[sharing++] = i;
    }
    Shares shares;
    StartShares(shares, wanted, byWant, sharing, logs.room - logs.taken);
    bool outOfMemory = false;
    for (uint32_t i = 0; i < count && !writer.failed && !outOfMemory; ++i) {
        if (ListedAs(logs, i) != Listed::Carried) continue;
        CopyListed(logs, i, log);
        const uint32_t part = PartOf(shares, i);
        uint32_t used = 0;
        if (wanted[i] > 0 && part == 0) {
            SetListedAs(logs, i, Listed::OverSize);
        } else {
            const uint32_t limit = part < facts::kLogWindowBytes ? part : facts::kLogWindowBytes;
            LogReading reading = ReadLog(log, limit > 0 ? limit : 1);
            outOfMemory = reading.outOfMemory;
            const bool carried = !outOfMemory && (reading.state == facts::LogState::Whole ||
                                                  reading.state == facts::LogState::Tail);
            if (carried) KeepNewest(reading, part);
            if (carried && reading.length == 0 && reading.state == facts::LogState::Tail) {
                SetListedAs(logs, i, Listed::OverSize);
            } else if (!outOfMemory) {
                used = static_cast<uint32_t>(EscapedLength(reading.bytes, reading.length));
                PutLogBlock(writer, reading, log);
            }
            ReleaseLog(reading);
        }
        Carried(shares, i, used);
    }
    platform::HeapFree(wanted);
    if (outOfMemory) return false;
    for (uint32_t i = 0; i < logs.unsearchedCount; ++i)
        PutUnsearched(writer, logs.unsearched[i], logs.unsearchedErrors[i]);
    uint32_t tooLong = logs.leftOut.tooLong;
    uint32_t overSize = logs.leftOut.overSize;
    uint32_t named = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Listed as = ListedAs(logs, i);
        if (as == Listed::Carried) continue;
        const auto reason =
            as == Listed::TooLong ? facts::LeftOutReason::Long : facts::LeftOutReason::Size;
        if (named++ < facts::kMostLeftOutNamed) PutLeftOutLog(writer, logs, i, reason);
        ++(as == Listed::TooLong ? tooLong : overSize);
    }
    PutLeftOut(writer, facts::LeftOutReason::Long, facts::kPathUnits, tooLong);
    PutLeftOut(writer, facts::LeftOutReason::Size, logs.room, overSize);
    PutLeftOut(writer, facts::LeftOutReason::Unsearched, facts::kMostUnsearched,
               logs.leftOut.unsearched);
    return true;
}
