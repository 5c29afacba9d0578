// Image fixtures of the material library tests: 24-bit BMP files written byte by byte, independent of
// the bitmap readers under test.
#pragma once

#include <cstdint>
#include <vector>

// A 24-bit BMP of the size whose pixel (x, y), counted from the top, is (x * 40, y * 40, seed).
inline std::vector<uint8_t> Bmp(uint32_t width, uint32_t height, uint8_t seed)
{
  const uint32_t row = (width * 3 + 3) & ~3u;
  const uint32_t size = 54 + row * height;
  std::vector<uint8_t> bytes(size, 0);
  auto put32 = [&bytes](size_t at, uint32_t value)
  {
    for (int i = 0; i < 4; i++)
      bytes[at + i] = uint8_t(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  bytes[26] = 1;
  bytes[28] = 24;
  put32(34, row * height);
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
    {
      // Rows are stored bottom-up, each pixel as blue, green, red.
      uint8_t* pixel = &bytes[54 + (height - 1 - y) * row + x * 3];
      pixel[0] = seed;
      pixel[1] = uint8_t(y * 40);
      pixel[2] = uint8_t(x * 40);
    }
  return bytes;
}

// The RGB bytes of that image as the GL holds it: the bottom row first, rows packed tightly.
inline std::vector<uint8_t> BmpTexturePixels(uint32_t width, uint32_t height, uint8_t seed)
{
  std::vector<uint8_t> pixels;
  for (uint32_t row = 0; row < height; row++)
    for (uint32_t x = 0; x < width; x++)
    {
      const uint32_t y = height - 1 - row;
      pixels.push_back(uint8_t(x * 40));
      pixels.push_back(uint8_t(y * 40));
      pixels.push_back(seed);
    }
  return pixels;
}
