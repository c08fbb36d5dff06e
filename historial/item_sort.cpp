#include "historial/item_sort.h"

namespace {

// Moves the item at `at` down the heap of the first `count` items until
// neither child comes after it.
void SiftDown(uint32_t* items, uint32_t at, uint32_t count, ComesBefore before,
              const void* context) {
    // From count / 2 on an item has no child, and 2 * at + 1 stays within count.
    while (at < count / 2) {
        uint32_t child = 2 * at + 1;
        if (child + 1 < count && before(items[child], items[child + 1], context)) ++child;
        if (!before(items[at], items[child], context)) return;
        const uint32_t item = items[at];
        items[at] = items[child];
        items[child] = item;
        at = child;
    }
}

}  // namespace

void SortItems(uint32_t* items, uint32_t count, ComesBefore before, const void* context) {
    for (uint32_t at = count / 2; at-- > 0;) SiftDown(items, at, count, before, context);
    for (uint32_t end = count; end-- > 1;) {
        const uint32_t item = items[0];
        items[0] = items[end];
        items[end] = item;
        SiftDown(items, 0, end, before, context);
    }
}
