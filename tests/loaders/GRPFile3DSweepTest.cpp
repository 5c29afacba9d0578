// Failure sweeps of the scene-file readers: an FBX file with a skin and an animation, and an OBJ file
// with its material library and a PNG texture, each read with every failable allocation failing in
// turn and cut at every length, from a file and from memory (see tests/sweep/ReaderSweep.h). A load
// that passes over a failure must end sound, not yet equal: the scene objects it builds do not all
// report a name they could not copy. Both are text formats whose reader keeps what a cut leaves sound,
// so a cut loads what it holds, the same from a file and from memory.
#include "LoaderTestSupport.h"
#include "ObjectDescription.h"
#include "ReaderSweep.h"

#include "GRPFile3DFBX.h"
#include "GRPFile3DOBJ.h"

#include <gtest/gtest.h>

#include <memory>

using namespace loadertest;

namespace
{
using sweep::BYTES;
using sweep::LOADED;

// The reader's object with what the material library holds, then an empty library for the next load.
LOADED Finish(GRPOBJECT* object)
{
  LOADED loaded;
  if (object)
    loaded = sweep::Describe(object);
  delete object;
  GRPMATERIALLIBRARY::DelInstance();
  return loaded;
}

class GRPFile3DSweepTest : public LoaderFixture
{
protected:
  // The reader at the path in the temporary folder, with the fixture from tests/data.
  sweep::READER Reader(const std::string& name, const std::string& data, const std::string& target,
                       sweep::LOADER load)
  {
    CopyData(data, target);
    return {name, Native(target).string(), sweep::ReadBytes(Native(target).string()), std::move(load)};
  }

  // The library's folder for the textures, as the fixture sets it, before each load.
  void PrepareLibrary() const
  {
    GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(filetest::Wide(Graphics().string()).c_str()));
  }

  LOADED LoadFBX(const BYTES& bytes, const std::string* file)
  {
    PrepareLibrary();
    const std::u16string path = Path("model/strip.fbx");
    std::unique_ptr<GRPFILE3DFBX> reader;
    GRPOBJECT* object = nullptr;
    {
      sweep::FAILURES failures;
      reader.reset(new (std::nothrow) GRPFILE3DFBX());
      if (reader)
        object = file ? reader->Load(path.c_str())
                      : reader->LoadFromMemory(path.c_str(), bytes.data(), bytes.size());
    }
    reader.reset();
    return Finish(object);
  }

  LOADED LoadOBJ(const BYTES& bytes, const std::string* file)
  {
    PrepareLibrary();
    const std::u16string path = Path("model/relative.obj");
    std::unique_ptr<GRPFILE3DOBJ> reader;
    GRPOBJECT* object = nullptr;
    {
      sweep::FAILURES failures;
      reader.reset(new (std::nothrow) GRPFILE3DOBJ());
      if (reader)
        object = file ? reader->Load(path.c_str())
                      : reader->LoadFromMemory(path.c_str(), bytes.data(), bytes.size());
    }
    reader.reset();
    return Finish(object);
  }

  sweep::READER FBX()
  {
    return Reader("FBX", "loaders/skinned_strip.fbx", "model/strip.fbx",
                  [this](const BYTES& bytes, const std::string* file) { return LoadFBX(bytes, file); });
  }

  sweep::READER OBJ()
  {
    CopyData("loaders/relative.mtl", "model/relative.mtl");
    CopyData("loaders/tile.png", "model/tile.png");
    return Reader("OBJ", "loaders/relative.obj", "model/relative.obj",
                  [this](const BYTES& bytes, const std::string* file) { return LoadOBJ(bytes, file); });
  }
};
} // namespace

TEST_F(GRPFile3DSweepTest, FBXEveryFailedAllocationEndsInARefusalOrASoundLoad)
{
  const sweep::READER reader = FBX();
  sweep::SweepAllocations(reader, true, sweep::OUTCOME_SOUND);
  sweep::SweepAllocations(reader, false, sweep::OUTCOME_SOUND);
}

TEST_F(GRPFile3DSweepTest, FBXEveryCutLoadsWhatItHolds)
{
  sweep::SweepTruncations(FBX(), sweep::TRUNCATION_PREFIX);
}

TEST_F(GRPFile3DSweepTest, OBJEveryFailedAllocationEndsInARefusalOrASoundLoad)
{
  const sweep::READER reader = OBJ();
  sweep::SweepAllocations(reader, true, sweep::OUTCOME_SOUND);
  sweep::SweepAllocations(reader, false, sweep::OUTCOME_SOUND);
}

TEST_F(GRPFile3DSweepTest, OBJEveryCutLoadsWhatItHolds)
{
  sweep::SweepTruncations(OBJ(), sweep::TRUNCATION_PREFIX);
}
