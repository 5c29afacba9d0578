// Clipping renderer over a pixel format: pixel reads and writes outside the clip box (the whole
// image) read the empty colour or change nothing.
#pragma once

#include <cstdint>

#include "GRPBufferColor.h"
#include "GRPRectBase.h"

// Puts a bounds test in front of a borrowed PIXELFORMAT, which must outlive the renderer. Callers
// pass signed coordinates; the public methods go through InBox and hand over unsigned ones only
// when it holds. The box is inclusive at both ends, hence the minus one: a 4 x 3 format gives
// corners (0, 0) and (3, 2). The test must precede the casts, since -1 would turn into 4294967295.
template <class PIXELFORMAT> class GRPBUFFERRENDERERBASE
{
public:
  explicit GRPBUFFERRENDERERBASE(PIXELFORMAT& format)
      : pixelformat(&format),
        clipbox(0, 0, static_cast<int32_t>(format.width()) - 1, static_cast<int32_t>(format.height()) - 1)
  {
  }
  GRPBUFFERRENDERERBASE(const GRPBUFFERRENDERERBASE&) = delete;
  GRPBUFFERRENDERERBASE& operator=(const GRPBUFFERRENDERERBASE&) = delete;
  virtual ~GRPBUFFERRENDERERBASE() { pixelformat = nullptr; }

  bool InBox(int32_t x, int32_t y) const
  {
    return x >= clipbox.x1 && x <= clipbox.x2 && y >= clipbox.y1 && y <= clipbox.y2;
  }

  GRPBUFFERCOLORRGBA8 GetPixel(int32_t x, int32_t y) const
  {
    if (!InBox(x, y))
      return GRPBUFFERCOLORRGBA8();
    return pixelformat->Read(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  }

  void CopyPixel(int32_t x, int32_t y, const GRPBUFFERCOLORRGBA8& c)
  {
    if (InBox(x, y))
      pixelformat->Copy(static_cast<uint32_t>(x), static_cast<uint32_t>(y), c);
  }

  void BlendPixel(int32_t x, int32_t y, const GRPBUFFERCOLORRGBA8& c, uint8_t cover)
  {
    if (InBox(x, y))
      pixelformat->CopyOrBlend(static_cast<uint32_t>(x), static_cast<uint32_t>(y), c, cover);
  }

  const GRPRECTBASE<int32_t>& GetClipBox() const { return clipbox; }

private:
  PIXELFORMAT* pixelformat;
  GRPRECTBASE<int32_t> clipbox;
};
