// The concrete CPU bitmap over one pixel format, with its six instances by pixel mode. Row 0 (the
// top of the image) is the last row of the array unless the upside-down flag is set. The
// whole-bitmap transforms copy pixel by pixel through GetPixel and PutBlendPixel with the pixel's
// own alpha as cover, into a new bitmap of the same class.
#pragma once

#include <cmath>
#include <cstring>
#include <new>

#include "GRPBitmap.h"
#include "GRPBufferMinMem.h"
#include "GRPBufferPixelFormat.h"
#include "GRPBufferRendererBase.h"

template <class PIXELFORMAT> class GRPBUFFERBITMAPPIXELFORMAT : public GRPBITMAP
{
public:
  GRPBUFFERBITMAPPIXELFORMAT(uint32_t width, uint32_t height, int32_t mode) : GRPBITMAP(width, height, mode)
  {
    if (CreateBuffer())
      isvalid = true;
  }

  ~GRPBUFFERBITMAPPIXELFORMAT() override { DeleteBuffer(); }

  // Allocates the zeroed array for the current geometry and attaches row buffer, pixel format and
  // renderer to it. False when the size passes the limits or memory runs out.
  bool CreateBuffer()
  {
    if (!ComputeBufferSize(GetWidth(), GetHeight(), GetMode(), buffersize))
      return false;
    buffer = new (std::nothrow) uint8_t[buffersize]();
    if (!buffer)
      return false;

    int32_t stride = static_cast<int32_t>(PIXELFORMAT::BytesPerPixel * GetWidth());
    if (!IsUpsideDown())
      stride = -stride;
    rowbuffer.Attach(buffer, GetWidth(), GetHeight(), stride);

    pixelformat = new (std::nothrow) PIXELFORMAT(rowbuffer);
    if (!pixelformat)
      return false;
    renderer = new (std::nothrow) GRPBUFFERRENDERERBASE<PIXELFORMAT>(*pixelformat);
    return renderer != nullptr;
  }

  // Frees the array, pixel format and renderer; the buffer size is left as it was.
  bool DeleteBuffer()
  {
    delete renderer;
    renderer = nullptr;
    delete pixelformat;
    pixelformat = nullptr;
    delete[] buffer;
    buffer = nullptr;
    isvalid = false;
    return true;
  }

  // Copies buffer-size bytes from the source into the array; false for an empty bitmap.
  bool CopyBuffer(const uint8_t* source)
  {
    if (!buffersize || !buffer || !source)
      return false;
    std::memcpy(buffer, source, buffersize);
    return true;
  }

  GRPBUFFERCOLORRGBA8* GetPixel(int32_t x, int32_t y) override
  {
    color = renderer ? renderer->GetPixel(x, y) : GRPBUFFERCOLORRGBA8();
    return &color;
  }

  void PutPixel(int32_t x, int32_t y, const GRPBUFFERCOLORRGBA8& value) override
  {
    if (renderer)
      renderer->CopyPixel(x, y, value);
  }

  void PutBlendPixel(int32_t x, int32_t y, const GRPBUFFERCOLORRGBA8& value, uint8_t cover) override
  {
    if (renderer)
      renderer->BlendPixel(x, y, value, cover);
  }

  GRPBITMAP* GetSubBitmap(const GRPRECTBASE<int32_t>& rect) override
  {
    const int64_t w = static_cast<int64_t>(rect.x2) - rect.x1;
    const int64_t h = static_cast<int64_t>(rect.y2) - rect.y1;
    if (w <= 0 || h <= 0 || w > GRPBITMAP_MAXSIDE || h > GRPBITMAP_MAXSIDE)
      return nullptr;
    GRPBUFFERBITMAPPIXELFORMAT* result = MakeLike(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    if (!result)
      return nullptr;
    for (int32_t i = 0; i < h; i++)
      for (int32_t j = 0; j < w; j++)
        CopyPixelTo(result, static_cast<int32_t>(rect.x1 + j), static_cast<int32_t>(rect.y1 + i), j, i);
    return result;
  }

  GRPBITMAP* Clone() override
  {
    GRPBUFFERBITMAPPIXELFORMAT* result = MakeLike(GetWidth(), GetHeight());
    if (!result)
      return nullptr;
    if (!result->CopyBuffer(buffer))
    {
      delete result;
      return nullptr;
    }
    return result;
  }

  // Only a bitmap of this same class is taken; copying from itself changes nothing.
  // Calls out to nothing: the pixel format and renderer it deletes are the bitmap's own classes.
  bool CopyFrom(GRPBITMAP* other) override
  {
    GRPBUFFERBITMAPPIXELFORMAT* source = dynamic_cast<GRPBUFFERBITMAPPIXELFORMAT*>(other);
    if (!source)
      return false;
    if (source == this)
      return true;
    DeleteBuffer();
    GRPPROPERTIES::CopyFrom(source);
    isvalid = CreateBuffer();
    if (!isvalid)
      return false;
    if (source->GetBufferSize() != buffersize)
      return false;
    return CopyBuffer(source->GetBuffer());
  }

  bool FlipHorizontal() override
  {
    const int32_t w = static_cast<int32_t>(GetWidth());
    const int32_t h = static_cast<int32_t>(GetHeight());
    return Transform(GetWidth(), GetHeight(),
                     [&](GRPBUFFERBITMAPPIXELFORMAT* result)
                     {
                       for (int32_t i = 0; i < h; i++)
                         for (int32_t j = 0; j < w; j++)
                           CopyPixelTo(result, j, i, w - 1 - j, i);
                     });
  }

  bool FlipVertical() override
  {
    const int32_t w = static_cast<int32_t>(GetWidth());
    const int32_t h = static_cast<int32_t>(GetHeight());
    return Transform(GetWidth(), GetHeight(),
                     [&](GRPBUFFERBITMAPPIXELFORMAT* result)
                     {
                       for (int32_t i = 0; i < h; i++)
                         for (int32_t j = 0; j < w; j++)
                           CopyPixelTo(result, j, i, j, h - 1 - i);
                     });
  }

  bool Rotate(float angle) override
  {
    const float r1 = angle * 0.017453292f;
    const float r2 = (180.0f - angle) * 0.017453292f;
    const float c = static_cast<float>(std::cos(static_cast<double>(r1)));
    const float s = static_cast<float>(std::sin(static_cast<double>(r1)));
    const float s2 = static_cast<float>(std::sin(static_cast<double>(r2)));

    const double width = GetWidth();
    const double height = GetHeight();
    const double newwidth = std::trunc(height * std::fabs(s2) + width * std::fabs(c));
    const double newheight = std::trunc(height * std::fabs(c) + width * std::fabs(s2));
    // A NaN or an oversized box has no bitmap.
    if (!(newwidth >= 0 && newwidth <= GRPBITMAP_MAXSIDE && newheight >= 0 && newheight <= GRPBITMAP_MAXSIDE))
      return false;
    const int32_t nw = static_cast<int32_t>(newwidth);
    const int32_t nh = static_cast<int32_t>(newheight);
    const int32_t halfwidth = static_cast<int32_t>(GetWidth() / 2);
    const int32_t halfheight = static_cast<int32_t>(GetHeight() / 2);
    const int32_t srcwidth = static_cast<int32_t>(GetWidth());
    const int32_t srcheight = static_cast<int32_t>(GetHeight());

    return Transform(static_cast<uint32_t>(nw), static_cast<uint32_t>(nh),
                     [&](GRPBUFFERBITMAPPIXELFORMAT* result)
                     {
                       const int32_t hw = nw / 2;
                       const int32_t hh = nh / 2;
                       for (int32_t i = -hh; i < hh; i++)
                         for (int32_t j = -hw; j < hw; j++)
                         {
                           const float fi = static_cast<float>(i);
                           const float fj = static_cast<float>(j);
                           const int32_t sx = static_cast<int32_t>(std::trunc(fj * c + fi * s)) + halfwidth;
                           const int32_t sy = static_cast<int32_t>(std::trunc(fi * c - fj * s)) + halfheight;
                           if (sx >= 0 && sx < srcwidth && sy >= 0 && sy < srcheight)
                             CopyPixelTo(result, sx, sy, j + hw, i + hh);
                         }
                     });
  }

  // Sizes below 0 or above the 16-bit range of the counters are refused.
  bool Scale(int32_t nw, int32_t nh) override
  {
    if (nw < 0 || nh < 0 || nw > static_cast<int32_t>(GRPBITMAP_MAXSIDE) ||
        nh > static_cast<int32_t>(GRPBITMAP_MAXSIDE))
      return false;
    return Transform(static_cast<uint32_t>(nw), static_cast<uint32_t>(nh),
                     [&](GRPBUFFERBITMAPPIXELFORMAT* result)
                     {
                       if (!nw || !nh)
                         return;
                       const float stepx =
                           static_cast<float>(static_cast<double>(GetWidth())) / static_cast<float>(nw);
                       const float stepy =
                           static_cast<float>(static_cast<double>(GetHeight())) / static_cast<float>(nh);
                       float fy = 0;
                       for (uint16_t i = 0; i < nh; i++)
                       {
                         float fx = 0;
                         for (uint16_t j = 0; j < nw; j++)
                         {
                           CopyPixelTo(result, static_cast<int32_t>(fx), static_cast<int32_t>(fy), j, i);
                           fx += stepx;
                         }
                         fy += stepy;
                       }
                     });
  }

  bool Crop(const GRPRECTBASE<int32_t>& rect) override
  {
    GRPBITMAP* sub = GetSubBitmap(rect);
    if (!sub)
      return false;
    const bool done = CopyFrom(sub);
    delete sub;
    return done;
  }

private:
  // A new zeroed bitmap of this class and mode; null when it or its array cannot be made.
  GRPBUFFERBITMAPPIXELFORMAT* MakeLike(uint32_t width, uint32_t height) const
  {
    GRPBUFFERBITMAPPIXELFORMAT* result =
        new (std::nothrow) GRPBUFFERBITMAPPIXELFORMAT(width, height, GetMode());
    if (result && !result->IsValid())
    {
      delete result;
      return nullptr;
    }
    return result;
  }

  void CopyPixelTo(GRPBUFFERBITMAPPIXELFORMAT* target, int32_t sx, int32_t sy, int32_t tx, int32_t ty)
  {
    const GRPBUFFERCOLORRGBA8 value = *GetPixel(sx, sy);
    target->PutBlendPixel(tx, ty, value, value.a);
  }

  // Fills a new width x height result and takes it over with CopyFrom.
  template <class FILL> bool Transform(uint32_t width, uint32_t height, FILL fill)
  {
    GRPBUFFERBITMAPPIXELFORMAT* result = MakeLike(width, height);
    if (!result)
      return false;
    fill(result);
    const bool done = CopyFrom(result);
    delete result;
    return done;
  }

  GRPBUFFERMINMEM<uint8_t> rowbuffer;
  PIXELFORMAT* pixelformat = nullptr;
  GRPBUFFERRENDERERBASE<PIXELFORMAT>* renderer = nullptr;
  GRPBUFFERCOLORRGBA8 color;
};

using GRPBUFFERMINMEMBYTES = GRPBUFFERMINMEM<unsigned char>;
using GRPBITMAPRGB555 =
    GRPBUFFERBITMAPPIXELFORMAT<GRPBUFFERPIXELFORMATALPHABLENDRGBPACKED<BLENDERRGB555, GRPBUFFERMINMEMBYTES>>;
using GRPBITMAPRGB565 =
    GRPBUFFERBITMAPPIXELFORMAT<GRPBUFFERPIXELFORMATALPHABLENDRGBPACKED<BLENDERRGB565, GRPBUFFERMINMEMBYTES>>;
using GRPBITMAPRGB = GRPBUFFERBITMAPPIXELFORMAT<GRPBUFFERPIXELFORMATALPHABLENDRGB<
    BLENDERRGB<GRPBUFFERCOLORRGBA8, GRPBUFFERCOLORORDER_RGB>, GRPBUFFERMINMEMBYTES>>;
using GRPBITMAPBGR = GRPBUFFERBITMAPPIXELFORMAT<GRPBUFFERPIXELFORMATALPHABLENDRGB<
    BLENDERRGB<GRPBUFFERCOLORRGBA8, GRPBUFFERCOLORORDER_BGR>, GRPBUFFERMINMEMBYTES>>;
using GRPBITMAPRGBA = GRPBUFFERBITMAPPIXELFORMAT<GRPBUFFERPIXELFORMATALPHABLENDRGBA<
    BLENDERRGBA<GRPBUFFERCOLORRGBA8, GRPBUFFERCOLORORDER_RGBA>, GRPBUFFERMINMEMBYTES, unsigned int>>;
using GRPBITMAPBGRA = GRPBUFFERBITMAPPIXELFORMAT<GRPBUFFERPIXELFORMATALPHABLENDRGBA<
    BLENDERRGBA<GRPBUFFERCOLORRGBA8, GRPBUFFERCOLORORDER_BGRA>, GRPBUFFERMINMEMBYTES, unsigned int>>;
