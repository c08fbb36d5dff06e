#include "historial/page_shares.h"

#include "historial/item_sort.h"

namespace {

// Least wanted first; the earlier of two that want the same.
bool WantsLess(uint32_t one, uint32_t other, const void* context) {
    const uint32_t* wanted = static_cast<const uint32_t*>(context);
    return wanted[one] != wanted[other] ? wanted[one] < wanted[other] : one < other;
}

// Moves `next` past every log that now has room for all it wants: one that
// wants no more than an equal share of what the logs from it on have left.
// Those carried already are passed over.
void MoveOn(Shares& shares, uint32_t carriedBefore) {
    while (shares.next < shares.sharing) {
        const uint32_t log = shares.byWant[shares.next];
        if (log >= carriedBefore) {
            if (uint64_t{shares.wanted[log]} * shares.past > shares.left - shares.before) return;
            shares.before += shares.wanted[log];
            --shares.past;
        }
        ++shares.next;
    }
}

bool HasAllItWants(const Shares& shares, uint32_t log) {
    return shares.next == shares.sharing ||
           WantsLess(log, shares.byWant[shares.next], shares.wanted);
}

}  // namespace

void StartShares(Shares& shares, const uint32_t* wanted, uint32_t* byWant, uint32_t sharing,
                 uint32_t room) {
    SortItems(byWant, sharing, WantsLess, wanted);
    shares = {wanted, byWant, sharing, 0, sharing, sharing, room, 0};
}

uint32_t PartOf(Shares& shares, uint32_t log) {
    if (shares.wanted[log] == 0) return shares.left / shares.waiting;
    MoveOn(shares, log);
    if (HasAllItWants(shares, log)) return shares.wanted[log];
    return (shares.left - shares.before) / shares.past;
}

void Carried(Shares& shares, uint32_t log, uint32_t used) {
    shares.left -= used;
    --shares.waiting;
    if (HasAllItWants(shares, log)) {
        shares.before -= shares.wanted[log];
    } else {
        --shares.past;
    }
    // A log of unknown size took room that no log counted on: the line is
    // drawn again from the least wanted.
    if (shares.wanted[log] == 0 && used > 0) {
        shares.next = 0;
        shares.before = 0;
        shares.past = shares.waiting;
    }
}
