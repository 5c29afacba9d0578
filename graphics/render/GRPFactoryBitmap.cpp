// The graphics factory's bitmap operations live with the bitmap classes they make.
#include <new>

#include "GRPBufferBitmapPixelFormat.h"
#include "GRPFactory.h"

// Picks the class that stores the mode's pixel layout; an unlisted mode or a failed allocation
// gives null. A bitmap that is not null may still lack its pixels, so callers test IsValid as
// well.
GRPBITMAP* GRPFACTORY::CreateBitmap(uint32_t width, uint32_t height, int32_t mode)
{
  switch (mode)
  {
  case GRPPROPERTYMODE_RGB555:
    return new (std::nothrow) GRPBITMAPRGB555(width, height, mode);
  case GRPPROPERTYMODE_RGB565:
    return new (std::nothrow) GRPBITMAPRGB565(width, height, mode);
  case GRPPROPERTYMODE_RGB:
    return new (std::nothrow) GRPBITMAPRGB(width, height, mode);
  case GRPPROPERTYMODE_BGR:
    return new (std::nothrow) GRPBITMAPBGR(width, height, mode);
  case GRPPROPERTYMODE_RGBA:
    return new (std::nothrow) GRPBITMAPRGBA(width, height, mode);
  case GRPPROPERTYMODE_BGRA:
    return new (std::nothrow) GRPBITMAPBGRA(width, height, mode);
  default:
    return nullptr;
  }
}

bool GRPFACTORY::DeleteBitmap(GRPBITMAP* bitmap)
{
  // Lets a caller pass on a failed CreateBitmap result unchecked.
  if (!bitmap)
    return false;
  // Accepts the same modes as CreateBitmap; with another mode the bitmap is not deleted and stays
  // the caller's.
  switch (bitmap->GetMode())
  {
  case GRPPROPERTYMODE_RGB555:
  case GRPPROPERTYMODE_RGB565:
  case GRPPROPERTYMODE_RGB:
  case GRPPROPERTYMODE_BGR:
  case GRPPROPERTYMODE_RGBA:
  case GRPPROPERTYMODE_BGRA:
    delete bitmap;
    return true;
  default:
    return false;
  }
}
