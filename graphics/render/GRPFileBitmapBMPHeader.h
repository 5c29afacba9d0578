// The header of one Windows bitmap file while it is read or written: its bytes as they stand in the
// file (little-endian), the pixel mode they choose and the file's palette by entry index. A file is
// read through its first 54 bytes (the 14-byte file header and the fields every information header
// begins with) and the colour masks; a file is written with the 108-byte information header that
// carries the masks, alpha included.
#pragma once

#include "XBase.h"
#include "XMap.h"

#include <cstdint>

class GRPFILEBITMAPBMPCOLORPALETE;

// The bytes a file must hold to be read.
constexpr uint32_t GRPFILEBITMAPBMPHEADER_SIZE = 54;
// The bytes of the header the writer puts before the pixels.
constexpr uint32_t GRPFILEBITMAPBMPHEADER_WRITTENSIZE = 122;

class GRPFILEBITMAPBMPHEADER
{
public:
  GRPFILEBITMAPBMPHEADER();
  // Deletes the palette's colours.
  virtual ~GRPFILEBITMAPBMPHEADER();

  // Mode and bytes 0, the palette emptied.
  void Reset();

  // Takes the header from the start of a whole file: its first 54 bytes, the mode that its depth,
  // compression and colour masks choose (0 when none of the readable kinds matches) and the palette
  // entries that lie between the headers and the pixel data, at most one per byte index, whatever
  // count the file claims. False, with the reason, for a file shorter than its headers or not of
  // type "BM".
  bool Read(const uint8_t* data, uint64_t size, const XCHAR*& refusal);
  // The header of a 32-bit file of the size with the byte masks of red, green, blue and alpha, pixels
  // right after it: mode RGBA. False, reset, when the file would pass the 2 GiB its size fields can
  // hold.
  bool Fill(uint32_t width, uint32_t height);

  int32_t GetMode() const { return mode; }
  // The alpha mask of a BITFIELDS file that gives one; 0 for every other file.
  uint32_t GetAlphaMask() const { return alphamask; }
  // True when the file declares its colour masks (BITFIELDS compression): its fourth bytes are alpha
  // only when it gives an alpha mask too.
  bool HasColourMasks() const { return colourmasks; }
  // GRPFILEBITMAPBMPHEADER_WRITTENSIZE bytes; after Read, those past the first 54 are 0.
  const uint8_t* GetBytes() const { return bytes; }
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  uint32_t GetBitsPerPixel() const;
  uint32_t GetPixelDataOffset() const;
  // The image size field: the bytes of the pixel rows.
  uint32_t GetImageSize() const;
  XMAP<unsigned char, GRPFILEBITMAPBMPCOLORPALETE*>& GetPalette() { return palette; }

private:
  // The mode of the header's depth and compression, with the colour masks that follow or sit in it;
  // keeps the alpha mask.
  int32_t ChooseMode(const uint8_t* data, uint64_t size);
  // The entries in the file after the headers and masks and before the pixels.
  void ReadPalette(const uint8_t* data, uint64_t size);
  void ClearPalette();

  int32_t mode;
  uint32_t alphamask;
  bool colourmasks;
  // The bytes of masks between a 40-byte header and the palette.
  uint32_t masksafter;
  uint8_t bytes[GRPFILEBITMAPBMPHEADER_WRITTENSIZE];
  XMAP<unsigned char, GRPFILEBITMAPBMPCOLORPALETE*> palette;
};
