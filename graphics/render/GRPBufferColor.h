// Colour values of the CPU pixel layer: an empty base and the four-channel 8-bit colour that every
// pixel read and write goes through.
#pragma once

#include <cstdint>

class GRPBUFFERCOLOR
{
public:
  virtual ~GRPBUFFERCOLOR() = default;
};

class GRPBUFFERCOLORRGBA8 : public GRPBUFFERCOLOR
{
public:
  GRPBUFFERCOLORRGBA8() = default;
  GRPBUFFERCOLORRGBA8(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
      : r(red), g(green), b(blue), a(alpha)
  {
  }
  GRPBUFFERCOLORRGBA8(const GRPBUFFERCOLORRGBA8& other) = default;
  GRPBUFFERCOLORRGBA8& operator=(const GRPBUFFERCOLORRGBA8& other) = default;
  ~GRPBUFFERCOLORRGBA8() override
  {
    r = 0;
    g = 0;
    b = 0;
    a = 0;
  }

  bool operator==(const GRPBUFFERCOLORRGBA8& other) const
  {
    return r == other.r && g == other.g && b == other.b && a == other.a;
  }

  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
};
