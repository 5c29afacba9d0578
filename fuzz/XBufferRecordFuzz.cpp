// Reads mask records and base64 text from arbitrary bytes: every field must stay inside the data.
#include "XBuffer.h"
#include "XString.h"
#include "XTrace.h"
#include "XVariant.h"

#include <cstddef>
#include <cstdint>

namespace
{

void DropTrace(const char*, size_t) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
  XTRACE::SetSink(DropTrace);
  if (size > UINT32_MAX / 2)
  {
    return 0;
  }
  XBUFFER buffer;
  buffer.Add(bytes, static_cast<uint32_t>(size));

  uint8_t byte = 0;
  uint16_t word = 0;
  uint32_t dword = 0;
  uint64_t qword = 0;
  float single = 0;
  double twice = 0;
  bool flag = false;
  uint8_t block[4] = {};
  uint32_t blockLength = 3;
  XSTRING text;
  XVARIANT variant;
  XSTRING mask(XT("VSBWDQFLOA4AXV"));
  buffer.GetWithMask(&mask, &variant, &text, &byte, &word, &dword, &qword, &single, &twice, &flag, block,
                     block, &blockLength, &variant);
  // Records are taken off the front for as long as they shrink the buffer.
  uint32_t before = 0;
  do
  {
    before = buffer.GetSize();
    buffer.ExtractWithMask(XT("SV"), &text, &variant);
  } while (buffer.GetSize() && buffer.GetSize() < before);

  XSTRING base64;
  base64.Set(bytes, static_cast<int>(size));
  XBUFFER decoded;
  decoded.DecodeBase64(base64);
  return 0;
}
