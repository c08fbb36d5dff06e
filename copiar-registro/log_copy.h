// copiar-registro.exe's job: this machine's log copied into its folder on a
// share, so that the share's copy only ever grows, and whatever it held that
// the local log no longer begins with is first kept beside it.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// Exit codes, which Task Scheduler shows as the task's last result.
constexpr int32_t kCopied = 0;  // created, appended, kept and replaced, or the same
constexpr int32_t kWrongArguments = 1;
constexpr int32_t kLocalLogUnreadable = 2;
constexpr int32_t kStartArrived = 3;  // a start broke the lock: the next run tries again
constexpr int32_t kServerUnreachable = 4;
constexpr int32_t kKeptCopyNotWritten = 5;
constexpr int32_t kServerLogNotWritten = 6;

// Bytes read and written at a time: a log may be gigabytes, and a start that
// breaks the lock waits for one piece at most.
constexpr uint32_t kPieceBytes = 64u * 1024;
// Names tried for a kept copy, " (2)" to " (100)" after the first.
constexpr uint32_t kKeptNameAttempts = 100;

// The whole job, from the command line (program name included) to the exit
// code.
int32_t CopyLog(const platform::WideChar* commandLine);
