/*
 * Reads little-endian values from a byte buffer and checks each read against a movable end.
 * Opening a section lowers that end to the section's last byte, and closing it jumps there and
 * restores the buffer's end. Position never passes end, and end never passes size, so the
 * subtraction for the remaining bytes cannot wrap.
 */
#include "ZEFCursor.h"

#include <cstring> // Required for: memcpy()

// A null buffer counts as empty whatever its count, so every value read from it fails.
ZEFCURSOR::ZEFCURSOR(const uint8_t* bytes, uint64_t count)
    : data(bytes), size(bytes ? count : 0), position(0), end(bytes ? count : 0), sectionopen(false)
{
}

bool ZEFCURSOR::Fits(uint64_t count, uint64_t recordsize) const
{
  if (recordsize == 0)
    return true;
  // Dividing avoids a product that could overflow. With 20 bytes left and records of 6, three fit
  // and four do not.
  return count <= GetRemaining() / recordsize;
}

uint32_t ZEFCURSOR::Cap(uint64_t count, uint64_t recordsize) const
{
  const uint64_t fitting = recordsize ? GetRemaining() / recordsize : count;
  const uint64_t capped = count < fitting ? count : fitting;
  return static_cast<uint32_t>(capped < UINT32_MAX ? capped : UINT32_MAX);
}

bool ZEFCURSOR::OpenSection(uint64_t start, uint64_t sectionsize)
{
  // The order of the tests keeps size - start and start + sectionsize from wrapping. In a buffer
  // of 100, a section at 90 may have 10 bytes but not 11.
  if (sectionopen || start > size || sectionsize > size - start || position > start + sectionsize)
    return false;
  end = start + sectionsize;
  sectionopen = true;
  return true;
}

void ZEFCURSOR::CloseSection()
{
  if (!sectionopen)
    return;
  position = end;
  end = size;
  sectionopen = false;
}

bool ZEFCURSOR::ReadLittleEndian(uint64_t& value, uint32_t width)
{
  if (GetRemaining() < width)
    return false;
  value = 0;
  // The bytes 34 12 (hex) give 0x1234. The cast comes before the shift because an int cannot be
  // shifted by up to 56 bits.
  for (uint32_t index = 0; index < width; index++)
    value |= static_cast<uint64_t>(data[position + index]) << (8 * index);
  position += width;
  return true;
}

bool ZEFCURSOR::ReadU8(uint8_t& value)
{
  uint64_t read;
  if (!ReadLittleEndian(read, 1))
    return false;
  value = static_cast<uint8_t>(read);
  return true;
}

bool ZEFCURSOR::ReadU16(uint16_t& value)
{
  uint64_t read;
  if (!ReadLittleEndian(read, 2))
    return false;
  value = static_cast<uint16_t>(read);
  return true;
}

bool ZEFCURSOR::ReadU32(uint32_t& value)
{
  uint64_t read;
  if (!ReadLittleEndian(read, 4))
    return false;
  value = static_cast<uint32_t>(read);
  return true;
}

bool ZEFCURSOR::ReadI64(int64_t& value)
{
  uint64_t read;
  if (!ReadLittleEndian(read, 8))
    return false;
  value = static_cast<int64_t>(read);
  return true;
}

bool ZEFCURSOR::ReadF32(float& value)
{
  uint32_t bits;
  if (!ReadU32(bits))
    return false;
  memcpy(&value, &bits, sizeof(value));
  return true;
}

bool ZEFCURSOR::ReadF64(double& value)
{
  int64_t bits;
  if (!ReadI64(bits))
    return false;
  memcpy(&value, &bits, sizeof(value));
  return true;
}

bool ZEFCURSOR::ReadUnits(XCHAR* out, uint64_t count)
{
  if (!Fits(count, 2))
    return false;
  for (uint64_t index = 0; index < count; index++)
  {
    const uint8_t* unit = data + position + 2 * index;
    out[index] = static_cast<XCHAR>(unit[0] | (unit[1] << 8));
  }
  position += 2 * count;
  return true;
}

bool ZEFCURSOR::Skip(uint64_t count)
{
  if (GetRemaining() < count)
    return false;
  position += count;
  return true;
}
