/*
 * Turns the difference between the current tick and a stored reference, plus an offset, into ever
 * coarser units, each getter dividing the finer one down. Nothing runs between calls: the measure
 * is computed anew each time from the two stored values. The text form starts from whole seconds
 * and hands the remainder from one part to the next.
 */
#include "XTimer.h"

#include "XString.h"

#include <iterator> // Required for: std::size()

namespace
{
// Years, months, days, hours, minutes and seconds: their fixed lengths in seconds and their texts.
struct MEASUREPART
{
  uint32_t length;
  const XCHAR* one;
  const XCHAR* many;
};

// Longest part first, as each takes its share of what the longer ones left. Twelve months are 10
// seconds short of a year: 31556920 seconds give "12 meses, 4 segundos".
const MEASUREPART measureParts[] = {
    {31556926, XT("un año"), XT("%d años")}, {2629743, XT("un mes"), XT("%d meses")},
    {86400, XT("un dia"), XT("%d dias")},    {3600, XT("una hora"), XT("%d horas")},
    {60, XT("un minuto"), XT("%d minutos")}, {1, XT("un segundo"), XT("%d segundos")},
};
const int FIRSTCLOCKPART = 3; // hours, minutes and seconds form the clock without words
} // namespace

XTIMER::XTIMER()
{
  // A virtual tick asked for here would still be the base's, so the reference starts at 0; a
  // derived timer measures from a chosen moment once Reset is called.
  Clean();
}

void XTIMER::Reset()
{
  offset = 0;
  reference = GetMicroSecondsTickCounter();
}

void XTIMER::AddMilliSeconds(uint64_t milliseconds)
{
  offset += milliseconds * 1000;
}

void XTIMER::AddSeconds(uint64_t seconds)
{
  AddMilliSeconds(seconds * 1000);
}

void XTIMER::SetMilliSeconds(uint64_t milliseconds)
{
  Reset();
  AddMilliSeconds(milliseconds);
}

uint64_t XTIMER::GetMeasureMicroSeconds() const
{
  return GetMicroSecondsTickCounter() - reference + offset;
}

uint64_t XTIMER::GetMeasureMilliSeconds() const
{
  return GetMeasureMicroSeconds() / 1000;
}

uint32_t XTIMER::GetMeasureSeconds() const
{
  return static_cast<uint32_t>(GetMeasureMilliSeconds() / 1000);
}

uint32_t XTIMER::GetMeasureMinutes() const
{
  return static_cast<uint32_t>(GetMeasureMilliSeconds() / 1000 / 60);
}

uint32_t XTIMER::GetMeasureHours() const
{
  return static_cast<uint32_t>(GetMeasureMilliSeconds() / 1000 / 60 / 60);
}

bool XTIMER::GetMeasureToString(XSTRING& out, bool words) const
{
  uint32_t rest = GetMeasureSeconds();
  out.Empty();
  for (int part = 0; part < static_cast<int>(std::size(measureParts)); part++)
  {
    const MEASUREPART& measure = measureParts[part];
    const int32_t value = static_cast<int32_t>(rest / measure.length);
    rest %= measure.length;

    // Clock parts are written even at zero: 90000 seconds without words give "un dia, 01:00:00".
    const bool clock = !words && part >= FIRSTCLOCKPART;
    if (!clock && value == 0)
    {
      continue;
    }
    if (!out.IsEmpty())
    {
      out.Add(clock && part > FIRSTCLOCKPART ? XT(":") : XT(", "));
    }
    if (clock)
    {
      out.AddFormat(XT("%02d"), value);
    }
    else if (value == 1)
    {
      out.Add(measure.one);
    }
    else
    {
      out.AddFormat(measure.many, value);
    }
  }
  // Reached with words only, for a measure under one second.
  if (out.IsEmpty())
  {
    out.Set(XT("0 segundos"));
    return false;
  }
  return true;
}

void XTIMER::Clean()
{
  reference = 0;
  offset = 0;
}
