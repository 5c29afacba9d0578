/*
 * Gives a geometry record its starting values, copies one record into another and derives the
 * pixel depth from the mode number.
 */
#include "GRPProperties.h"

GRPPROPERTIES::GRPPROPERTIES()
{
  // Clean fills the five fields the class gives no initialiser; the position already starts at 0.
  Clean();
}

int32_t GRPPROPERTIES::GetBitsPerPixel() const
{
  switch (mode)
  {
  case 1:
    return 8;
  case 2:
  case GRPPROPERTYMODE_RGB555:
  case GRPPROPERTYMODE_RGB565:
  case 5:
    return 16;
  case GRPPROPERTYMODE_RGB:
  case GRPPROPERTYMODE_BGR:
    return 24;
  case GRPPROPERTYMODE_RGBA:
  case GRPPROPERTYMODE_BGRA:
    return 32;
  default:
    return 0;
  }
}

void GRPPROPERTIES::CopyFrom(const GRPPROPERTIES* other)
{
  if (!other)
    return;
  mode = other->mode;
  width = other->width;
  height = other->height;
  imagefield = other->imagefield;
  upsidedown = other->upsidedown;
}

void GRPPROPERTIES::Clean()
{
  mode = GRPPROPERTYMODE_BGR;
  width = 640;
  height = 480;
  imagefield = 0;
  upsidedown = false;
}
