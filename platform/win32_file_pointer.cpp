// The platform layer over the real Win32 API: the file pointer moved, for the
// programs that append to a file (startlog.exe, copiar-registro.exe);
// historial.exe only reads from the start, and does not import it.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

Dword SetFilePointer(Handle file, int32_t distanceToMove, int32_t* distanceToMoveHigh,
                     Dword moveMethod) {
    return ::SetFilePointer(file, distanceToMove, reinterpret_cast<LONG*>(distanceToMoveHigh),
                            moveMethod);
}

}  // namespace platform
