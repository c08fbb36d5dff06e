#include "historial/log_list.h"

#include "historial/item_sort.h"
#include "historial/page_blocks.h"

namespace {

// Each log in the store: its path's length, why it is listed, and while the
// list is sorted its place among the logs kept (two units); then the path.
constexpr uint32_t kHeaderUnits = 4;
constexpr uint32_t kLetGo = 0xFFFFFFFFu;
// A path's length fits its unit: the longest is a command line's, and a
// folder's with a name found in it is shorter still. One longer is named as
// far as it goes.
constexpr uint32_t kMostUnits = 0xFFFF;

// Ordinal: unit by unit, a path before any longer one it begins; the same
// path twice in the order found, so that any two logs are told apart.
bool PathBefore(uint32_t one, uint32_t other, const void* context) {
    const auto* store = static_cast<const platform::WideChar*>(context);
    const platform::WideChar* a = store + one;
    const platform::WideChar* b = store + other;
    for (uint32_t i = kHeaderUnits; i < kHeaderUnits + a[0] && i < kHeaderUnits + b[0]; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    return a[0] != b[0] ? a[0] < b[0] : one < other;
}

// `items`, an allocation that holds `used` items of `size` bytes, with room
// for `needed` of them: moved to one at least twice its room when it grows,
// and at most `most` items unless more are needed. Null when the heap has no
// more, and `items` is as it was.
void* Grown(void* items, uint32_t& room, uint32_t used, uint32_t needed, uint32_t size,
            uint32_t most) {
    if (needed <= room) return items;
    uint32_t grown = room > most / 2 ? most : 2 * room;
    if (grown < needed) grown = needed;
    auto* bigger = static_cast<uint8_t*>(platform::HeapAlloc(size_t{grown} * size));
    if (!bigger) return nullptr;
    const auto* from = static_cast<const uint8_t*>(items);
    for (uint32_t i = 0; i < used * size; ++i) bigger[i] = from[i];
    if (items) platform::HeapFree(items);
    room = grown;
    return bigger;
}

// Sorts the current argument's logs, keeps those whose blocks the room has
// left for, and the first ones left out to be named, and lets the others go,
// counted. Left out for the room is every log from the first that does not
// fit: so the logs kept are the first by their paths, however many were
// found and in whatever order, and a later sort only ever keeps fewer. Once
// the argument's logs are all found (`last`), what they took is theirs.
void Trim(LogList& list, bool last) {
    uint32_t* logs = list.order + list.first;
    const uint32_t count = list.count - list.first;
    SortItems(logs, count, PathBefore, list.store);
    uint32_t taken = list.taken;
    uint32_t named = list.named;
    bool full = list.full;
    uint32_t kept = 0;
    for (uint32_t k = 0; k < count; ++k) {
        platform::WideChar* log = list.store + logs[k];
        auto as = static_cast<Listed>(log[1]);
        if (as != Listed::TooLong) {
            const uint32_t cost = LogBlocksCost(log + kHeaderUnits, log[0]);
            full = full || cost > list.room - taken;
            as = full ? Listed::OverSize : Listed::Carried;
            if (!full) taken += cost;
        }
        uint32_t rank = kLetGo;
        if (as == Listed::Carried || named < facts::kMostLeftOutNamed) {
            rank = kept++;
            named += as != Listed::Carried;
        } else {
            ++(as == Listed::TooLong ? list.leftOut.tooLong : list.leftOut.overSize);
        }
        log[1] = static_cast<platform::WideChar>(as);
        log[2] = static_cast<platform::WideChar>(rank);
        log[3] = static_cast<platform::WideChar>(rank >> 16);
    }
    // The logs kept slide down over those let go, in the order they lie in.
    uint32_t to = list.storeFirst;
    for (uint32_t at = list.storeFirst; at < list.storeUsed;) {
        const platform::WideChar* log = list.store + at;
        const uint32_t units = kHeaderUnits + log[0];
        const uint32_t rank = log[2] | uint32_t{log[3]} << 16;
        if (rank != kLetGo) {
            logs[rank] = to;
            for (uint32_t i = 0; i < units; ++i) list.store[to + i] = list.store[at + i];
            to += units;
        }
        at += units;
    }
    list.storeUsed = to;
    list.count = list.first + kept;
    list.trimAt = 2 * to > list.room ? 2 * to : list.room;
    if (!last) return;
    list.taken = taken;
    list.named = named;
    list.full = full;
    list.first = list.count;
    list.storeFirst = list.storeUsed;
}

}  // namespace

bool StartList(LogList& list, uint32_t room) {
    list = LogList{};
    list.room = room;
    list.trimAt = room;
    list.unsearched =
        static_cast<WidePath*>(platform::HeapAlloc(facts::kMostUnsearched * sizeof(WidePath)));
    return list.unsearched != nullptr;
}

void ReleaseList(LogList& list) {
    if (list.store) platform::HeapFree(list.store);
    if (list.order) platform::HeapFree(list.order);
    if (list.unsearched) platform::HeapFree(list.unsearched);
    list.store = nullptr;
    list.order = nullptr;
    list.unsearched = nullptr;
}

const platform::WideChar* ListedUnits(const LogList& list, uint32_t index) {
    return list.store + list.order[index] + kHeaderUnits;
}

uint32_t ListedLength(const LogList& list, uint32_t index) { return list.store[list.order[index]]; }

Listed ListedAs(const LogList& list, uint32_t index) {
    return static_cast<Listed>(list.store[list.order[index] + 1]);
}

void SetListedAs(LogList& list, uint32_t index, Listed as) {
    list.store[list.order[index] + 1] = static_cast<platform::WideChar>(as);
}

void CopyListed(const LogList& list, uint32_t index, WidePath& path) {
    ClearPath(path);
    AppendUnits(path, ListedUnits(list, index), ListedLength(list, index));
}

void ListLog(LogList& list, const platform::WideChar* units, uint32_t length,
             const platform::WideChar* more, Listed as) {
    if (list.outOfMemory) return;
    uint32_t whole = length + WideLength(more);
    if (whole > kMostUnits) whole = kMostUnits;
    const uint32_t need = kHeaderUnits + whole;
    if (list.storeUsed + need > list.trimAt) Trim(list, false);
    void* store = Grown(list.store, list.storeRoom, list.storeUsed, list.storeUsed + need,
                        sizeof(platform::WideChar), list.trimAt + kHeaderUnits + kMostUnits);
    if (store) list.store = static_cast<platform::WideChar*>(store);
    void* order =
        Grown(list.order, list.orderRoom, list.count, list.count + 1, sizeof(uint32_t), kLetGo);
    if (order) list.order = static_cast<uint32_t*>(order);
    list.outOfMemory = !store || !order;
    if (list.outOfMemory) return;
    platform::WideChar* log = list.store + list.storeUsed;
    log[0] = static_cast<platform::WideChar>(whole);
    log[1] = static_cast<platform::WideChar>(as);
    for (uint32_t i = 0; i < whole; ++i)
        log[kHeaderUnits + i] = i < length ? units[i] : more[i - length];
    list.order[list.count++] = list.storeUsed;
    list.storeUsed += need;
}

void EndArgument(LogList& list) {
    if (!list.outOfMemory) Trim(list, true);
}

void NoteUnsearched(LogList& list, const WidePath& folder, platform::Dword error) {
    if (list.unsearchedCount == facts::kMostUnsearched) {
        ++list.leftOut.unsearched;
        return;
    }
    CopyPath(list.unsearched[list.unsearchedCount], folder);
    list.unsearchedErrors[list.unsearchedCount++] = error;
}
