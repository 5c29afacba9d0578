// Fuzz program of the page reader: any bytes as an HTML page in memory, read whole and parsed.
#include "FuzzFile.h"

#include "XFileXML2.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.html");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::MEMORYINPUT input(data, size);
  XFILEXML2 page;
  if (!input.Get() || !page.Open(input.Get()))
  {
    return 0;
  }
  page.ReadAndParse();
  page.Close();
  return 0;
}
