// Fuzz program of the Wavefront OBJ reader: any bytes as an OBJ file in memory, which may name itself
// as its material library: the bytes are also the scratch file the library is looked for as. The
// material library is emptied after each input.
#include "FuzzFile.h"

#include "GRPFile3DOBJ.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.obj");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::WriteFile(data, size);
  {
    GRPFILE3DOBJ reader;
    std::unique_ptr<GRPOBJECT> object(reader.LoadFromMemory(fuzzfile::Path().Get(), data, size));
  }
  GRPMATERIALLIBRARY::DelInstance();
  return 0;
}
