// Trace lines captured through the trace sink, safe to write from the worker threads of a test.
#pragma once

#include "XTrace.h"

#include <mutex>
#include <string>

namespace tracecapture
{
inline std::mutex& TraceMutex()
{
  static std::mutex mutex;
  return mutex;
}

inline std::string& TracedText()
{
  static std::string text;
  return text;
}

inline void CaptureTrace(const char* text, size_t size)
{
  std::lock_guard<std::mutex> hold(TraceMutex());
  TracedText().append(text, size);
}

// Forgets what was captured and sends every further line here.
inline void StartCapture()
{
  {
    std::lock_guard<std::mutex> hold(TraceMutex());
    TracedText().clear();
  }
  XTRACE::SetSink(CaptureTrace);
}

// True when a captured line holds the text.
inline bool Traced(const char* text)
{
  std::lock_guard<std::mutex> hold(TraceMutex());
  return TracedText().find(text) != std::string::npos;
}
} // namespace tracecapture
