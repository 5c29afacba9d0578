// Fuzz program of the XML document reader: any bytes as an XML file in memory, parsed, searched, written
// back and read again.
#include "FuzzFile.h"

#include "XFileXML.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.xml");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::MEMORYINPUT input(data, size);
  XFILEXML xml;
  if (!input.Get() || !xml.Open(input.Get()))
  {
    return 0;
  }
  if (xml.ReadAndParse())
  {
    int index = 0;
    while (xml.FindElement(XT("a"), index, nullptr))
    {
      index++;
    }
    XSTRING value;
    xml.FindAttribute(xml.GetRoot(), XT("a"), value);
    if (xml.WriteFile(true, XFILETXTFORMAT_UTF8, XFILETXTTYPELF_0A))
    {
      xml.ReadAndParse();
    }
  }
  xml.Close();
  return 0;
}
