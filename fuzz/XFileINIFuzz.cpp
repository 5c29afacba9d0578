// Fuzz program of the INI reader: any bytes as an INI file in memory, parsed, looked up and written
// back.
// For ASCII input, what was written must parse and write back to the very same bytes.
#include "FuzzFile.h"

#include "XFileINI.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::MEMORYINPUT input(data, size);
  XFILEINI ini;
  if (!input.Get() || !ini.Open(input.Get()))
  {
    return 0;
  }
  XSTRING key;
  XSTRING value;
  ini.ReadValue(XT("SECTION"), XT("key"), value);
  while (ini.ReadNextKey(key, value))
  {
    ini.ReadValue(key, value);
  }
  ini.Close();

  bool ascii = true;
  for (size_t index = 0; index < size && ascii; index++)
  {
    ascii = data[index] > 0 && data[index] < 0x80;
  }
  if (ascii)
  {
    const std::vector<uint8_t> written = input.Content();
    // The reader holds the file it is given until its end: the file must outlive it.
    fuzzfile::MEMORYINPUT again(written.data(), written.size());
    XFILEINI reread;
    if (again.Get() && reread.Open(again.Get()))
    {
      reread.Close();
      if (again.Content() != written)
      {
        __builtin_trap();
      }
    }
  }
  return 0;
}
