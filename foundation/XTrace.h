// Debug trace channel: XTRACE::PrintLevel writes one formatted line as UTF-8 to standard error,
// or to the sink a test installs.
#pragma once

#include "XBase.h"

// Receives the UTF-8 bytes of one trace line, then its line feed as a second call.
using XTRACESINK = void (*)(const char* text, size_t size);

class XTRACE
{
public:
  // Formats one line with XSTRING::FormatArg and hands it, then "\n", to the sink. The level
  // is carried for the reader only. Any thread, no lock.
  static void PrintLevel(int level, const XCHAR* mask, ...);
  // Replaces the destination of PrintLevel; null restores standard error.
  static void SetSink(XTRACESINK sink);
};
