// JPEG files through libjpeg: reads baseline and progressive files (colour or grey) into RGB
// bitmaps and writes any bitmap at quality 100.
#pragma once

#include "GRPFileBitmapBase.h"

class GRPFILEBITMAPJPG : public GRPFILEBITMAPBASE
{
public:
  GRPBITMAP* CreateBitmapFromFile(const XCHAR* path) override;
  bool CreateFileFromBitmap(const XCHAR* path, GRPBITMAP* bitmap) override;

  // The bitmap decoded from the bytes of a whole file, or null. Touches no file.
  static GRPBITMAP* Decode(const uint8_t* data, uint64_t size);
};
