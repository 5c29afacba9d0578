// Windows bitmap files: reads uncompressed 24- and 32-bit files, 32-bit files with byte masks, and
// 16-bit files, uncompressed (5-5-5) or with 5-5-5 or 5-6-5 masks, into bitmaps, and writes any bitmap
// as a 32-bit file.
#pragma once

#include "GRPFileBitmapBase.h"

class GRPFILEBITMAPBMP : public GRPFILEBITMAPBASE
{
public:
  GRPBITMAP* CreateBitmapFromFile(const XCHAR* path) override;
  bool CreateFileFromBitmap(const XCHAR* path, GRPBITMAP* bitmap) override;

  // The bitmap decoded from the bytes of a whole file, or null. Touches no file.
  static GRPBITMAP* Decode(const uint8_t* data, uint64_t size);
};
