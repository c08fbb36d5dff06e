// The files and folders dropped on the icon, as Explorer hands them over
// behind the program's name.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// One argument: a file or folder dropped on the icon. Its units are not
// zero-terminated.
struct Argument {
    const platform::WideChar* units;
    uint32_t length;
};
// The argument at `at`, moving `at` behind it; false when none is left.
// Explorer quotes a path that holds a blank.
bool NextArgument(const platform::WideChar*& at, Argument& argument);
