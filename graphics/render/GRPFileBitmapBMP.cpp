#include "GRPFileBitmapBMP.h"

#include <vector>

#include "GRPBitmap.h"
#include "GRPFactory.h"
#include "GRPFileBitmapBMPHeader.h"
#include "XTrace.h"

namespace
{
uint16_t Read16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

GRPBITMAP* Refuse(const XCHAR* why)
{
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("GRPFILEBITMAPBMP::CreateBitmapFromFile: %s"), why);
  return nullptr;
}
} // namespace

GRPBITMAP* GRPFILEBITMAPBMP::CreateBitmapFromFile(const XCHAR* path)
{
  std::vector<uint8_t> data;
  if (!ReadFile(path, XT("GRPFILEBITMAPBMP"), data))
    return nullptr;
  return Decode(data.data(), data.size());
}

GRPBITMAP* GRPFILEBITMAPBMP::Decode(const uint8_t* data, uint64_t size)
{
  GRPFILEBITMAPBMPHEADER header;
  const XCHAR* refusal = nullptr;
  if (!header.Read(data, size, refusal))
    return Refuse(refusal);

  const uint32_t offset = header.GetPixelDataOffset();
  const int32_t width = header.GetWidth();
  const int32_t height = header.GetHeight();
  const uint32_t bits = header.GetBitsPerPixel();
  const int32_t mode = header.GetMode();
  // Rows stored top-down (negative height) are not read.
  if (width <= 0 || height <= 0)
    return Refuse(XT("width or height is not positive"));
  if (!mode)
    return Refuse(XT("unsupported depth, compression or colour masks"));

  const uint64_t bytesperpixel = bits / 8;
  const uint64_t rowsize = (static_cast<uint64_t>(width) * bytesperpixel + 3) & ~uint64_t(3);
  const uint64_t imagesize = rowsize * static_cast<uint64_t>(height);
  if (offset > size || imagesize > size - offset)
    return Refuse(XT("the pixel rows do not fit in the file"));

  uint64_t buffersize;
  if (!GRPBITMAP::ComputeBufferSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height), mode,
                                    buffersize))
    return Refuse(XT("the image is too large"));
  GRPFACTORY* factory = GRPFACTORY::GetInstance();
  if (!factory)
    return Refuse(XT("no graphics factory"));
  GRPBITMAP* bitmap =
      factory->CreateBitmap(static_cast<uint32_t>(width), static_cast<uint32_t>(height), mode);
  if (!bitmap || !bitmap->IsValid())
  {
    factory->DeleteBitmap(bitmap);
    return Refuse(XT("out of memory"));
  }

  const uint8_t* pixels = data + offset;
  // With an alpha mask the fourth bytes of a 32-bit file are alpha as written, all 0 included; a file
  // that declares its colour masks and no alpha mask says they are not alpha. A file without masks
  // does not say: many writers leave them at 0 when they mean no alpha, so a file whose fourth bytes
  // are all 0 is opaque, as other readers take it, and a single fourth byte that is not 0 makes them
  // all alpha.
  const bool masked = mode == GRPPROPERTYMODE_RGBA && header.GetAlphaMask();
  bool opaque = mode == GRPPROPERTYMODE_RGBA && !masked;
  for (int32_t r = 0; opaque && !header.HasColourMasks() && r < height; r++)
  {
    const uint8_t* row = pixels + static_cast<uint64_t>(r) * rowsize;
    for (int32_t x = 0; opaque && x < width; x++)
      opaque = row[static_cast<uint64_t>(x) * 4 + 3] == 0;
  }
  for (int32_t r = 0; r < height; r++)
  {
    const int32_t y = height - 1 - r;
    const uint8_t* row = pixels + static_cast<uint64_t>(r) * rowsize;
    for (int32_t x = 0; x < width; x++)
    {
      const uint8_t* p = row + static_cast<uint64_t>(x) * bytesperpixel;
      switch (mode)
      {
      case GRPPROPERTYMODE_RGB555:
      {
        // The top bit, alpha or unused, cannot live in the bitmap: the colour stays whatever it says.
        const uint32_t v = Read16(p);
        bitmap->PutPixel(x, y,
                         GRPBUFFERCOLORRGBA8(static_cast<uint8_t>((v >> 7) & 0xF8),
                                             static_cast<uint8_t>((v >> 2) & 0xF8),
                                             static_cast<uint8_t>((v << 3) & 0xF8), 255));
        break;
      }
      case GRPPROPERTYMODE_RGB565:
      {
        const uint32_t v = Read16(p);
        bitmap->PutPixel(x, y,
                         GRPBUFFERCOLORRGBA8(static_cast<uint8_t>((v >> 8) & 0xF8),
                                             static_cast<uint8_t>((v >> 3) & 0xFC),
                                             static_cast<uint8_t>((v << 3) & 0xF8), 255));
        break;
      }
      case GRPPROPERTYMODE_RGB:
        bitmap->PutPixel(x, y, GRPBUFFERCOLORRGBA8(p[2], p[1], p[0], 255));
        break;
      default:
        if (masked)
          bitmap->PutPixel(x, y, GRPBUFFERCOLORRGBA8(p[2], p[1], p[0], p[3]));
        else if (opaque)
          bitmap->PutPixel(x, y, GRPBUFFERCOLORRGBA8(p[2], p[1], p[0], 255));
        else
          bitmap->PutBlendPixel(x, y, GRPBUFFERCOLORRGBA8(p[2], p[1], p[0], p[3]), p[3]);
        break;
      }
    }
  }
  return bitmap;
}

bool GRPFILEBITMAPBMP::CreateFileFromBitmap(const XCHAR* path, GRPBITMAP* bitmap)
{
  if (!bitmap || !Create(path))
    return false;

  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  GRPFILEBITMAPBMPHEADER header;
  if (!header.Fill(width, height))
  {
    Close();
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("GRPFILEBITMAPBMP::CreateFileFromBitmap: the bitmap is too large"));
    return false;
  }

  bool written = WriteAll(header.GetBytes(), GRPFILEBITMAPBMPHEADER_WRITTENSIZE);
  if (written)
  {
    std::vector<uint8_t> pixels;
    pixels.reserve(header.GetImageSize());
    for (int64_t y = static_cast<int64_t>(height) - 1; y >= 0; y--)
      for (uint32_t x = 0; x < width; x++)
      {
        const GRPBUFFERCOLORRGBA8* c = bitmap->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
        pixels.insert(pixels.end(), {c->b, c->g, c->r, c->a});
      }
    written = pixels.empty() || WriteAll(pixels.data(), pixels.size());
  }
  return Close() && written;
}
