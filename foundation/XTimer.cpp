#include "XTimer.h"

XTIMER::XTIMER()
{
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

void XTIMER::Clean()
{
  reference = 0;
  offset = 0;
}
