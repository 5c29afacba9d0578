/*
 * Gives fixed answers for an unknown machine, plus helpers computed from the virtual queries, so a
 * derived class that overrides those queries changes the helpers' results too.
 */
#include "XSystem.h"

int32_t XSYSTEM::GetTypeHardware(int32_t*)
{
  return 0;
}

uint16_t XSYSTEM::GetSO()
{
  return 0;
}

int32_t XSYSTEM::GetLanguage()
{
  return 65;
}

bool XSYSTEM::GetMemoryInfo(uint32_t& total, uint32_t& free)
{
  total = 0;
  free = 0;
  return false;
}

bool XSYSTEM::MakeCommand(const XCHAR*, int32_t*)
{
  return false;
}

bool XSYSTEM::ExecuteApplication(const XCHAR*, const XCHAR*, bool)
{
  return false;
}

bool XSYSTEM::IsApplicationRunning(const XCHAR*, int32_t*)
{
  return false;
}

bool XSYSTEM::ShutDown(int32_t)
{
  return false;
}

bool XSYSTEM::HardwareUseLittleEndian()
{
  // The base type 0 takes the default branch.
  switch (GetTypeHardware(nullptr))
  {
  case 1:
  case 2:
  case 4:
  case 5:
  case 7:
    return true;
  default:
    return false;
  }
}

bool XSYSTEM::IsSO(int32_t mask)
{
  return ((mask & 0xFFFF) & GetSO()) != 0;
}

int32_t XSYSTEM::GetFreeMemoryPercent()
{
  uint32_t total = 0;
  uint32_t free = 0;
  // A total of 0 would divide by zero: report no free memory instead.
  if (!GetMemoryInfo(total, free) || total == 0)
  {
    return 0;
  }
  // Widened to 64 bits before multiplying: 50,000,000 free times 100 is 5,000,000,000, which would
  // wrap in 32 bits.
  return static_cast<int32_t>(static_cast<uint64_t>(free) * 100 / total);
}
