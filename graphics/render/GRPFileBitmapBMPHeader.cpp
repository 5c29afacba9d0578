#include "GRPFileBitmapBMPHeader.h"

#include "GRPFileBitmapBMPColorPalete.h"
#include "GRPProperties.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr uint32_t FILEHEADERSIZE = 14;
constexpr uint32_t INFOHEADERSIZE = 40;
// The information header the writer uses: the 40 bytes, the four masks, a colour space, its end
// points and gammas.
constexpr uint32_t WRITTENINFOHEADERSIZE = GRPFILEBITMAPBMPHEADER_WRITTENSIZE - FILEHEADERSIZE;
// Headers from 56 bytes on hold an alpha mask after the three colour masks.
constexpr uint32_t ALPHAMASKHEADERSIZE = 56;
constexpr uint32_t RED = 0x00FF0000;
constexpr uint32_t GREEN = 0x0000FF00;
constexpr uint32_t BLUE = 0x000000FF;
constexpr uint32_t ALPHA = 0xFF000000;
constexpr uint32_t COLOURSPACE_SRGB = 0x73524742;
constexpr uint32_t COMPRESSION_RGB = 0;
constexpr uint32_t COMPRESSION_BITFIELDS = 3;
// Three colour masks follow a 40-byte information header; larger headers hold them in place.
constexpr uint32_t MASKSBYTES = 12;
constexpr uint64_t PALETTEENTRIES = 256;

uint16_t Read16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Write16(uint8_t* p, uint32_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Write32(uint8_t* p, uint32_t v)
{
  Write16(p, v);
  Write16(p + 2, v >> 16);
}
} // namespace

GRPFILEBITMAPBMPHEADER::GRPFILEBITMAPBMPHEADER()
{
  mode = 0;
  alphamask = 0;
  colourmasks = false;
  masksafter = 0;
  std::memset(bytes, 0, sizeof(bytes));
}

GRPFILEBITMAPBMPHEADER::~GRPFILEBITMAPBMPHEADER()
{
  ClearPalette();
}

void GRPFILEBITMAPBMPHEADER::Reset()
{
  mode = 0;
  alphamask = 0;
  colourmasks = false;
  masksafter = 0;
  std::memset(bytes, 0, sizeof(bytes));
  ClearPalette();
}

void GRPFILEBITMAPBMPHEADER::ClearPalette()
{
  for (uint32_t index = 0; index < palette.GetSize(); index++)
    delete palette.GetElement(index);
  palette.DeleteAll();
}

int32_t GRPFILEBITMAPBMPHEADER::GetWidth() const
{
  return static_cast<int32_t>(Read32(bytes + 18));
}

int32_t GRPFILEBITMAPBMPHEADER::GetHeight() const
{
  return static_cast<int32_t>(Read32(bytes + 22));
}

uint32_t GRPFILEBITMAPBMPHEADER::GetBitsPerPixel() const
{
  return Read16(bytes + 28);
}

uint32_t GRPFILEBITMAPBMPHEADER::GetPixelDataOffset() const
{
  return Read32(bytes + 10);
}

uint32_t GRPFILEBITMAPBMPHEADER::GetImageSize() const
{
  return Read32(bytes + 34);
}

bool GRPFILEBITMAPBMPHEADER::Read(const uint8_t* data, uint64_t size, const XCHAR*& refusal)
{
  Reset();
  if (!data || size < GRPFILEBITMAPBMPHEADER_SIZE || Read16(data) != 0x4D42)
  {
    refusal = XT("not a bitmap file");
    return false;
  }
  if (FILEHEADERSIZE + static_cast<uint64_t>(Read32(data + 14)) > size)
  {
    refusal = XT("the information header does not fit in the file");
    return false;
  }
  std::memcpy(bytes, data, GRPFILEBITMAPBMPHEADER_SIZE);
  mode = ChooseMode(data, size);
  ReadPalette(data, size);
  return true;
}

int32_t GRPFILEBITMAPBMPHEADER::ChooseMode(const uint8_t* data, uint64_t size)
{
  const uint32_t infosize = Read32(bytes + 14);
  const uint32_t bits = GetBitsPerPixel();
  const uint32_t compression = Read32(bytes + 30);
  // The masks follow the 40-byte header of a BITFIELDS file, or sit inside a larger header at the
  // same place; the alpha mask exists in headers of 56 bytes and more, which Read found whole in the
  // file. A 16-bit file may give a fourth, alpha mask after a 40-byte header, when its pixels start
  // after that mask and the palette entries it claims; other readers take no alpha from there for 32
  // bits, and neither does this one.
  uint32_t masks[4] = {0, 0, 0, 0};
  masksafter = 0;
  if (compression == COMPRESSION_BITFIELDS)
  {
    if (size < GRPFILEBITMAPBMPHEADER_SIZE + MASKSBYTES)
      return 0;
    for (int i = 0; i < 3; i++)
      masks[i] = Read32(data + GRPFILEBITMAPBMPHEADER_SIZE + 4 * i);
    if (infosize <= INFOHEADERSIZE)
      masksafter = MASKSBYTES;
    if (infosize >= ALPHAMASKHEADERSIZE)
      masks[3] = Read32(data + GRPFILEBITMAPBMPHEADER_SIZE + MASKSBYTES);
    else if (infosize <= INFOHEADERSIZE && bits == 16 &&
             GetPixelDataOffset() >= GRPFILEBITMAPBMPHEADER_SIZE + MASKSBYTES + 4 +
                                         4 * static_cast<uint64_t>(Read32(bytes + 46)) &&
             size >= GRPFILEBITMAPBMPHEADER_SIZE + MASKSBYTES + 4)
    {
      masks[3] = Read32(data + GRPFILEBITMAPBMPHEADER_SIZE + MASKSBYTES);
      masksafter = MASKSBYTES + 4;
    }
    colourmasks = true;
  }
  alphamask = masks[3];

  if (bits == 16)
  {
    // Without compression the format fixes 5-5-5 and leaves the top bit unused.
    if (compression == COMPRESSION_RGB)
      return GRPPROPERTYMODE_RGB555;
    if (compression != COMPRESSION_BITFIELDS)
      return 0;
    if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F && (masks[3] == 0x8000 || !masks[3]))
      return GRPPROPERTYMODE_RGB555;
    if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F && !masks[3])
      return GRPPROPERTYMODE_RGB565;
    return 0;
  }
  if (bits == 24 && compression == COMPRESSION_RGB)
    return GRPPROPERTYMODE_RGB;
  // Only the byte masks are read, the alpha one or none: any other set, overlapping or zero masks
  // among them, is refused.
  if (bits == 32 && (compression == COMPRESSION_RGB ||
                     (compression == COMPRESSION_BITFIELDS && masks[0] == RED && masks[1] == GREEN &&
                      masks[2] == BLUE && (masks[3] == ALPHA || masks[3] == 0))))
    return GRPPROPERTYMODE_RGBA;
  return 0;
}

void GRPFILEBITMAPBMPHEADER::ReadPalette(const uint8_t* data, uint64_t size)
{
  const uint64_t infosize = Read32(bytes + 14);
  const uint64_t start = FILEHEADERSIZE + std::max<uint64_t>(infosize, INFOHEADERSIZE) + masksafter;
  // The entries that the file holds before its pixels: the count it claims is not trusted.
  const uint64_t end = std::min<uint64_t>(size, GetPixelDataOffset());
  const uint64_t room = end > start ? (end - start) / 4 : 0;
  const uint64_t count = std::min({static_cast<uint64_t>(Read32(bytes + 46)), room, PALETTEENTRIES});
  for (uint64_t index = 0; index < count; index++)
  {
    const uint8_t* entry = data + start + index * 4;
    GRPFILEBITMAPBMPCOLORPALETE* colour =
        new (std::nothrow) GRPFILEBITMAPBMPCOLORPALETE(entry[2], entry[1], entry[0], entry[3]);
    if (!colour || !palette.Add(static_cast<unsigned char>(index), colour))
    {
      delete colour;
      return;
    }
  }
}

bool GRPFILEBITMAPBMPHEADER::Fill(uint32_t width, uint32_t height)
{
  Reset();
  const uint64_t imagesize = static_cast<uint64_t>(width) * 4 * height;
  if (width > INT32_MAX || height > INT32_MAX || imagesize + GRPFILEBITMAPBMPHEADER_WRITTENSIZE > INT32_MAX)
    return false;
  Write16(bytes, 0x4D42);
  Write32(bytes + 2, static_cast<uint32_t>(imagesize + GRPFILEBITMAPBMPHEADER_WRITTENSIZE));
  Write32(bytes + 10, GRPFILEBITMAPBMPHEADER_WRITTENSIZE);
  Write32(bytes + 14, WRITTENINFOHEADERSIZE);
  Write32(bytes + 18, width);
  Write32(bytes + 22, height);
  Write16(bytes + 26, 1);
  Write16(bytes + 28, 32);
  // The masks say that the fourth byte is alpha: without them, a bitmap transparent everywhere would
  // read back opaque, here as in other readers.
  Write32(bytes + 30, COMPRESSION_BITFIELDS);
  Write32(bytes + 34, static_cast<uint32_t>(imagesize));
  Write32(bytes + 38, 2835);
  Write32(bytes + 42, 2835);
  Write32(bytes + 54, RED);
  Write32(bytes + 58, GREEN);
  Write32(bytes + 62, BLUE);
  Write32(bytes + 66, ALPHA);
  Write32(bytes + 70, COLOURSPACE_SRGB);
  mode = GRPPROPERTYMODE_RGBA;
  return true;
}
