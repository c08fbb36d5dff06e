// copiar-registro.exe's own calls over the real Win32 API
// (platform/copy_platform.h).
#include <windows.h>

#include "platform/copy_platform.h"

static_assert(platform::kComputerNameUnits == MAX_COMPUTERNAME_LENGTH + 1);
static_assert(platform::kFileAppendData == FILE_APPEND_DATA);

namespace platform {

Bool GetComputerNameW(WideChar* name, Dword* size) {
    return ::GetComputerNameW(reinterpret_cast<WCHAR*>(name), reinterpret_cast<DWORD*>(size));
}
Bool SetEndOfFile(Handle file) { return ::SetEndOfFile(file); }
Bool FlushFileBuffers(Handle file) { return ::FlushFileBuffers(file); }

}  // namespace platform
