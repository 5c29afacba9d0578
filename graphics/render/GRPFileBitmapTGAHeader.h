// The header of one Truevision TGA file while it is read or written: its 18 bytes as they stand in the
// file (little-endian), the pixel mode and where the pixel data starts.
#pragma once

#include <cstdint>

constexpr uint32_t GRPFILEBITMAPTGAHEADER_SIZE = 18;

class GRPFILEBITMAPTGAHEADER
{
public:
  GRPFILEBITMAPTGAHEADER();
  virtual ~GRPFILEBITMAPTGAHEADER() = default;

  // Mode, bytes and offset 0.
  void Reset();

  // Takes the first 18 bytes of a file; the pixel data starts after them and the image ID. False,
  // reset, for a shorter file. Nothing is checked: the reader judges the fields.
  bool Take(const uint8_t* data, uint64_t size);
  // The header of an uncompressed true-colour 32-bit file of the size, bottom row first, with eight
  // attribute bits and no image ID: mode RGBA. False, reset, for a side above 65535, which the 16-bit
  // fields cannot hold.
  bool Fill(uint32_t width, uint32_t height);

  int32_t GetMode() const { return mode; }
  void SetMode(int32_t value) { mode = value; }
  const uint8_t* GetBytes() const { return bytes; }
  uint16_t GetPixelDataOffset() const { return pixeldataoffset; }
  uint32_t GetIDLength() const { return bytes[0]; }
  uint32_t GetColourMapType() const { return bytes[1]; }
  uint32_t GetImageType() const { return bytes[2]; }
  uint32_t GetWidth() const;
  uint32_t GetHeight() const;
  uint32_t GetDepth() const { return bytes[16]; }
  uint32_t GetDescriptor() const { return bytes[17]; }

private:
  int32_t mode;
  uint8_t bytes[GRPFILEBITMAPTGAHEADER_SIZE];
  uint16_t pixeldataoffset;
};
