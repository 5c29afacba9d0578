/*
 * Keeps the raw header bytes of a TGA file and converts the 16-bit sides to and from their low and
 * high bytes. Take and Fill each start from a reset, so nothing of an earlier file survives a
 * failure.
 */
#include "GRPFileBitmapTGAHeader.h"

#include "GRPProperties.h"

#include <cstring>

namespace
{
constexpr uint8_t IMAGETYPE_TRUECOLOUR = 2;
constexpr uint8_t DEPTH = 32;
// Eight attribute (alpha) bits per pixel, origin bits 0: the bottom row first, left to right.
constexpr uint8_t DESCRIPTOR = 8;
} // namespace

GRPFILEBITMAPTGAHEADER::GRPFILEBITMAPTGAHEADER()
{
  Reset();
}

void GRPFILEBITMAPTGAHEADER::Reset()
{
  mode = 0;
  std::memset(bytes, 0, sizeof(bytes));
  pixeldataoffset = 0;
}

uint32_t GRPFILEBITMAPTGAHEADER::GetWidth() const
{
  // Low byte first: 0x80 and 0x02 give 0x0280, 640.
  return static_cast<uint32_t>(bytes[12] | (bytes[13] << 8));
}

uint32_t GRPFILEBITMAPTGAHEADER::GetHeight() const
{
  return static_cast<uint32_t>(bytes[14] | (bytes[15] << 8));
}

bool GRPFILEBITMAPTGAHEADER::Take(const uint8_t* data, uint64_t size)
{
  Reset();
  if (!data || size < GRPFILEBITMAPTGAHEADER_SIZE)
    return false;
  std::memcpy(bytes, data, GRPFILEBITMAPTGAHEADER_SIZE);
  // At most 18 + 255 = 273, which fits 16 bits. The mode stays 0 until the reader sets it.
  pixeldataoffset = static_cast<uint16_t>(GRPFILEBITMAPTGAHEADER_SIZE + GetIDLength());
  return true;
}

bool GRPFILEBITMAPTGAHEADER::Fill(uint32_t width, uint32_t height)
{
  Reset();
  if (width > 0xFFFF || height > 0xFFFF)
    return false;
  bytes[2] = IMAGETYPE_TRUECOLOUR;
  // The cast keeps the low eight bits: 640 is stored as 0x80, then 0x02.
  bytes[12] = static_cast<uint8_t>(width);
  bytes[13] = static_cast<uint8_t>(width >> 8);
  bytes[14] = static_cast<uint8_t>(height);
  bytes[15] = static_cast<uint8_t>(height >> 8);
  bytes[16] = DEPTH;
  bytes[17] = DESCRIPTOR;
  mode = GRPPROPERTYMODE_RGBA;
  pixeldataoffset = GRPFILEBITMAPTGAHEADER_SIZE;
  return true;
}
