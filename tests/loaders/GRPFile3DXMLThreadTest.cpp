// Two descriptions loaded at once on loader threads, as the game loads its two fighters: each keeps its
// own master volume, and what the loads share (fonts, materials, passes, shader lookups, sounds and
// their playlists) takes the loads side by side (run under ThreadSanitizer as well).
#include "DescriptionTestSupport.h"

#include "../foundation/TraceCapture.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPLoader.h"
#include "GRPLoaderTask.h"
#include "SNDAnimationListener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace loadertest;

namespace
{
class GRPFile3DXMLThreadTest : public DescriptionFixture
{
protected:
  // The loads trace from their own threads: the capture that takes a lock.
  void SetUp() override
  {
    DescriptionFixture::SetUp();
    tracecapture::StartCapture();
  }
};
} // namespace

TEST_F(GRPFile3DXMLThreadTest, DescriptionsLoadingAtOnceKeepTheirOwnMasterVolume)
{
  std::ifstream in(Graphics() / "character.xml");
  const std::string character((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> volumes = {"80%", "40%", "10%", "100%"};
  GRPLOADER loader;
  std::vector<GRPLOADERTASK*> tasks;
  for (size_t index = 0; index < volumes.size(); index++)
  {
    const std::string name = "fighter" + std::to_string(index) + ".xml";
    Description(name, std::regex_replace(character, std::regex("mastervolume=\"80%\""),
                                         "mastervolume=\"" + volumes[index] + "\""));
    GRPLOADERTASK* task = loader.CreateTask(Path("graphics/" + name).c_str());
    ASSERT_TRUE(task && loader.AddTask(task));
    tasks.push_back(task);
  }
  loader.Start();
  ASSERT_TRUE(loader.WaitAll());

  for (size_t index = 0; index < tasks.size(); index++)
  {
    GRPOBJECT* object = tasks[index]->GetObject();
    ASSERT_NE(nullptr, object) << index;
    GRPANIMATIONSTACK* wave = object->GetAnimationControl()->GetStack(8);
    ASSERT_NE(nullptr, wave);
    const float master = std::stof(volumes[index]) / 100.0f;
    std::vector<float> found;
    for (uint32_t milestone = 0; milestone < wave->GetMilestones()->GetSize(); milestone++)
      if (auto* listener = dynamic_cast<SNDANIMATIONLISTENER*>(wave->GetMilestones()->Get(milestone)))
        found.push_back(listener->GetVolume());
    // The sample's sound (0.5 of a sample at 0.5) and the playlist's (whole), each by its own master.
    ASSERT_EQ(2u, found.size()) << index;
    EXPECT_FLOAT_EQ(0.25f * master, found[0]) << index;
    EXPECT_FLOAT_EQ(master, found[1]) << index;
    EXPECT_EQ(1u, object->GetPasses()->GetSize());
    EXPECT_EQ(1u, object->GetTexts()->GetSize());
    delete object;
  }
  EXPECT_EQ(volumes.size(), GRPPASSMANAGER::GetInstance()->GetPasses()->GetSize());
}
