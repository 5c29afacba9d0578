// One frame of a bitmap sequence: an owned bitmap and two values stored with it.
#pragma once

#include <cstdint>

class GRPBITMAP;

class GRPBITMAPFRAME
{
public:
  // Takes the bitmap over.
  GRPBITMAPFRAME(GRPBITMAP* bitmap, int32_t value1, int32_t value2);
  virtual ~GRPBITMAPFRAME();
  GRPBITMAPFRAME(const GRPBITMAPFRAME&) = delete;
  GRPBITMAPFRAME& operator=(const GRPBITMAPFRAME&) = delete;

  GRPBITMAP* GetBitmap() const { return bitmap; }
  int32_t GetValue1() const { return value1; }
  int32_t GetValue2() const { return value2; }
  void SetValues(int32_t first, int32_t second)
  {
    value1 = first;
    value2 = second;
  }

private:
  // The sequence hands the bitmap back when it cannot store the frame.
  friend class GRPBITMAPSEQUENCE;

  GRPBITMAP* bitmap;
  int32_t value1;
  int32_t value2;
};
