// What historial.exe tells a person: its message boxes and their texts
// (messages.cpp holds them all).
#pragma once

#include "historial/wide_path.h"
#include "platform/platform.h"

extern const platform::WideChar kMessageCaption[];
// Names the temporary folder.
extern const platform::WideChar kPageNotWrittenText[];
// Names the page, so that it can be opened by hand.
extern const platform::WideChar kPageNotOpenedText[];
extern const platform::WideChar kNoMemoryText[];

// Stands in a text where it names a path.
constexpr platform::WideChar kPathMark = u'\1';
// Shows `text` in a message box, with `path` (when given) in the place of
// kPathMark.
void ShowMessage(const platform::WideChar* text, const WidePath* path);
