// The screen's viewport list: the screen's size given to each viewport, at once and on every resize.
// glViewport is replaced by a counter, so no GL context is needed.
#include "GRPScreen.h"
#include "GRPViewport.h"
#include "XLinuxFactory.h"
#include "XPublisher.h"
#include "../graphics/render/WindowlessScreen.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
int viewportcalls = 0;
} // namespace

extern "C" void GLAPIENTRY glViewport(GLint, GLint, GLsizei, GLsizei)
{
  viewportcalls++;
}

namespace
{
class GRPScreenViewportTest : public ::testing::Test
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

TEST_F(GRPScreenViewportTest, AddedViewportsFollowTheScreenSize)
{
  GRPVIEWPORT perspective;
  GRPVIEWPORT flat;
  {
    WINDOWLESSSCREEN screen;
    screen.SetProperties(640, 480, 0, 9);
    EXPECT_FALSE(screen.AddViewport(nullptr));
    ASSERT_TRUE(screen.AddViewport(&perspective));
    float width = 0, height = 0;
    perspective.GetWindowSize(width, height);
    EXPECT_FLOAT_EQ(width, 640);
    EXPECT_FLOAT_EQ(height, 480);
    EXPECT_TRUE(perspective.IsDirty());

    perspective.SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
    flat.Set2D(1);
    ASSERT_TRUE(screen.AddViewport(&flat));
    EXPECT_EQ(screen.GetViewports()->GetSize(), 2u);

    // A resize gives both the new size and rebuilds the projections it can.
    ASSERT_TRUE(screen.SetSize(1600, 900));
    perspective.GetPixelSize(width, height);
    EXPECT_FLOAT_EQ(width, 1600);
    EXPECT_FLOAT_EQ(height, 900);
    EXPECT_FALSE(perspective.IsDirty());
    EXPECT_FLOAT_EQ(perspective.GetAspectRatio(), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(perspective.GetProjectionMatrix()->GetData()[11], -1);
    flat.GetWindowSize(width, height);
    EXPECT_FLOAT_EQ(width, 1600);
    EXPECT_GT(viewportcalls, 0);
  }
}

// A listed viewport by index, and its copy with its projection brought up to date; no viewport at the
// index gives null or false, and the target keeps what it held.
TEST_F(GRPScreenViewportTest, ViewportsByIndexAndTheirCopies)
{
  GRPVIEWPORT first;
  GRPVIEWPORT second;
  WINDOWLESSSCREEN screen;
  screen.SetProperties(800, 400, 0, 9);
  EXPECT_EQ(screen.GetViewport(0), nullptr);
  ASSERT_TRUE(screen.AddViewport(&first));
  ASSERT_TRUE(screen.AddViewport(&second));
  EXPECT_EQ(screen.GetViewport(0), &first);
  EXPECT_EQ(screen.GetViewport(1), &second);
  EXPECT_EQ(screen.GetViewport(2), nullptr);

  second.SetName(XT("Second"));
  second.SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
  second.SetFieldOfView(60.0f);
  ASSERT_TRUE(second.IsDirty());
  GRPVIEWPORT target;
  target.SetName(XT("Target"));
  EXPECT_FALSE(screen.CopyViewport(2, &target));
  EXPECT_FALSE(screen.CopyViewport(UINT32_MAX, &target));
  EXPECT_EQ(target.GetName()->Compare(XT("Target"), false), 0);
  EXPECT_FALSE(screen.CopyViewport(1, nullptr));

  ASSERT_TRUE(screen.CopyViewport(1, &target));
  EXPECT_FALSE(second.IsDirty());
  EXPECT_FALSE(target.IsDirty());
  EXPECT_EQ(target.GetName()->Compare(XT("Second"), false), 0);
  EXPECT_EQ(target.GetType(), GRPVIEWPORTTYPE_PERSPECTIVE);
  float width = 0, height = 0;
  target.GetWindowSize(width, height);
  EXPECT_FLOAT_EQ(width, 800);
  EXPECT_FLOAT_EQ(height, 400);
  // The perspective of 60 degrees across an aspect of 2, built by the source before the copy.
  const float* projection = target.GetProjectionMatrix()->GetData();
  const float* source = second.GetProjectionMatrix()->GetData();
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(projection[i], source[i]) << i;
  EXPECT_NEAR(projection[0], 1.0 / std::tan(30.0 * M_PI / 180.0), 1e-5);
}
