/*
 * Converts between TGA file bytes and bitmaps. Loading reads the whole file into memory, and
 * Decode then checks the header fields, unpacks the pixels in file order into a buffer of its own,
 * swaps blue and red, puts the rows in order and makes the bitmap as its last step. Saving fills a
 * header first and then writes it and the pixels, bottom row first, in one pass each.
 */
#include "GRPFileBitmapTGA.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GRPBitmap.h"
#include "GRPFactory.h"
#include "GRPFileBitmapTGAHeader.h"
#include "XTrace.h"

namespace
{
// Traces the reason and gives null, so that a failed check leaves in one statement. Nothing needs
// freeing then: the buffers are vectors and the bitmap comes last.
GRPBITMAP* Refuse(const XCHAR* why)
{
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("GRPFILEBITMAPTGA::CreateBitmapFromFile: %s"), why);
  return nullptr;
}
} // namespace

GRPBITMAP* GRPFILEBITMAPTGA::CreateBitmapFromFile(const XCHAR* path)
{
  std::vector<uint8_t> data;
  if (!ReadFile(path, XT("GRPFILEBITMAPTGA"), data))
    return nullptr;
  return Decode(data.data(), data.size());
}

GRPBITMAP* GRPFILEBITMAPTGA::Decode(const uint8_t* data, uint64_t size)
{
  GRPFILEBITMAPTGAHEADER header;
  if (!header.Take(data, size))
    return Refuse(XT("the header is cut short"));
  const uint32_t colourmaptype = header.GetColourMapType();
  const uint32_t imagetype = header.GetImageType();
  const uint32_t width = header.GetWidth();
  const uint32_t height = header.GetHeight();
  const uint32_t depth = header.GetDepth();
  const uint32_t descriptor = header.GetDescriptor();
  // The pixel offset counts just the header and the image ID, so the entries of a colour map would
  // be read as pixels.
  if (colourmaptype == 1)
    return Refuse(XT("colour-mapped images are not read"));
  if (imagetype != 2 && imagetype != 3 && imagetype != 10 && imagetype != 11)
    return Refuse(XT("unsupported image type"));
  // Only 3- and 4-byte pixels have a conversion; 8- and 16-bit files are refused.
  if (depth != 24 && depth != 32)
    return Refuse(XT("unsupported pixel depth"));
  if ((descriptor & 0x0F) != 0 && (descriptor & 0x0F) != 8)
    return Refuse(XT("unsupported attribute bits"));
  // Descriptor bits 4 and 5 become bits 0 and 1: 0x28 gives 2, top row first and left to right.
  const uint32_t origin = (descriptor >> 4) & 3;

  // An image ID of 10 bytes gives 28. Once position is known not to pass size, the subtraction
  // below cannot wrap.
  uint64_t position = header.GetPixelDataOffset();
  if (position > size)
    return Refuse(XT("the image ID is cut short"));

  const uint64_t bytesperpixel = depth >> 3;
  const uint64_t pixelcount = static_cast<uint64_t>(width) * height;
  const uint64_t remaining = size - position;
  // Plain pixels must all be in the file; a run-length packet of one header byte and one pixel
  // gives at most 128 pixels.
  const bool rle = imagetype == 10 || imagetype == 11;
  // Comes before the buffer is allocated, so that a short file cannot ask for a huge one: 100
  // bytes left allow at most 12800 run-length pixels. That bound is loose, and the loop still
  // checks each packet.
  if ((!rle && pixelcount * bytesperpixel > remaining) || (rle && pixelcount > remaining * 128))
    return Refuse(XT("the pixels do not fit in the file"));

  header.SetMode(depth == 24 ? GRPPROPERTYMODE_RGB : GRPPROPERTYMODE_RGBA);
  uint64_t buffersize;
  if (!GRPBITMAP::ComputeBufferSize(width, height, header.GetMode(), buffersize))
    return Refuse(XT("the image is too large"));

  std::vector<uint8_t> pixels(static_cast<size_t>(pixelcount * bytesperpixel));
  if (!rle)
  {
    if (!pixels.empty())
      std::memcpy(pixels.data(), data + position, pixels.size());
  }
  else
  {
    uint64_t n = 0;
    while (n < pixelcount)
    {
      if (position >= size)
        return Refuse(XT("a run-length packet is cut short"));
      const uint8_t packet = data[position++];
      // 0x82 is a run of 3 pixels (high bit set, 2 + 1), 0x02 is 3 raw pixels.
      const uint64_t count = (packet & 0x7F) + 1;
      // A packet running past the last pixel is cut at the end of the image.
      const uint64_t stored = std::min(count, pixelcount - n);
      if (packet & 0x80)
      {
        if (size - position < bytesperpixel)
          return Refuse(XT("a run-length packet is cut short"));
        for (uint64_t i = 0; i < stored; i++)
          std::memcpy(pixels.data() + (n + i) * bytesperpixel, data + position, bytesperpixel);
        position += bytesperpixel;
      }
      else
      {
        // The whole packet must be in the file even when its tail is cut: with 11 bytes left and 3
        // per pixel, at most 3 pixels pass.
        if ((size - position) / bytesperpixel < count)
          return Refuse(XT("a raw packet is cut short"));
        std::memcpy(pixels.data() + n * bytesperpixel, data + position, stored * bytesperpixel);
        position += count * bytesperpixel;
      }
      // At least 1 is stored each time round, so the loop ends.
      n += stored;
    }
  }

  // The file holds blue, green, red: 10 20 30 becomes 30 20 10. A fourth byte, alpha, stays in
  // place.
  for (uint64_t i = 0; i < pixelcount; i++)
    std::swap(pixels[i * bytesperpixel], pixels[i * bytesperpixel + 2]);

  // The array wants the bottom row first, left to right: rows stored top first are reversed, and rows
  // stored right to left (descriptor bit 4, as the format defines it) are mirrored, so that such a file
  // loads as it was drawn.
  const uint64_t rowsize = width * bytesperpixel;
  // With 5 rows, 0 and 4 then 1 and 3 change places, and the middle row stays.
  if (origin & 2)
    for (uint32_t r = 0; r < height / 2; r++)
      std::swap_ranges(pixels.begin() + r * rowsize, pixels.begin() + (r + 1) * rowsize,
                       pixels.begin() + (height - 1 - r) * rowsize);
  if (origin & 1)
    for (uint32_t r = 0; r < height; r++)
      for (uint32_t x = 0; x < width / 2; x++)
        std::swap_ranges(pixels.begin() + r * rowsize + x * bytesperpixel,
                         pixels.begin() + r * rowsize + (x + 1) * bytesperpixel,
                         pixels.begin() + r * rowsize + (width - 1 - x) * bytesperpixel);

  GRPFACTORY* factory = GRPFACTORY::GetInstance();
  if (!factory)
    return Refuse(XT("no graphics factory"));
  GRPBITMAP* bitmap = factory->CreateBitmap(width, height, header.GetMode());
  // The copy below relies on both buffers having the same size.
  if (!bitmap || !bitmap->IsValid() || bitmap->GetBufferSize() != pixels.size())
  {
    factory->DeleteBitmap(bitmap);
    return Refuse(XT("out of memory"));
  }
  if (!pixels.empty())
    std::memcpy(bitmap->GetBuffer(), pixels.data(), pixels.size());
  return bitmap;
}

bool GRPFILEBITMAPTGA::CreateFileFromBitmap(const XCHAR* path, GRPBITMAP* bitmap)
{
  if (!bitmap)
    return false;
  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  GRPFILEBITMAPTGAHEADER header;
  // Checked before Create, so that a bitmap too large for the header creates no file.
  if (!header.Fill(width, height))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("GRPFILEBITMAPTGA::CreateFileFromBitmap: the bitmap is too large"));
    return false;
  }
  if (!Create(path))
    return false;

  bool written = WriteAll(header.GetBytes(), GRPFILEBITMAPTGAHEADER_SIZE);
  if (written)
  {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(header.GetWidth()) * header.GetHeight() * 4);
    // Signed, so that the count can pass below row 0 and end; a height of 0 starts at -1 and adds
    // nothing.
    for (int64_t y = static_cast<int64_t>(height) - 1; y >= 0; y--)
      for (uint32_t x = 0; x < width; x++)
      {
        const GRPBUFFERCOLORRGBA8* c = bitmap->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
        pixels.insert(pixels.end(), {c->b, c->g, c->r, c->a});
      }
    written = pixels.empty() || WriteAll(pixels.data(), pixels.size());
  }
  // Close stands first so that it also runs after a failed write.
  return Close() && written;
}
