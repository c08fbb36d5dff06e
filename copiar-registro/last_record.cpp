#include "copiar-registro/last_record.h"

namespace {

// A digit goes where the shape has a 0; every other byte stands for itself.
constexpr char kShape[] = "00/00/0000 a las 00:00:00";
static_assert(sizeof kShape == kRecordLength + 1);

bool IsRecord(const char* line) {
    for (uint32_t i = 0; i < kRecordLength; ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == '0' ? !digit : line[i] != kShape[i]) return false;
    }
    return true;
}

// A line is a record when it holds a record's text alone, before a CR or not.
void EndLine(RecordScan& scan) {
    bool shaped = scan.lineLength == kRecordLength ||
                  (scan.lineLength == kRecordLength + 1 && scan.line[kRecordLength] == '\r');
    if (shaped && IsRecord(scan.line)) {
        for (uint32_t i = 0; i < kRecordLength; ++i) scan.last[i] = scan.line[i];
        scan.found = true;
    }
    scan.lineLength = 0;
}

void PutDigits(char* at, uint32_t value, uint32_t digits) {
    for (uint32_t i = digits; i > 0; --i, value /= 10)
        at[i - 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

void BeginScan(RecordScan& scan) {
    scan.lineLength = 0;
    scan.found = false;
}

void ScanBytes(RecordScan& scan, const char* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') {
            EndLine(scan);
        } else if (scan.lineLength <= kRecordLength) {
            scan.line[scan.lineLength++] = bytes[i];
        } else {
            scan.lineLength = kRecordLength + 2;
        }
    }
}

void EndScan(RecordScan& scan) {
    if (scan.lineLength > 0) EndLine(scan);
}

void RecordTextOf(const platform::SystemTime& clock, char (&record)[kRecordLength]) {
    for (uint32_t i = 0; i < kRecordLength; ++i) record[i] = kShape[i];
    PutDigits(record + 0, clock.wDay, 2);
    PutDigits(record + 3, clock.wMonth, 2);
    PutDigits(record + 6, clock.wYear, 4);
    PutDigits(record + 17, clock.wHour, 2);
    PutDigits(record + 20, clock.wMinute, 2);
    PutDigits(record + 23, clock.wSecond, 2);
}

void StampOf(const char (&record)[kRecordLength], platform::WideChar (&stamp)[kStampLength + 1]) {
    // The stamp's shape, and where each of its digits is in the record.
    constexpr char kStampShape[] = "0000-00-00 00.00.00";
    constexpr uint8_t kDigitFrom[kStampLength] = {6, 7,  8,  9, 0,  3,  4, 0,  0, 1,
                                                  0, 17, 18, 0, 20, 21, 0, 23, 24};
    for (uint32_t i = 0; i < kStampLength; ++i) {
        char unit = kStampShape[i] == '0' ? record[kDigitFrom[i]] : kStampShape[i];
        stamp[i] = static_cast<platform::WideChar>(static_cast<unsigned char>(unit));
    }
    stamp[kStampLength] = 0;
}
