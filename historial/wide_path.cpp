/*
 * Keeps each path zero-terminated inside its fixed array: an append either fits whole, with room
 * left for its zero, or sets `cut` and changes nothing. Once a path is cut, every later append is
 * refused, so a caller can build a path in several steps and check `cut` just once at the end.
 */
#include "historial/wide_path.h"

void ClearPath(WidePath& path) {
    path.units[0] = 0;
    path.length = 0;
    path.cut = false;
}

// The terminating zero needs its unit too.
void AppendUnits(WidePath& path, const platform::WideChar* units, uint32_t count) {
    // With kPathUnits N and length L, at most N - L - 1 units fit; the unit at N - 1 stays free
    // for the zero.
    if (path.cut || count >= facts::kPathUnits - path.length) {
        path.cut = true;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) path.units[path.length++] = units[i];
    path.units[path.length] = 0;
}

uint32_t WideLength(const platform::WideChar* zeroTerminated) {
    uint32_t length = 0;
    while (zeroTerminated[length] != 0) ++length;
    return length;
}

void AppendText(WidePath& path, const platform::WideChar* zeroTerminated) {
    AppendUnits(path, zeroTerminated, WideLength(zeroTerminated));
}

void CutBackTo(WidePath& path, uint32_t length) {
    path.length = length;
    path.units[length] = 0;
    path.cut = false;
}

void CopyPath(WidePath& to, const WidePath& from) {
    for (uint32_t i = 0; i <= from.length; ++i) to.units[i] = from.units[i];
    to.length = from.length;
    to.cut = false;
}
