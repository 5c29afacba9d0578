// Failure sweeps of the ZEF reader: the fixture's scene with one of everything the format stores
// (saved by the writer), read with every failable allocation failing in turn and cut at every length,
// from a file and from memory (see tests/sweep/ReaderSweep.h). A load that passes over a failure must
// end sound, not yet equal: the scene objects it builds do not all report a name they could not copy.
// Every byte of a ZEF file counts, so a cut that loads must give the whole scene.
#include "ObjectDescription.h"
#include "ReaderSweep.h"
#include "ZEFSceneFixture.h"

#include "AIController.h"
#include "AILogic.h"

namespace
{
using sweep::BYTES;
using sweep::LOADED;

class GRPFile3DZEFSweepTest : public zeftest::ZEFSceneFixture
{
protected:
  // The object with its logic's size, then the material library and font manager emptied for the
  // next load, as a new process finds them.
  static LOADED Finish(GRPOBJECT* object)
  {
    LOADED loaded;
    if (object)
    {
      loaded = sweep::Describe(object);
      if (AI::LOGIC* logic = object->GetLogic())
        *loaded += std::to_string(logic->GetControllers()->GetSize()) + " controllers\n";
    }
    delete object;
    ResetMaterials();
    ResetFonts();
    return loaded;
  }

  sweep::READER Reader()
  {
    zeftest::SCENEPARTS parts = BuildObject();
    const BYTES bytes = Save(SceneWith(parts.object));
    scene.reset();
    ResetMaterials();
    ResetFonts();
    EXPECT_FALSE(bytes.empty());
    return {"ZEF", Native("sweep.zef").string(), bytes,
            [this](const BYTES& data, const std::string* file)
            {
              std::unique_ptr<GRPFILE3DZEF> reader;
              GRPOBJECT* object = nullptr;
              {
                sweep::FAILURES failures;
                reader.reset(new (std::nothrow) GRPFILE3DZEF());
                if (reader)
                  object = file ? reader->Load(Path("sweep.zef").c_str()) : reader->Load(data.data(), data.size());
              }
              reader.reset();
              return Finish(object);
            }};
  }
};

TEST_F(GRPFile3DZEFSweepTest, EveryFailedAllocationFromAFileEndsInARefusalOrASoundLoad)
{
  sweep::SweepAllocations(Reader(), true, sweep::OUTCOME_SOUND);
}

TEST_F(GRPFile3DZEFSweepTest, EveryFailedAllocationFromMemoryEndsInARefusalOrASoundLoad)
{
  sweep::SweepAllocations(Reader(), false, sweep::OUTCOME_SOUND);
}

// The cuts in quarters of the file, so that they run in parallel.
class GRPFile3DZEFCutSweepTest : public GRPFile3DZEFSweepTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(GRPFile3DZEFCutSweepTest, EveryCutIsRefusedOrGivesTheWholeScene)
{
  const sweep::READER reader = Reader();
  const size_t quarter = static_cast<size_t>(GetParam());
  const size_t size = reader.fixture.size();
  sweep::SweepTruncations(reader, sweep::TRUNCATION_WHOLE, size * quarter / 4, size * (quarter + 1) / 4);
}

INSTANTIATE_TEST_SUITE_P(Quarters, GRPFile3DZEFCutSweepTest, ::testing::Range(0, 4));
} // namespace
