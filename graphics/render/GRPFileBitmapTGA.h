// Truevision TGA files: reads 24- and 32-bit true-colour files, plain or run-length encoded, in any
// of the four origins, and writes any bitmap as an uncompressed 32-bit file.
#pragma once

#include "GRPFileBitmapBase.h"

class GRPFILEBITMAPTGA : public GRPFILEBITMAPBASE
{
public:
  GRPBITMAP* CreateBitmapFromFile(const XCHAR* path) override;
  bool CreateFileFromBitmap(const XCHAR* path, GRPBITMAP* bitmap) override;

  // The bitmap decoded from the bytes of a whole file, or null. Touches no file.
  static GRPBITMAP* Decode(const uint8_t* data, uint64_t size);
};
