// The startup log's file: the line appended at its true end, through the
// numbered files the program writes it with.
#pragma once

#include <stdint.h>

#include "startlog/byte_text.h"

// Appends `line` (zero-terminated) and the record's line end to the startup log.
void AppendToStartupLog(const char* line);

// The numbered files the log is written through.
using FileNumber = int16_t;
constexpr FileNumber kStartupLogFileNumber = 2;
void OpenFileAtEnd(FileNumber number, const ByteText& path);
void WriteTextToFile(FileNumber number, const ByteText& text);
void WriteLineEndToFile(FileNumber number);
void CloseFileNumber(FileNumber number);
