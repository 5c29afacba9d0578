// Fuzz target of the PNG reader: any input gives a bitmap or null, never a fault.
#include "GRPBitmap.h"
#include "GRPFileBitmapPNG.h"
#include "GRPFuzzGraphicsFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  return GRPFuzzDecode<GRPFILEBITMAPPNG>(data, size);
}
