// One colour of a Windows bitmap file's palette, made from the file's blue, green, red and reserved
// bytes.
#pragma once

#include <cstdint>

class GRPFILEBITMAPBMPCOLORPALETE
{
public:
  GRPFILEBITMAPBMPCOLORPALETE(uint8_t red, uint8_t green, uint8_t blue, uint8_t reserved);
  virtual ~GRPFILEBITMAPBMPCOLORPALETE() = default;

  uint8_t r;
  uint8_t g;
  uint8_t b;
  // The file's reserved byte.
  uint8_t a;
};
