// The paths copiar-registro.exe works with, each whole and in its \\?\ form
// (\\?\UNC\ on a share), so that Windows takes every name as it is: no
// device names, no trailing dots dropped, no length limit of 259.
#pragma once

#include <stdint.h>

#include "historial/arguments.h"
#include "historial/wide_path.h"
#include "platform/platform.h"

// The log beside this program.
bool FindLocalLog(WidePath& log);
// The machine's folder on the share: `share`, then the computer's name, then
// a backslash. False for a share that is no whole path of a disk or a share
// (`refused`) or a name Windows would not give (not `refused`).
bool FindMachineFolder(const Argument& share, WidePath& folder, bool& refused);
// `folder`, then the log's name.
void NameServerLog(const WidePath& folder, WidePath& log);
// `folder`, then the kept copy's name for `stamp`; the `number`th such name
// from 1, which has none of its own.
void NameKeptLog(const WidePath& folder, const platform::WideChar* stamp, uint32_t number,
                 WidePath& kept);
