// PNG files through libpng: reads 8- and 16-bit RGB and RGBA files (16 bits reduced to 8) into RGB
// and RGBA bitmaps, and writes any bitmap as an 8-bit RGBA file. A chunk longer than 8 MB, or any
// warning of the library about a chunk's length or about memory, refuses the file; other warnings are
// traced.
#pragma once

#include "GRPFileBitmapBase.h"

class GRPFILEBITMAPPNG : public GRPFILEBITMAPBASE
{
public:
  GRPBITMAP* CreateBitmapFromFile(const XCHAR* path) override;
  bool CreateFileFromBitmap(const XCHAR* path, GRPBITMAP* bitmap) override;

  // The bitmap decoded from the bytes of a whole file, or null. Touches no file.
  static GRPBITMAP* Decode(const uint8_t* data, uint64_t size);
};
