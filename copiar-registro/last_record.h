// The last record of a log read piece by piece, and the moment that names
// the log's kept copy: a record (facts::kRecordShape) as "YYYY-MM-DD HH.MM.SS".
#pragma once

#include <stdint.h>

#include "facts/facts.h"
#include "platform/platform.h"

// A record's text, without its line end.
constexpr uint32_t kRecordLength = facts::kRecordLength;
// A kept copy's moment, "YYYY-MM-DD HH.MM.SS".
constexpr uint32_t kStampLength = 19;

// What a scan has seen so far: the start of the line it is in, and the last
// line that was a record alone.
struct RecordScan {
    char line[kRecordLength + 1];  // room for a record and its CR
    uint32_t lineLength;           // counted up to one beyond the room
    char last[kRecordLength];
    bool found;
};

void BeginScan(RecordScan& scan);
// Takes the next `count` bytes of the log.
void ScanBytes(RecordScan& scan, const char* bytes, uint32_t count);
// The log's end: its last line counts even without a line end.
void EndScan(RecordScan& scan);

// A record's text for a moment of the clock.
void RecordTextOf(const platform::SystemTime& clock, char (&record)[kRecordLength]);
// The kept copy's moment for a record's text.
void StampOf(const char (&record)[kRecordLength], platform::WideChar (&stamp)[kStampLength + 1]);
