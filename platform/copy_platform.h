// The calls only copiar-registro.exe makes, beyond historial.exe's: the
// computer's name, which names its folder on the share, and what makes a
// copy on the share whole (its end set, its bytes on the server).
// platform/win32_copy_platform.cpp implements them over the real API and only
// copiar-registro.exe links it; the unit tests link the in-memory Windows.
#pragma once

#include "platform/platform.h"

namespace platform {

constexpr Dword kErrorBufferOverflow = 111;
// CreateFileW's right to add to a file's end and nothing else: writes land
// at the end whatever the position.
constexpr Dword kFileAppendData = 0x4;
// The longest computer name Windows gives (MAX_COMPUTERNAME_LENGTH), and
// its terminating zero.
constexpr Dword kComputerNameUnits = 15 + 1;

// `size` in: the room in units; out: the name's length, or the room it needs.
Bool GetComputerNameW(WideChar* name, Dword* size);
// Ends the file at the handle's position.
Bool SetEndOfFile(Handle file);
Bool FlushFileBuffers(Handle file);

}  // namespace platform
