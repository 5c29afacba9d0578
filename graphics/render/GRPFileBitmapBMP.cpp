#include "GRPFileBitmapBMP.h"

#include <vector>

#include "GRPBitmap.h"
#include "GRPFactory.h"
#include "XTrace.h"

namespace
{
constexpr uint32_t HEADERSIZE = 54;
constexpr uint32_t COMPRESSION_RGB = 0;
constexpr uint32_t COMPRESSION_BITFIELDS = 3;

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

GRPBITMAP* Refuse(const XCHAR* why)
{
  XTRACE::PrintLevel(2, XT("GRPFILEBITMAPBMP::CreateBitmapFromFile: %s"), why);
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
  if (!data || size < HEADERSIZE || Read16(data) != 0x4D42)
    return Refuse(XT("not a bitmap file"));

  const uint32_t offset = Read32(data + 10);
  const uint32_t infosize = Read32(data + 14);
  const int32_t width = static_cast<int32_t>(Read32(data + 18));
  const int32_t height = static_cast<int32_t>(Read32(data + 22));
  const uint32_t bits = Read16(data + 28);
  const uint32_t compression = Read32(data + 30);
  // Rows stored top-down (negative height) are not read.
  if (width <= 0 || height <= 0)
    return Refuse(XT("width or height is not positive"));

  // Bit masks follow the 40-byte header of a BITFIELDS file, or sit inside a larger header at the
  // same place; the alpha mask exists only in headers of 56 bytes and more.
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == COMPRESSION_BITFIELDS)
  {
    if (size < HEADERSIZE + 12)
      return Refuse(XT("the colour masks are missing"));
    for (int i = 0; i < 3; i++)
      masks[i] = Read32(data + HEADERSIZE + 4 * i);
    if (infosize >= 56 && size >= HEADERSIZE + 16)
      masks[3] = Read32(data + HEADERSIZE + 12);
  }

  int32_t mode = 0;
  if (bits == 16 && compression == COMPRESSION_BITFIELDS)
  {
    if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F && masks[3] == 0x8000)
      mode = GRPPROPERTYMODE_RGB555;
    else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F && masks[3] == 0)
      mode = GRPPROPERTYMODE_RGB565;
  }
  else if (bits == 24 && compression == COMPRESSION_RGB)
    mode = GRPPROPERTYMODE_RGB;
  else if (bits == 32 && (compression == COMPRESSION_RGB ||
                          (compression == COMPRESSION_BITFIELDS && masks[0] == 0x00FF0000 &&
                           masks[1] == 0x0000FF00 && masks[2] == 0x000000FF)))
    mode = GRPPROPERTYMODE_RGBA;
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
        const uint32_t v = Read16(p);
        const uint8_t alpha = (v & 0x8000) ? 255 : 0;
        const GRPBUFFERCOLORRGBA8 colour(static_cast<uint8_t>((v >> 7) & 0xF8),
                                         static_cast<uint8_t>((v >> 2) & 0xF8),
                                         static_cast<uint8_t>((v << 3) & 0xF8), alpha);
        bitmap->PutBlendPixel(x, y, colour, alpha);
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
  const uint64_t rowsize = static_cast<uint64_t>(width) * 4;
  const uint64_t imagesize = rowsize * height;
  if (width > INT32_MAX || height > INT32_MAX || imagesize + HEADERSIZE > INT32_MAX)
  {
    Close();
    XTRACE::PrintLevel(2, XT("GRPFILEBITMAPBMP::CreateFileFromBitmap: the bitmap is too large"));
    return false;
  }

  uint8_t header[HEADERSIZE] = {};
  Write16(header, 0x4D42);
  Write32(header + 2, static_cast<uint32_t>(imagesize + HEADERSIZE));
  Write32(header + 10, HEADERSIZE);
  Write32(header + 14, 40);
  Write32(header + 18, width);
  Write32(header + 22, height);
  Write16(header + 26, 1);
  Write16(header + 28, 32);
  Write32(header + 34, static_cast<uint32_t>(imagesize));
  Write32(header + 38, 2835);
  Write32(header + 42, 2835);

  bool written = WriteAll(header, HEADERSIZE);
  if (written)
  {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(imagesize));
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
