// Pixel formats over a row buffer: read, copy and copy-or-blend one pixel in a given byte layout
// (3-byte RGB/BGR, 4-byte RGBA/BGRA, 16-bit 5-5-5 and 5-6-5 words in the machine's byte order).
#pragma once

#include <cstdint>
#include <cstring>

#include "GRPBufferBlender.h"
#include "GRPBufferColor.h"

// The effective alpha of a colour under a cover: the colour's alpha itself with cover 255.
inline int32_t GRPBufferEffectiveAlpha(uint8_t alpha, uint8_t cover)
{
  // Adding 1 to the cover makes 255 a factor of 256, so the shift returns the alpha unchanged.
  // Alpha 128 with cover 127 gives 128 * 128 >> 8 = 64, and cover 0 gives 0 for every alpha.
  return (static_cast<int32_t>(alpha) * (static_cast<int32_t>(cover) + 1)) >> 8;
}

// Stores no alpha. Coordinates are not checked here, so callers must keep x and y inside the row
// buffer.
template <class BLENDER, class RENBUF> class GRPBUFFERPIXELFORMATALPHABLENDRGB
{
public:
  using order_type = typename BLENDER::order_type;
  static constexpr uint32_t BytesPerPixel = 3;

  // Keeps only the address, so the row buffer must outlive the pixel format.
  explicit GRPBUFFERPIXELFORMATALPHABLENDRGB(RENBUF& renbuf) : rbuf(&renbuf) {}

  uint32_t width() const { return rbuf->GetWidth(); }
  uint32_t height() const { return rbuf->GetHeight(); }

  GRPBUFFERCOLORRGBA8 Read(uint32_t x, uint32_t y) const
  {
    const uint8_t* p = Pixel(x, y);
    // Pixels read as opaque, so copying one elsewhere with its own alpha as cover overwrites the
    // target.
    return GRPBUFFERCOLORRGBA8(p[order_type::R], p[order_type::G], p[order_type::B], 255);
  }

  void Copy(uint32_t x, uint32_t y, const GRPBUFFERCOLORRGBA8& c)
  {
    uint8_t* p = Pixel(x, y);
    p[order_type::R] = c.r;
    p[order_type::G] = c.g;
    p[order_type::B] = c.b;
  }

  void CopyOrBlend(uint32_t x, uint32_t y, const GRPBUFFERCOLORRGBA8& c, uint8_t cover)
  {
    if (!c.a)
      return;
    const int32_t alpha = GRPBufferEffectiveAlpha(c.a, cover);
    // Only alpha 255 with cover 255 gets here; cover 254 already gives 254. The direct copy is
    // needed for an exact result, because blending 255 over 0 with alpha 255 would store 254.
    if (alpha == 255)
      Copy(x, y, c);
    else
      BLENDER::BlendPix(Pixel(x, y), c.r, c.g, c.b, alpha);
  }

private:
  uint8_t* Pixel(uint32_t x, uint32_t y) const
  {
    // The row start already accounts for a negative stride; within a row, x always runs toward
    // higher addresses.
    return rbuf->row(y) + static_cast<size_t>(x) * BytesPerPixel;
  }

  RENBUF* rbuf;
};

template <class BLENDER, class RENBUF, class PIXELTYPE = unsigned int>
class GRPBUFFERPIXELFORMATALPHABLENDRGBA
{
public:
  using order_type = typename BLENDER::order_type;
  static constexpr uint32_t BytesPerPixel = sizeof(PIXELTYPE);
  // The blender's orders place A at byte 3, so a smaller pixel would spill into its neighbour.
  static_assert(sizeof(PIXELTYPE) == 4, "four bytes per pixel");

  explicit GRPBUFFERPIXELFORMATALPHABLENDRGBA(RENBUF& renbuf) : rbuf(&renbuf) {}

  uint32_t width() const { return rbuf->GetWidth(); }
  uint32_t height() const { return rbuf->GetHeight(); }

  GRPBUFFERCOLORRGBA8 Read(uint32_t x, uint32_t y) const
  {
    const uint8_t* p = Pixel(x, y);
    return GRPBUFFERCOLORRGBA8(p[order_type::R], p[order_type::G], p[order_type::B], p[order_type::A]);
  }

  void Copy(uint32_t x, uint32_t y, const GRPBUFFERCOLORRGBA8& c)
  {
    uint8_t* p = Pixel(x, y);
    p[order_type::R] = c.r;
    p[order_type::G] = c.g;
    p[order_type::B] = c.b;
    p[order_type::A] = c.a;
  }

  void CopyOrBlend(uint32_t x, uint32_t y, const GRPBUFFERCOLORRGBA8& c, uint8_t cover)
  {
    // Skips the write entirely, so the target keeps its colour and its alpha.
    if (!c.a)
      return;
    const int32_t alpha = GRPBufferEffectiveAlpha(c.a, cover);
    // Blending also raises the stored alpha: 128 over 0 stores 128, and 128 over 255 stays 255.
    if (alpha == 255)
      Copy(x, y, c);
    else
      BLENDER::BlendPix(Pixel(x, y), c.r, c.g, c.b, alpha);
  }

private:
  uint8_t* Pixel(uint32_t x, uint32_t y) const
  {
    return rbuf->row(y) + static_cast<size_t>(x) * BytesPerPixel;
  }

  RENBUF* rbuf;
};

// Channels share bytes here, so blending loads the whole word, mixes it and stores it back.
template <class BLENDER, class RENBUF> class GRPBUFFERPIXELFORMATALPHABLENDRGBPACKED
{
public:
  static constexpr uint32_t BytesPerPixel = 2;

  explicit GRPBUFFERPIXELFORMATALPHABLENDRGBPACKED(RENBUF& renbuf) : rbuf(&renbuf) {}

  uint32_t width() const { return rbuf->GetWidth(); }
  uint32_t height() const { return rbuf->GetHeight(); }

  GRPBUFFERCOLORRGBA8 Read(uint32_t x, uint32_t y) const { return BLENDER::MakeColor(Load(x, y)); }

  void Copy(uint32_t x, uint32_t y, const GRPBUFFERCOLORRGBA8& c)
  {
    // The low bits of each channel are lost: red 255 reads back as 248.
    Store(x, y, BLENDER::MakePix(c.r, c.g, c.b));
  }

  void CopyOrBlend(uint32_t x, uint32_t y, const GRPBUFFERCOLORRGBA8& c, uint8_t cover)
  {
    if (!c.a)
      return;
    const int32_t alpha = GRPBufferEffectiveAlpha(c.a, cover);
    if (alpha == 255)
      Copy(x, y, c);
    else
      Store(x, y, BLENDER::BlendPix(Load(x, y), c.r, c.g, c.b, alpha));
  }

private:
  uint8_t* Pixel(uint32_t x, uint32_t y) const
  {
    return rbuf->row(y) + static_cast<size_t>(x) * BytesPerPixel;
  }

  uint16_t Load(uint32_t x, uint32_t y) const
  {
    uint16_t v;
    // Copying bytes avoids alignment and aliasing trouble from reading a byte array as 16-bit
    // words.
    std::memcpy(&v, Pixel(x, y), sizeof(v));
    return v;
  }

  void Store(uint32_t x, uint32_t y, uint16_t v) { std::memcpy(Pixel(x, y), &v, sizeof(v)); }

  RENBUF* rbuf;
};
