// One demuxed packet as the frame reader hands it to a decoder: a copy of the payload that the reader
// allocates (new[]) and the decoder frees, with its timestamps, duration and kind.
#pragma once

#include "XBase.h"

enum MEDIAPACKETKIND : int32_t
{
  MEDIAPACKETKIND_NONE = 0,
  MEDIAPACKETKIND_VIDEO = 1,
  MEDIAPACKETKIND_AUDIO = 2,
  MEDIAPACKETKIND_SUBTITLE = 3,
};

struct MEDIAPACKET
{
  uint8_t* data = nullptr;
  int32_t size = 0;
  // In the stream's time base.
  int64_t pts = 0;
  int64_t dts = 0;
  // Seconds; set only while audio is wanted.
  double duration = 0.0;
  int32_t kind = MEDIAPACKETKIND_NONE;
  // Samples the decoder drops from the start and from the end of what the packet decodes to: the
  // encoder's delay and the padding after the last sample, as the container states them.
  uint32_t skipstart = 0;
  uint32_t skipend = 0;

  // Frees the payload and clears the record.
  void Release()
  {
    delete[] data;
    *this = MEDIAPACKET();
  }
};
