// Fuzz program of the page reader: any bytes as an HTML page, read whole and parsed.
#include "FuzzFile.h"

#include "XFileXML2.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.html");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::WriteFile(data, size);
  XFILEXML2 page;
  if (!page.Open(fuzzfile::Path(), true))
  {
    return 0;
  }
  page.ReadAndParse();
  page.Close();
  return 0;
}
