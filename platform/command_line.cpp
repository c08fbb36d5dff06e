#include "platform/command_line.h"

// The rule of the C runtime's own start-up, which neither program has: a
// name Windows quoted may hold blanks, and one it did not ends at any blank
// or control code, a tab among them.
const platform::WideChar* ProgramNameEnd(const platform::WideChar* commandLine) {
    const platform::WideChar* at = commandLine;
    if (*at == u'"') {
        ++at;
        while (*at != 0 && *at != u'"') ++at;
        if (*at == u'"') ++at;
    } else if (*at != u' ' && *at != 0) {
        ++at;
        while (*at > u' ') ++at;
    }
    return at;
}
