// Graphics factory for the image fuzz programs: no screen or context, only the bitmap operations.
#pragma once

#include "GRPBitmap.h"
#include "GRPFactory.h"
#include "XTrace.h"

class GRPFUZZGRAPHICSFACTORY : public GRPFACTORY
{
public:
  GRPSCREEN* CreateScreen() override { return nullptr; }
  bool DeleteScreen(GRPSCREEN*) override { return false; }
  GRPCONTEXT* CreateContext() override { return nullptr; }
  bool DeleteContext(GRPCONTEXT*) override { return false; }
  void CreateTextureFormats() override {}
};

// Decodes one input with the reader and reads every pixel of what it made, so that a wrong size
// shows as an out-of-bounds read.
template <class READER> int GRPFuzzDecode(const uint8_t* data, size_t size)
{
  static GRPFUZZGRAPHICSFACTORY factory;
  GRPFACTORY::SetInstance(&factory);
  // Refusal lines would drown the fuzzer's own output.
  XTRACE::SetSink([](const char*, size_t) {});
  GRPBITMAP* bitmap = READER::Decode(data, size);
  if (bitmap)
  {
    volatile uint32_t sum = 0;
    for (uint32_t y = 0; y < bitmap->GetHeight(); y++)
      for (uint32_t x = 0; x < bitmap->GetWidth(); x++)
        sum = sum + bitmap->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y))->a;
    factory.DeleteBitmap(bitmap);
  }
  return 0;
}
