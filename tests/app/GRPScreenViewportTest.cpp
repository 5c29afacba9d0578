// The screen's viewport list: the screen's size given to each viewport, at once and on every resize.
// glViewport is replaced by a counter, so no GL context is needed.
#include "GRPScreen.h"
#include "GRPViewport.h"
#include "XLinuxFactory.h"
#include "XPublisher.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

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
class TESTSCREEN : public GRPSCREEN
{
public:
  bool Create(int32_t) override { return true; }
  bool Update() override { return true; }
  bool Delete() override { return true; }
};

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
    TESTSCREEN screen;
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
