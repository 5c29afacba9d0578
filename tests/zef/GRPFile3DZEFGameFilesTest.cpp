// The game's own fighters and arena, loaded from their descriptions and scene files as the game loads
// them, saved to ZEF and read back in a fresh library state: everything the format stores comes back
// as the sources built it (floats bit for bit), what it does not store is gone, saving again gives the
// same bytes, and the fighter's file cut at any section boundary fails cleanly.
#include "ZEFFighterFixture.h"
#include "ZEFObjectOutline.h"
#include "ZEFSectionWalker.h"

#include "GRPAnimationStackMilestone.h"
#include "SNDAnimationListener.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using zeftest::OUTLINE;

// What the format does not store, counted on an object and the material library.
struct LOSSES
{
  size_t sounds = 0;
  size_t namedmilestones = 0;
  // Materials whose shading model is not a new material's.
  size_t shadingmodels = 0;
};

LOSSES Losses(GRPOBJECT* object)
{
  LOSSES losses;
  XMAP<uint32_t, GRPANIMATIONSTACK*>* stacks = object->GetAnimationControl()->GetStacks();
  for (uint32_t index = 0; index < stacks->GetSize(); index++)
  {
    XVECTOR<GRPANIMATIONSTACKMILESTONE*>* milestones = stacks->GetElement(index)->GetMilestones();
    for (uint32_t entry = 0; entry < milestones->GetSize(); entry++)
    {
      GRPANIMATIONSTACKMILESTONE* milestone = milestones->Get(entry);
      if (dynamic_cast<SNDANIMATIONLISTENER*>(milestone))
        losses.sounds++;
      else if (!milestone->GetName()->IsEmpty())
        losses.namedmilestones++;
    }
  }
  const GRPMATERIAL fresh;
  XMAP<XFSTRING*, GRPMATERIAL*> materials = GRPMATERIALLIBRARY::GetInstance()->GetMaterials();
  for (uint32_t index = 0; index < materials.GetSize(); index++)
    losses.shadingmodels += materials.GetElement(index)->GetShadingModel().Compare(fresh.GetShadingModel()) != 0;
  return losses;
}

// Every node's matrices brought up to date from its transform and every camera's view built, as the
// scene does each frame: the outline then compares matrices made from the values each reader gave.
void Settle(GRPOBJECT* object)
{
  XVECTOR<GRPNODE*>* nodes = object->GetNodes();
  for (uint32_t index = 0; index < nodes->GetSize(); index++)
    nodes->Get(index)->Update();
  for (uint32_t index = 0; index < nodes->GetSize(); index++)
    nodes->Get(index)->UpdateWorldMatrix();
  for (uint32_t index = 0; index < object->GetCameras()->GetSize(); index++)
    object->GetCameras()->Get(index)->BuildLookAtMatrix();
}

// The first lines where the outlines differ, at most a few, for the failure message.
std::string Differences(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
  std::string text;
  int shown = 0;
  for (size_t line = 0; line < std::max(expected.size(), actual.size()) && shown < 8; line++)
  {
    const std::string want = line < expected.size() ? expected[line] : "(none)";
    const std::string got = line < actual.size() ? actual[line] : "(none)";
    if (want == got)
      continue;
    text += "line " + std::to_string(line) + "\n  source: " + want.substr(0, 400) + "\n  zef:    " + got.substr(0, 400) + "\n";
    shown++;
  }
  return text;
}

class GRPFile3DZEFGameFilesTest : public zeftest::ZEFFighterFixture
{
};

TEST_F(GRPFile3DZEFGameFilesTest, FightersAndArenaComeBackAsTheirSourcesBuiltThem)
{
  for (const char* file : zeftest::GAMEFILES)
  {
    SCOPED_TRACE(file);
    std::unique_ptr<GRPOBJECT> source(LoadGame(file));
    ASSERT_NE(source, nullptr) << filetest::TraceLines();
    // Saved as loaded; compared as the scene would use it.
    const std::vector<uint8_t> first = SaveZEF(source.get(), "game.zef");
    ASSERT_FALSE(first.empty()) << filetest::TraceLines();
    zeftest::ZEFWALKER walker(first);
    EXPECT_TRUE(walker.Walk());
    Settle(source.get());
    const std::vector<std::string> expected = OUTLINE::Of(source.get());
    const LOSSES lost = Losses(source.get());
    source.reset();
    ResetLibraries();

    std::unique_ptr<GRPOBJECT> loaded(LoadZEF("game.zef"));
    ASSERT_NE(loaded, nullptr) << filetest::TraceLines();
    const std::vector<uint8_t> second = SaveZEF(loaded.get(), "again.zef");
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    Settle(loaded.get());
    const std::vector<std::string> actual = OUTLINE::Of(loaded.get());
    EXPECT_TRUE(expected == actual) << Differences(expected, actual);

    // Not stored: the sound milestones a description puts on its stacks, the names of the others and
    // the materials' shading models. The reader finishes by playing the animation, whatever state the
    // source left it in.
    const LOSSES kept = Losses(loaded.get());
    EXPECT_EQ(0u, kept.sounds);
    EXPECT_EQ(0u, kept.namedmilestones);
    EXPECT_EQ(0u, kept.shadingmodels);
    EXPECT_GT(lost.shadingmodels, 0u);
    if (std::string(file).ends_with(".xml"))
    {
      EXPECT_GT(lost.sounds, 0u);
      EXPECT_GT(lost.namedmilestones, 0u);
    }
    EXPECT_FALSE(loaded->GetAnimationControl()->IsStopped());
    loaded.reset();
    ResetLibraries();
  }
}

TEST_F(GRPFile3DZEFGameFilesTest, TheFighterCutAtAnySectionBoundaryFailsCleanly)
{
  std::unique_ptr<GRPOBJECT> source(LoadGame("brute.xml"));
  ASSERT_NE(source, nullptr) << filetest::TraceLines();
  const std::vector<uint8_t> bytes = SaveZEF(source.get(), "brute.zef");
  source.reset();
  zeftest::ZEFWALKER walker(bytes);
  ASSERT_TRUE(walker.Walk());
  // Where each section starts and ends, the link records' start, and the header's end.
  std::set<size_t> cuts = {0, 11, walker.GetPropertyOffset()};
  for (const zeftest::WALKEDSECTION& section : walker.GetSections())
  {
    cuts.insert(section.offset);
    cuts.insert(section.offset + section.size);
  }
  cuts.erase(bytes.size());
  ASSERT_GT(cuts.size(), 1000u);
  for (size_t cut : cuts)
  {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(bytes.size()));
    filetest::TraceLines().clear();
    GRPFILE3DZEF reader;
    ASSERT_EQ(nullptr, reader.Load(bytes.data(), cut));
    EXPECT_NE(std::string::npos, filetest::TraceLines().find("ZEF")) << filetest::TraceLines();
  }
  // The whole file still loads after all of that.
  GRPFILE3DZEF reader;
  std::unique_ptr<GRPOBJECT> whole(reader.Load(bytes.data(), bytes.size()));
  EXPECT_NE(nullptr, whole);
}
} // namespace
