// Fuzz program of the Wavefront OBJ reader: any bytes as an OBJ file (which may name itself as its
// material library), read through the 3D file front end. The material library is emptied after each
// input.
#include "FuzzFile.h"

#include "GRPFile3D.h"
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
    GRPFILE3D front;
    std::unique_ptr<GRPOBJECT> object(front.Load(fuzzfile::Path().Get()));
  }
  GRPMATERIALLIBRARY::DelInstance();
  return 0;
}
