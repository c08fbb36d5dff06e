#include "historial/arguments.h"

namespace {

// A tab parts arguments as a blank does: a command line typed by hand may
// hold either.
bool IsBlank(platform::WideChar unit) { return unit == u' ' || unit == u'\t'; }

}  // namespace

bool NextArgument(const platform::WideChar*& at, Argument& argument) {
    while (IsBlank(*at)) ++at;
    if (*at == 0) return false;
    const platform::WideChar* start = at;
    if (*at == u'"') {
        start = ++at;
        while (*at != 0 && *at != u'"') ++at;
        argument = {start, static_cast<uint32_t>(at - start)};
        if (*at == u'"') ++at;
    } else {
        while (*at != 0 && !IsBlank(*at)) ++at;
        argument = {start, static_cast<uint32_t>(at - start)};
    }
    return true;
}
