// Fuzz target of the JPG reader: any input gives a bitmap or null, never a fault.
#include "GRPBitmap.h"
#include "GRPFileBitmapJPG.h"
#include "GRPFuzzGraphicsFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  return GRPFuzzDecode<GRPFILEBITMAPJPG>(data, size);
}
