#include "historial/log_list.h"

namespace {

// Ordinal: unit by unit, a path before any longer one it begins.
bool ComesBefore(const WidePath& one, const WidePath& other) {
    for (uint32_t i = 0; i < one.length && i < other.length; ++i)
        if (one.units[i] != other.units[i]) return one.units[i] < other.units[i];
    return one.length < other.length;
}

}  // namespace

const WidePath& ListedLog(const LogList& list, uint32_t index) {
    return list.paths[list.order[index]];
}

// The paths stay where they were copied; only their order moves.
void ListInOrder(LogList& list, uint32_t first, const WidePath& log) {
    uint32_t at = list.count;
    while (at > first && ComesBefore(log, list.paths[list.order[at - 1]])) --at;
    uint8_t slot = static_cast<uint8_t>(list.count);
    if (list.count == facts::kMostLogs) {
        ++list.leftOut.beyondMost;
        if (at == list.count) return;
        slot = list.order[--list.count];
    }
    CopyPath(list.paths[slot], log);
    for (uint32_t i = list.count; i > at; --i) list.order[i] = list.order[i - 1];
    list.order[at] = slot;
    ++list.count;
}

void ListLast(LogList& list, const WidePath& log) { ListInOrder(list, list.count, log); }

void NoteUnsearched(LogList& list, const WidePath& folder, platform::Dword error) {
    if (list.unsearchedCount == facts::kMostUnsearched) {
        ++list.leftOut.unsearched;
        return;
    }
    CopyPath(list.unsearched[list.unsearchedCount], folder);
    list.unsearchedErrors[list.unsearchedCount++] = error;
}
