#include "copiar-registro/last_record.h"

namespace {

// A digit goes where the shape has a 0; every other byte stands for itself.
constexpr const char (&kShape)[kRecordLength + 1] = facts::kRecordShape;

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
    PutDigits(record + facts::kRecordDayAt, clock.wDay, 2);
    PutDigits(record + facts::kRecordMonthAt, clock.wMonth, 2);
    PutDigits(record + facts::kRecordYearAt, clock.wYear, 4);
    PutDigits(record + facts::kRecordHourAt, clock.wHour, 2);
    PutDigits(record + facts::kRecordMinuteAt, clock.wMinute, 2);
    PutDigits(record + facts::kRecordSecondAt, clock.wSecond, 2);
}

void StampOf(const char (&record)[kRecordLength], platform::WideChar (&stamp)[kStampLength + 1]) {
    // The stamp's shape: each run of 0s takes the digits of one field of the
    // record, in this order, and each byte between runs stands for itself.
    constexpr char kStampShape[] = "0000-00-00 00.00.00";
    constexpr uint32_t kFieldAt[] = {facts::kRecordYearAt,   facts::kRecordMonthAt,
                                     facts::kRecordDayAt,    facts::kRecordHourAt,
                                     facts::kRecordMinuteAt, facts::kRecordSecondAt};
    uint32_t field = 0;
    uint32_t from = kFieldAt[0];
    for (uint32_t i = 0; i < kStampLength; ++i) {
        char unit = kStampShape[i];
        if (unit == '0')
            unit = record[from++];
        else if (++field < sizeof kFieldAt / sizeof kFieldAt[0])
            from = kFieldAt[field];
        stamp[i] = static_cast<platform::WideChar>(static_cast<unsigned char>(unit));
    }
    stamp[kStampLength] = 0;
}
