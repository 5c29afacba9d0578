/*
 * Sets up a bitmap's geometry without a pixel array and works out array sizes within the limits
 * before memory is taken.
 */
#include "GRPBitmap.h"

GRPBITMAP::GRPBITMAP(uint32_t width, uint32_t height, int32_t mode)
{
  SetWidth(width);
  SetHeight(height);
  SetMode(mode);
  Clean();
}

bool GRPBITMAP::ComputeBufferSize(uint32_t width, uint32_t height, int32_t mode, uint64_t& size)
{
  size = 0;
  if (width > GRPBITMAP_MAXSIDE || height > GRPBITMAP_MAXSIDE)
    return false;

  GRPPROPERTIES properties;
  properties.SetMode(mode);
  // Widened first: 65535 x 65535 at two bytes per pixel already passes 32 bits.
  const uint64_t product =
      static_cast<uint64_t>(width) * height * static_cast<uint64_t>(properties.GetBytesPerPixel());
  if (product > GRPBITMAP_MAXBUFFERSIZE)
    return false;
  size = product;
  return true;
}

void GRPBITMAP::Clean()
{
  buffer = nullptr;
  buffersize = 0;
  isvalid = false;
  furtherfield = -1;
}
