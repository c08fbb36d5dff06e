// The texts of historial.exe's message boxes (messages.cpp holds them all).
#pragma once

#include "platform/platform.h"

extern const platform::WideChar kMessageCaption[];
// Names the temporary folder.
extern const platform::WideChar kPageNotWrittenText[];
// Names the page, so that it can be opened by hand.
extern const platform::WideChar kPageNotOpenedText[];
extern const platform::WideChar kNoMemoryText[];
