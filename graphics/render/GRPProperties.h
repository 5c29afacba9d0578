// Geometry record shared by the screen and the CPU bitmaps: pixel mode, position, size, one further
// integer carried along with the geometry, and the row-order flag.
#pragma once

#include "XBase.h"

// Pixel modes; the same numbers name the layout of screens, bitmaps, textures and image files.
constexpr int32_t GRPPROPERTYMODE_RGB555 = 3;
constexpr int32_t GRPPROPERTYMODE_RGB565 = 4;
constexpr int32_t GRPPROPERTYMODE_RGB = 6;
constexpr int32_t GRPPROPERTYMODE_BGR = 7;
constexpr int32_t GRPPROPERTYMODE_RGBA = 8;
constexpr int32_t GRPPROPERTYMODE_BGRA = 9;

class GRPPROPERTIES
{
public:
  GRPPROPERTIES();
  virtual ~GRPPROPERTIES() = default;

  int32_t GetMode() const { return mode; }
  void SetMode(int32_t value) { mode = value; }
  int32_t GetPositionX() const { return positionx; }
  void SetPositionX(int32_t value) { positionx = value; }
  int32_t GetPositionY() const { return positiony; }
  void SetPositionY(int32_t value) { positiony = value; }
  uint32_t GetWidth() const { return width; }
  void SetWidth(uint32_t value) { width = value; }
  uint32_t GetHeight() const { return height; }
  void SetHeight(uint32_t value) { height = value; }
  int32_t GetImageField() const { return imagefield; }
  void SetImageField(int32_t value) { imagefield = value; }
  bool IsUpsideDown() const { return upsidedown; }
  void SetUpsideDown(bool value) { upsidedown = value; }

  // 8 for mode 1; 16 for modes 2 to 5; 24 for 6 and 7; 32 for 8 and 9; 0 for any other mode.
  int32_t GetBitsPerPixel() const;
  int32_t GetBytesPerPixel() const { return (GetBitsPerPixel() >> 3) & 0x1F; }

  // Copies mode, size, the further integer and the row-order flag, not the position; null is ignored.
  void CopyFrom(const GRPPROPERTIES* other);

protected:
  // Mode 7, 640 x 480, further integer 0, rows bottom-up; the position is left as it is.
  void Clean();

private:
  int32_t mode;
  int32_t positionx = 0;
  int32_t positiony = 0;
  uint32_t width;
  uint32_t height;
  int32_t imagefield;
  bool upsidedown;
};
