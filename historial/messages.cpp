// Every text a person reads from historial.exe, Spanish then English, as the
// rest of startlog speaks. kPathMark stands where the text names a path.
#include "historial/messages.h"

#include <stdint.h>

#include "facts/facts.h"
#include "platform/shell_platform.h"

const platform::WideChar kMessageCaption[] = u"Historial de Arranques";

const platform::WideChar kPageNotWrittenText[] =
    u"No se pudo escribir la página del historial en la carpeta temporal:\n\1\n\n"
    u"Compruebe que puede escribir en esa carpeta y que el disco tiene espacio libre.\n\n"
    u"The history page could not be written to the temporary folder:\n\1\n\n"
    u"Check that you can write to that folder and that the disk has free space.";

const platform::WideChar kPageNotOpenedText[] =
    u"Windows no pudo abrir la página del historial. Ábrala con su navegador:\n\1\n\n"
    u"Windows could not open the history page. Open it in your browser:\n\1";

const platform::WideChar kNoMemoryText[] =
    u"No hay memoria suficiente para leer el registro de arranques.\n\n"
    u"There is not enough memory to read the start-up log.";

namespace {

// The longest text with two paths in it, and then some.
constexpr uint32_t kMessageUnits = 1024 + 2 * facts::kPathUnits;

}  // namespace

void ShowMessage(const platform::WideChar* text, const WidePath* path) {
    platform::WideChar message[kMessageUnits];
    uint32_t used = 0;
    for (const platform::WideChar* at = text; *at != 0 && used < kMessageUnits - 1; ++at) {
        if (*at != kPathMark) {
            message[used++] = *at;
            continue;
        }
        for (uint32_t i = 0; path && i < path->length && used < kMessageUnits - 1; ++i)
            message[used++] = path->units[i];
    }
    message[used] = 0;
    platform::MessageBoxW(nullptr, message, kMessageCaption, platform::kMbOkErrorSetForeground);
}
