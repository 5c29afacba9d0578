// What a scene and a screen keep of objects with a life of their own, each deleted before its holder:
// the lights and cameras a scene lists but does not own, and the viewports a scene lists on its screen.
#include "GRPCamera.h"
#include "GRPLight.h"
#include "GRPObject.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPViewport.h"
#include "XLinuxFactory.h"
#include "XPublisher.h"
#include "WindowlessScreen.h"

#include <gtest/gtest.h>

namespace
{
class RenderLifetimesTest : public ::testing::Test
{
protected:
  void SetUp() override { XFACTORY::SetInstance(&platform); }
  void TearDown() override
  {
    XPUBLISHER::DelInstance();
    XFACTORY::SetInstance(nullptr);
  }

  XLINUXFACTORY platform;
};
} // namespace

// A light (a spot light is also listed as a camera) and a camera of an object, each listed by the scene
// and deleted by its owner first, leave the scene's lists; the scene selects among what stays.
TEST_F(RenderLifetimesTest, LightsAndCamerasOfOthersDeletedFirstLeaveTheScene)
{
  for (const int32_t type : {GRPLIGHT_TYPE_POINT, GRPLIGHT_TYPE_SPOT})
  {
    SCOPED_TRACE(type);
    GRPSCENE scene;
    GRPLIGHT* light = new GRPLIGHT();
    light->SetType(type);
    ASSERT_TRUE(scene.AddLight(light));
    GRPOBJECT* object = new GRPOBJECT();
    GRPCAMERA* camera = object->CreateCamera();
    ASSERT_NE(nullptr, camera);
    ASSERT_TRUE(scene.Add(object));
    ASSERT_NE(-1, scene.GetCameras()->Find(camera));

    delete light;
    EXPECT_EQ(-1, scene.GetLights()->Find(light));
    EXPECT_EQ(-1, scene.GetCameras()->Find(light));
    scene.GetObjects()->Delete(object);
    delete camera;
    EXPECT_EQ(-1, scene.GetCameras()->Find(camera));
    EXPECT_EQ(nullptr, scene.SelectCamera(0));
    delete object;
    scene.End();
  }
}

// The viewports a scene lists on its screen go with the scene's end: they leave the screen's list, and
// the screen's next resize reaches none of them.
TEST_F(RenderLifetimesTest, AScenesViewportsLeaveItsScreenWhenTheSceneEnds)
{
  for (const bool deleted : {false, true})
  {
    SCOPED_TRACE(deleted);
    WINDOWLESSSCREEN screen;
    screen.SetSize(640, 480);
    GRPSCENE* scene = new GRPSCENE(&screen);
    ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_VIEWPORT));
    ASSERT_EQ(1u, screen.GetViewports()->GetSize());
    if (deleted)
    {
      delete scene;
      scene = nullptr;
    }
    else
    {
      scene->End();
    }
    EXPECT_EQ(0u, screen.GetViewports()->GetSize());
    screen.SetSize(320, 240);
    delete scene;
  }
}
