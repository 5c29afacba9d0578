// Row buffer over a pixel array it does not own: maps a row number to the first byte of the row.
// A negative stride puts row 0 at the end of the array, higher rows at lower addresses.
#pragma once

#include <cstddef>
#include <cstdint>

template <class T> class GRPBUFFERMINMEM
{
public:
  GRPBUFFERMINMEM() = default;
  GRPBUFFERMINMEM(const GRPBUFFERMINMEM&) = delete;
  GRPBUFFERMINMEM& operator=(const GRPBUFFERMINMEM&) = delete;
  virtual ~GRPBUFFERMINMEM()
  {
    buffer = nullptr;
    start = nullptr;
    width = 0;
    height = 0;
    stride = 0;
  }

  // False for a null array. The caller guarantees that height rows of |stride| bytes fit in it.
  bool Attach(T* array, uint32_t newWidth, uint32_t newHeight, int32_t newStride)
  {
    if (!array)
      return false;
    buffer = array;
    start = array;
    width = newWidth;
    height = newHeight;
    stride = newStride;
    if (stride < 0 && height > 0)
      start = array - static_cast<ptrdiff_t>(stride) * (static_cast<ptrdiff_t>(height) - 1);
    return true;
  }

  T* row(uint32_t y) const { return start + static_cast<ptrdiff_t>(y) * stride; }
  T* row(uint32_t, uint32_t y, uint32_t) const { return row(y); }

  uint32_t GetWidth() const { return width; }
  uint32_t GetHeight() const { return height; }
  int32_t GetStride() const { return stride; }

private:
  T* buffer = nullptr;
  T* start = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t stride = 0;
};
