// Byte orders and blenders of the pixel formats: where R, G, B (and A) sit in a pixel, and the
// integer arithmetic that mixes a colour into a stored pixel with an effective alpha of 0 to 255.
#pragma once

#include <cstdint>

#include "GRPBufferColor.h"

struct GRPBUFFERCOLORORDER_RGB
{
  enum
  {
    R = 0,
    G = 1,
    B = 2
  };
};

struct GRPBUFFERCOLORORDER_BGR
{
  enum
  {
    B = 0,
    G = 1,
    R = 2
  };
};

struct GRPBUFFERCOLORORDER_RGBA
{
  enum
  {
    R = 0,
    G = 1,
    B = 2,
    A = 3
  };
};

struct GRPBUFFERCOLORORDER_BGRA
{
  enum
  {
    B = 0,
    G = 1,
    R = 2,
    A = 3
  };
};

// One channel moved from d toward s by alpha / 256; the arithmetic shift floors negative products,
// so the result always lies between d and s.
inline uint8_t GRPBufferBlendChannel(int32_t d, int32_t s, int32_t alpha)
{
  return static_cast<uint8_t>(d + ((alpha * (s - d)) >> 8));
}

template <class COLOR, class ORDER> struct BLENDERRGB
{
  using color_type = COLOR;
  using order_type = ORDER;

  static void BlendPix(uint8_t* p, int32_t r, int32_t g, int32_t b, int32_t alpha)
  {
    p[ORDER::R] = GRPBufferBlendChannel(p[ORDER::R], r, alpha);
    p[ORDER::G] = GRPBufferBlendChannel(p[ORDER::G], g, alpha);
    p[ORDER::B] = GRPBufferBlendChannel(p[ORDER::B], b, alpha);
  }
};

template <class COLOR, class ORDER> struct BLENDERRGBA
{
  using color_type = COLOR;
  using order_type = ORDER;

  static void BlendPix(uint8_t* p, int32_t r, int32_t g, int32_t b, int32_t alpha)
  {
    const int32_t a = p[ORDER::A];
    p[ORDER::R] = GRPBufferBlendChannel(p[ORDER::R], r, alpha);
    p[ORDER::G] = GRPBufferBlendChannel(p[ORDER::G], g, alpha);
    p[ORDER::B] = GRPBufferBlendChannel(p[ORDER::B], b, alpha);
    p[ORDER::A] = static_cast<uint8_t>(alpha + a - ((alpha * a + 255) >> 8));
  }
};

// 16-bit word: bit 15 set, R in bits 14-10, G 9-5, B 4-0.
struct BLENDERRGB555
{
  static uint16_t MakePix(uint32_t r, uint32_t g, uint32_t b)
  {
    return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3) | 0x8000);
  }

  static GRPBUFFERCOLORRGBA8 MakeColor(uint16_t v)
  {
    return GRPBUFFERCOLORRGBA8(static_cast<uint8_t>((v >> 7) & 0xF8), static_cast<uint8_t>((v >> 2) & 0xF8),
                               static_cast<uint8_t>((v << 3) & 0xF8), 255);
  }

  static uint16_t BlendPix(uint16_t v, int32_t r, int32_t g, int32_t b, int32_t alpha)
  {
    const int32_t r0 = (v >> 7) & 0xF8;
    const int32_t g0 = (v >> 2) & 0xF8;
    const int32_t b0 = (v << 3) & 0xF8;
    return static_cast<uint16_t>(((((r - r0) * alpha + (r0 << 8)) >> 1) & 0x7C00) |
                                 ((((g - g0) * alpha + (g0 << 8)) >> 6) & 0x03E0) |
                                 (((b - b0) * alpha + (b0 << 8)) >> 11) | 0x8000);
  }
};

// 16-bit word: R in bits 15-11, G 10-5, B 4-0.
struct BLENDERRGB565
{
  static uint16_t MakePix(uint32_t r, uint32_t g, uint32_t b)
  {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
  }

  static GRPBUFFERCOLORRGBA8 MakeColor(uint16_t v)
  {
    return GRPBUFFERCOLORRGBA8(static_cast<uint8_t>((v >> 8) & 0xF8), static_cast<uint8_t>((v >> 3) & 0xFC),
                               static_cast<uint8_t>((v << 3) & 0xF8), 255);
  }

  static uint16_t BlendPix(uint16_t v, int32_t r, int32_t g, int32_t b, int32_t alpha)
  {
    const int32_t r0 = (v >> 8) & 0xF8;
    const int32_t g0 = (v >> 3) & 0xFC;
    const int32_t b0 = (v << 3) & 0xF8;
    return static_cast<uint16_t>((((r - r0) * alpha + (r0 << 8)) & 0xF800) |
                                 ((((g - g0) * alpha + (g0 << 8)) >> 5) & 0x07E0) |
                                 (((b - b0) * alpha + (b0 << 8)) >> 11));
  }
};
