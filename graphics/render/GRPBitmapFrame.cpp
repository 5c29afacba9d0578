/*
 * Deletes the frame's bitmap with it, unless the sequence took it back.
 */
#include "GRPBitmapFrame.h"

#include "GRPBitmap.h"

GRPBITMAPFRAME::GRPBITMAPFRAME(GRPBITMAP* frameBitmap, int32_t first, int32_t second)
    : bitmap(frameBitmap), value1(first), value2(second)
{
}

GRPBITMAPFRAME::~GRPBITMAPFRAME()
{
  delete bitmap;
  bitmap = nullptr;
}
