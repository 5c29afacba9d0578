// Sleep service: pauses the calling thread. One global instance, made by the process entry right after
// the platform factory and deleted just before it; the platform class does the sleeping.
#pragma once

#include "XBase.h"

// Calls out to nothing: the platform's sleep.
class XSLEEP
{
public:
  XSLEEP() = default;
  virtual ~XSLEEP() = default;
  XSLEEP(const XSLEEP&) = delete;
  XSLEEP& operator=(const XSLEEP&) = delete;

  // The global instance; null until the process entry (or a test) sets it.
  static XSLEEP* GetInstance();
  // Stores the global instance; the caller keeps ownership.
  static void SetInstance(XSLEEP* sleep);

  // The base sleeps not at all. A count below 1 sleeps not at all either.
  virtual void Seconds(int32_t) {}
  virtual void MilliSeconds(int32_t) {}
  // Waits without giving up the processor.
  virtual void MicroSeconds(uint32_t) {}
};
