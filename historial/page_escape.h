// The one rule by which bytes go into the page's blocks, which the page's
// reader undoes.
#pragma once

#include <stdint.h>

#include "facts/facts.h"
#include "historial/page_writer.h"
#include "historial/wide_path.h"

// What an escaped byte takes: the prefix and two hex digits.
constexpr uint32_t kEscapedBytes = sizeof(facts::kEscapePrefix) - 1 + 2;

void PutEscaped(PageWriter& writer, uint8_t byte);
// A log's bytes escaped; gives how many bytes they took.
uint64_t PutEscapedBytes(PageWriter& writer, const char* bytes, uint32_t count);
// What PutEscapedBytes would give, without writing.
uint64_t EscapedLength(const char* bytes, uint32_t count);
// A path's `length` units as UTF-8, each byte escaped, a lone surrogate as
// U+FFFD; gives how many bytes they take, and only counts them without a
// writer.
uint32_t PutEscapedUnits(PageWriter* writer, const platform::WideChar* units, uint32_t length);
