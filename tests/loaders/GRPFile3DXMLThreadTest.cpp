// Two descriptions loaded at once on loader threads, as the game loads its two fighters: each keeps its
// own master volume, and what the loads share (fonts, materials, passes, shader lookups, sounds and
// their playlists) takes the loads side by side; a description's settings of the scene's main pass
// reach it under the lock the scene draws under (run under ThreadSanitizer as well).
#include "DescriptionTestSupport.h"

#include "../foundation/TraceCapture.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPCamera.h"
#include "GRPLoader.h"
#include "GRPLoaderTask.h"
#include "GRPPass.h"
#include "GRPScene.h"
#include "GRPViewport.h"
#include "SNDAnimationListener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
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

TEST_F(GRPFile3DXMLThreadTest, MainPassSettingsReachTheSceneUnderItsLock)
{
  Description("mainpass.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<character>
  <passes>
    <main name="main" type="default">
      <clear flags="stencil"/>
      <camera name="Far"/>
      <viewport name="Wide"/>
      <rect><left value="0.1"/><right value="0.9"/><top value="0.8"/><bottom value="0.2"/></rect>
    </main>
  </passes>
</character>
)");
  GRPSCENE scene;
  ASSERT_TRUE(scene.CreateViewport(GRPSCENESETUP_MAINPASS));
  GRPCAMERA* far = scene.CreateCamera();
  GRPVIEWPORT* wide = scene.MakeViewport();
  ASSERT_TRUE(far && wide);
  far->SetName(XT("Far"));
  wide->SetName(XT("Wide"));

  // The loading thread hands over through relaxed flags, which order nothing: only the scene's lock
  // may order its writes of the pass before the main thread's reads, which a frame makes under it.
  std::atomic<bool> loaded{false};
  std::atomic<bool> drawn{false};
  GRPOBJECT* object = nullptr;
  std::thread loading(
      [&]
      {
        object = LoadDescription("mainpass.xml", nullptr, &scene);
        loaded.store(true, std::memory_order_relaxed);
        while (!drawn.load(std::memory_order_relaxed))
          std::this_thread::yield();
      });
  while (!loaded.load(std::memory_order_relaxed))
    std::this_thread::yield();
  scene.Lock();
  GRPPASS* main = scene.GetMainPass();
  const uint32_t mask = main->GetClearMask();
  GRPCAMERA* camera = main->GetCamera();
  GRPVIEWPORT* viewport = main->GetViewport();
  const GRPRECTBASE<float> rect = main->GetRect();
  scene.Unlock();
  drawn.store(true, std::memory_order_relaxed);
  loading.join();

  std::unique_ptr<GRPOBJECT> owned(object);
  ASSERT_TRUE(owned) << tracecapture::TracedText();
  EXPECT_EQ(0x400u, mask);
  EXPECT_EQ(far, camera);
  EXPECT_EQ(wide, viewport);
  EXPECT_FLOAT_EQ(0.1f, rect.x1);
  EXPECT_FLOAT_EQ(0.2f, rect.y1);
  EXPECT_FLOAT_EQ(0.9f, rect.x2);
  EXPECT_FLOAT_EQ(0.8f, rect.y2);
}
