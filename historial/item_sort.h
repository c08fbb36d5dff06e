// Sorting the logs' order, over as many logs as a share holds.
#pragma once

#include <stdint.h>

// Whether item `one` comes before `other`, by what `context` says of them.
using ComesBefore = bool (*)(uint32_t one, uint32_t other, const void* context);

// Sorts `items` in place by `before`, taking no more memory and at most some
// count * log2(count) steps whatever their order: heapsort. Not stable, so
// `before` tells every two items apart.
void SortItems(uint32_t* items, uint32_t count, ComesBefore before, const void* context);
