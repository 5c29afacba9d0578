// Abstract CPU bitmap: a geometry record with one owned, zero-initialised pixel array. The pixel
// operations and whole-bitmap transforms are given by the concrete class of each pixel mode.
#pragma once

#include <cstdint>

#include "GRPBufferColor.h"
#include "GRPProperties.h"
#include "GRPRectBase.h"

// Largest side and largest array a bitmap accepts: sizes from files and rectangles beyond them are
// refused before anything is allocated. The side also bounds the 16-bit counters of Scale.
constexpr uint32_t GRPBITMAP_MAXSIDE = 65535;
constexpr uint64_t GRPBITMAP_MAXBUFFERSIZE = 1ull << 30;

// Calls out to nothing: the bitmap's own pixels.
class GRPBITMAP : public GRPPROPERTIES
{
public:
  GRPBITMAP(uint32_t width, uint32_t height, int32_t mode);
  ~GRPBITMAP() override = default;
  GRPBITMAP(const GRPBITMAP&) = delete;
  GRPBITMAP& operator=(const GRPBITMAP&) = delete;

  uint8_t* GetBuffer() const { return buffer; }
  uint64_t GetBufferSize() const { return buffersize; }
  // True once the pixel array exists.
  bool IsValid() const { return isvalid; }

  // The pixel at (x, y); (0, 0, 0, 0) outside the image. The pointer stays the bitmap's and its
  // contents change with the next call.
  virtual GRPBUFFERCOLORRGBA8* GetPixel(int32_t x, int32_t y) = 0;
  // Writes the colour unblended.
  virtual void PutPixel(int32_t x, int32_t y, const GRPBUFFERCOLORRGBA8& color) = 0;
  // Writes, blends or skips the colour by its alpha and the cover.
  virtual void PutBlendPixel(int32_t x, int32_t y, const GRPBUFFERCOLORRGBA8& color, uint8_t cover) = 0;

  // The rectangle x1, y1 (first pixel) to x2, y2 (one past the last) as a new bitmap.
  virtual GRPBITMAP* GetSubBitmap(const GRPRECTBASE<int32_t>&) { return nullptr; }
  virtual GRPBITMAP* Clone() { return nullptr; }
  // Takes over the geometry and pixels of another bitmap of the same class.
  virtual bool CopyFrom(GRPBITMAP*) { return false; }
  virtual bool FlipHorizontal() { return false; }
  virtual bool FlipVertical() { return false; }
  // Nearest-neighbour rotation by degrees into the rotated bounding box.
  virtual bool Rotate(float) { return false; }
  // Nearest-neighbour scaling to a new size.
  virtual bool Scale(int32_t, int32_t) { return false; }
  virtual bool Crop(const GRPRECTBASE<int32_t>&) { return false; }

  // The byte size of a width x height array of the mode, or 0 with false when a side or the size
  // passes the limits above.
  static bool ComputeBufferSize(uint32_t width, uint32_t height, int32_t mode, uint64_t& size);

protected:
  uint8_t* buffer;
  uint64_t buffersize;
  bool isvalid;
  int32_t furtherfield;

private:
  void Clean();
};
