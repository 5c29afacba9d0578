// Microsecond timer: measures the time since its last reset, plus an offset that can be added or set,
// in whole units or as a text. The tick comes from the platform class; a bare timer has tick 0.
#pragma once

#include "XBase.h"

class XSTRING;

class XTIMER
{
public:
  XTIMER();
  virtual ~XTIMER() = default;
  XTIMER(const XTIMER&) = delete;
  XTIMER& operator=(const XTIMER&) = delete;

  // Current platform tick in microseconds; the base has no time source and answers 0.
  virtual uint64_t GetMicroSecondsTickCounter() const { return 0; }

  // Offset 0, reference the current tick.
  void Reset();
  void AddMilliSeconds(uint64_t milliseconds);
  void AddSeconds(uint64_t seconds);
  // Resets, then the measure starts at that many milliseconds.
  void SetMilliSeconds(uint64_t milliseconds);

  // Current tick - reference + offset.
  uint64_t GetMeasureMicroSeconds() const;
  // Whole milliseconds, the full 64 bits: a measure of more than 2^32 ms (about 49.7 days) does not
  // start again from 0, and neither do the coarser measures below.
  uint64_t GetMeasureMilliSeconds() const;
  uint32_t GetMeasureSeconds() const;
  uint32_t GetMeasureMinutes() const;
  uint32_t GetMeasureHours() const;
  // The measure split into years, months, days, hours, minutes and seconds, in Spanish words
  // ("una hora, 2 minutos, 5 segundos") or, without words, with the time as a clock ("01:02:05").
  // False, with the text "0 segundos", when no part has a text.
  bool GetMeasureToString(XSTRING& out, bool words) const;

private:
  void Clean();

  uint64_t reference;
  uint64_t offset;
};
