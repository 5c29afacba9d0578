// The date-time of the Linux platform: reads the local clock, file times and the time zone.
// Made and deleted only by the platform factory.
#pragma once

#include "XDateTime.h"

class XLINUXDATETIME : public XDATETIME
{
public:
  // Starts as the current local date and time.
  XLINUXDATETIME();
  ~XLINUXDATETIME() override = default;

  bool Read() override;
  // Setting the machine's clock is not supported: false and a trace line.
  bool Write() override;
  bool GetFileDateTime(const XCHAR* path) override;
  bool GetFileDateTime(const XCHAR* path, void* unused, uint16_t* time, uint16_t* date) override;
  float GetMeridianDifference() override;
  bool IsDayLightSavingTime(int* bias) override;
};
