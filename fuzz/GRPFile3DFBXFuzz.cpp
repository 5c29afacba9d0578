// Fuzz program of the ASCII FBX reader: any bytes as an FBX file in memory, read with every load
// flag, as the game reads its arena. The libraries the reader fills are emptied after
// each input, so that nothing grows from one input to the next and every leak is the reader's.
#include "FuzzFile.h"

#include "GRPFile3DFBX.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.fbx");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  {
    GRPFILE3DFBX reader;
    std::unique_ptr<GRPOBJECT> object(reader.LoadFromMemory(fuzzfile::Path().Get(), data, size));
    // An animation-only load into the object, as a character's layers are read.
    if (object)
    {
      GRPFILE3DFBX layer;
      layer.SetObject(object.get());
      layer.SetLoadFlags(GRPFILE3D_LOADFLAG_ANIMATION);
      layer.SetStackID(1);
      if (layer.LoadFromMemory(fuzzfile::Path().Get(), data, size))
        object->LinkAnimations();
    }
  }
  GRPMATERIALLIBRARY::DelInstance();
  return 0;
}
