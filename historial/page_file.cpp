#include "historial/page_file.h"

#include <stdint.h>

#include "facts/facts.h"
#include "historial/long_path.h"
#include "historial/page_blocks.h"
#include "historial/page_writer.h"
#include "historial/temp_pages.h"
#include "platform/shell_platform.h"

namespace {

// Where the marker starts; the page's end when it has none (the build
// refuses a page without it).
uint32_t MarkerOffset(const PageTemplate& page) {
    const uint32_t markerLength = sizeof(facts::kLogMarker) - 1;
    for (uint32_t at = 0; at + markerLength <= page.length; ++at) {
        uint32_t same = 0;
        while (same < markerLength && page.bytes[at + same] == facts::kLogMarker[same]) ++same;
        if (same == markerLength) return at;
    }
    return page.length;
}

// The template with the logs in the marker's place.
PageOutcome PutPage(PageWriter& writer, const PageTemplate& page, LogList& logs) {
    uint32_t marker = MarkerOffset(page);
    uint32_t afterMarker = marker + sizeof(facts::kLogMarker) - 1;
    PutBytes(writer, page.bytes, marker);
    if (!PutLogs(writer, logs)) return PageOutcome::NoMemory;
    if (afterMarker < page.length)
        PutBytes(writer, page.bytes + afterMarker, page.length - afterMarker);
    Flush(writer);
    return writer.failed ? PageOutcome::NotWritten : PageOutcome::Written;
}

}  // namespace

PageOutcome WriteHistoryPage(const PageTemplate& page, LogList& logs, WidePath& folder,
                             WidePath& pagePath, platform::Handle& file) {
    file = platform::InvalidHandleValue();
    if (!FindTempFolder(folder)) return PageOutcome::NotWritten;
    RemoveOldPages(folder);
    // Without the pieces' buffer there is no page; the log's own would be
    // larger still.
    auto* buffer = static_cast<char*>(platform::HeapAlloc(kBufferBytes));
    if (!buffer) return PageOutcome::NoMemory;
    platform::Handle made = CreateOwnPage(folder, pagePath);
    if (made == platform::InvalidHandleValue()) {
        platform::HeapFree(buffer);
        return PageOutcome::NotWritten;
    }
    PageWriter writer{made, buffer, 0, false};
    PageOutcome outcome = PutPage(writer, page, logs);
    platform::HeapFree(buffer);
    if (outcome == PageOutcome::Written) {
        file = made;
        return outcome;
    }
    platform::CloseHandle(made);
    OpenablePath room;
    platform::DeleteFileW(ToOpen(pagePath, room));
    return outcome;
}
