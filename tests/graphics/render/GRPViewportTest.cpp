// Viewport rectangles, projections and point conversions. glViewport is replaced here by a recorder,
// so no GL context is needed.
#include "GRPViewport.h"

#include "GRPProperties.h"
#include "GRPXEvent.h"
#include "XLinuxFactory.h"
#include "XObserver.h"
#include "XPublisher.h"

#include <GL/glew.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The fields stand in glViewport's own argument order, because the recorder fills them by
// position.
struct VIEWPORTCALL
{
  GLint x, y;
  GLsizei width, height;
};
// The free function below and the tests share this list; SetUp empties it, so the call counts in a
// test start from zero.
std::vector<VIEWPORTCALL> viewportcalls;
} // namespace

// The name, C linkage and signature must match the declaration in the GL headers, or the
// viewport's calls would not arrive here.
extern "C" void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
  viewportcalls.push_back({x, y, width, height});
}

namespace
{
class RECORDER : public XOBSERVER
{
public:
  void HandleEvent(XEVENT* event) override
  {
    // The cast is unchecked, so subscribe a recorder only to events that really are GRPXEVENT
    // objects, such as the window size event.
    GRPXEVENT* sized = static_cast<GRPXEVENT*>(event);
    sizes.push_back({sized->GetWidth(), sized->GetHeight()});
  }
  std::vector<std::pair<int32_t, int32_t>> sizes;
};

class GRPViewportTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    XFACTORY::SetInstance(&platform);
    viewportcalls.clear();
  }
  void TearDown() override
  {
    // The publisher is deleted while the factory is still installed. The global factory pointer is
    // cleared last, before the platform member it points to is destroyed.
    XPUBLISHER::DelInstance();
    XFACTORY::SetInstance(nullptr);
  }

  XLINUXFACTORY platform;
};

// Compares the sixteen values in memory order, which is column by column in glm. A tolerance of 0
// demands exact equality, and the null check leaves only this helper, not the calling test.
void ExpectMatrix(const GRPMATRIX* m, const glm::mat4& expected, float tolerance)
{
  ASSERT_NE(m, nullptr);
  const float* e = glm::value_ptr(expected);
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(m->GetData()[i], e[i], tolerance) << "value " << i;
}
} // namespace

TEST_F(GRPViewportTest, NewViewport)
{
  GRPVIEWPORT viewport;
  EXPECT_TRUE(viewport.IsDirty());
  EXPECT_EQ(viewport.GetType(), GRPVIEWPORTTYPE_ORTHOGRAPHIC);
  EXPECT_EQ(viewport.GetCameraIndex(), -1);
  EXPECT_FLOAT_EQ(viewport.GetAspectRatio(), 0);
  float nearplane = 0, farplane = 0;
  viewport.GetNearFar(nearplane, farplane);
  EXPECT_FLOAT_EQ(nearplane, 0.1f);
  EXPECT_FLOAT_EQ(farplane, 10000);
  // A new viewport is dirty, yet its matrix is already a readable identity before any
  // UpdateProjection.
  ExpectMatrix(viewport.GetProjectionMatrix(), glm::mat4(1.0f), 0);
}

TEST_F(GRPViewportTest, WindowSizeSetsPixelSizeAspectAndPostsTheEvent)
{
  GRPVIEWPORT viewport;
  RECORDER recorder;
  ASSERT_TRUE(recorder.SubscribeEvent(GRPVIEWPORTEVENT_WINDOWSIZE, &viewport));
  // Clears the initial dirty flag, so that the check after SetWindowSize proves the resize set it
  // again.
  viewport.UpdateProjection();
  EXPECT_FALSE(viewport.IsDirty());

  viewport.SetWindowSize(1280.7f, 720.2f);
  EXPECT_TRUE(viewport.IsDirty());
  float width = 0, height = 0;
  viewport.GetPixelSize(width, height);
  EXPECT_FLOAT_EQ(width, 1280.7f);
  viewport.GetWindowSize(width, height);
  EXPECT_FLOAT_EQ(height, 720.2f);
  EXPECT_FLOAT_EQ(viewport.GetAspectRatio(), 1280.7f / 720.2f);
  ASSERT_EQ(recorder.sizes.size(), 1u);
  // The event carries whole pixels with the fraction dropped, 1280.7 becoming 1280, while the
  // viewport itself keeps the float values.
  EXPECT_EQ(recorder.sizes[0].first, 1280);
  EXPECT_EQ(recorder.sizes[0].second, 720);

  // A zero height keeps the last aspect ratio rather than an infinite one.
  viewport.SetWindowSize(1280, 0);
  EXPECT_FLOAT_EQ(viewport.GetAspectRatio(), 1280.7f / 720.2f);
  // Ends the subscription while both objects are still alive; the recorder, declared later, is
  // destroyed before the viewport.
  recorder.UnSubscribeEvent(GRPVIEWPORTEVENT_WINDOWSIZE, &viewport);
}

TEST_F(GRPViewportTest, ApplyTruncatesAndCachesOneEntry)
{
  GRPVIEWPORT a;
  a.SetWindowSize(801, 601);
  a.SetPosition(0.25f, 0.5f);
  a.SetSize(0.5f, 0.333f);
  a.Apply();
  a.Apply();
  ASSERT_EQ(viewportcalls.size(), 1u);
  // The products are 200.25, 300.5, 400.5 and 200.133. Rounding to nearest would turn the two
  // halves into 301 and 401, so these values pin truncation.
  EXPECT_EQ(viewportcalls[0].x, 200);
  EXPECT_EQ(viewportcalls[0].y, 300);
  EXPECT_EQ(viewportcalls[0].width, 400);
  EXPECT_EQ(viewportcalls[0].height, 200);

  // Another viewport with equal values shares the cached call.
  GRPVIEWPORT b;
  b.SetWindowSize(801, 601);
  b.SetPosition(0.25f, 0.5f);
  b.SetSize(0.5f, 0.333f);
  b.Apply();
  EXPECT_EQ(viewportcalls.size(), 1u);

  b.SetPosition(0, 0);
  b.Apply();
  EXPECT_EQ(viewportcalls.size(), 2u);
  // The cache holds just the last applied rectangle, and b has replaced it, so a must call
  // glViewport again although its own values never changed.
  a.Apply();
  EXPECT_EQ(viewportcalls.size(), 3u);

  // A negative size is never applied.
  GRPVIEWPORT negative;
  negative.SetWindowSize(640, 480);
  // Each axis is made negative on its own, so a check of width alone or height alone would let one
  // of the two calls through.
  negative.SetSize(-1, 1);
  negative.Apply();
  negative.SetSize(1, -0.5f);
  negative.Apply();
  EXPECT_EQ(viewportcalls.size(), 3u);
}

TEST_F(GRPViewportTest, PerspectiveTakesTheFieldOfViewAcrossTheWidth)
{
  struct CASE
  {
    float fov, nearplane, farplane, width, height;
  };
  // Wide, portrait and square windows are all covered, because a field of view taken across the
  // height would agree with the expected matrix only for the square one.
  const CASE cases[] = {
      {54, 0.1f, 10000, 1600, 900},
      {90, 1, 100, 640, 480},
      {35, 0.5f, 500, 720, 1280},
      {120, 0.01f, 50, 1000, 1000},
  };
  for (const CASE& c : cases)
  {
    GRPVIEWPORT viewport;
    viewport.SetNearFar(c.nearplane, c.farplane);
    viewport.SetFieldOfView(c.fov);
    viewport.SetWindowSize(c.width, c.height);
    viewport.SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
    EXPECT_TRUE(viewport.UpdateProjection());
    EXPECT_FALSE(viewport.IsDirty());

    // The half-width at the near plane, in double precision.
    const double halfwidth = std::tan(c.fov * M_PI / 360.0) * c.nearplane;
    // For the 90 degree case with near plane 1, the half-width is tan(45°) = 1 and the half-height
    // is 480 / 640 = 0.75.
    const double halfheight = halfwidth * c.height / c.width;
    const glm::mat4 expected =
        glm::frustum(-halfwidth, halfwidth, -halfheight, halfheight, static_cast<double>(c.nearplane),
                     static_cast<double>(c.farplane));
    ExpectMatrix(viewport.GetProjectionMatrix(), expected, 2e-4f);
    EXPECT_EQ(viewport.GetType(), GRPVIEWPORTTYPE_PERSPECTIVE);
  }
}

TEST_F(GRPViewportTest, DocumentedPerspectiveBounds)
{
  GRPVIEWPORT viewport;
  viewport.SetWindowSize(1600, 900);
  viewport.SetPerspective();
  // m0 = 2·near / 2c = near / c and m5 = near / top.
  const float* m = viewport.GetProjectionMatrix()->GetData();
  // These bounds follow from the default near plane of 0.1 and a 54 degree field of view: 0.1 ·
  // tan(27°) = 0.050953, and times 900 / 1600 that gives 0.028661.
  EXPECT_NEAR(0.1f / m[0], 0.050953f, 1e-6f);
  EXPECT_NEAR(0.1f / m[5], 0.028661f, 1e-6f);
}

TEST_F(GRPViewportTest, OrthographicAnd2D)
{
  GRPVIEWPORT viewport;
  viewport.SetWindowSize(800, 400);
  // The size is half the visible width: 5 gives -5 to 5 across, and the 800 by 400 window scales
  // that to -2.5 to 2.5 upwards.
  viewport.SetOrthographicSize(5);
  viewport.SetNearFar(-1, 100);
  viewport.UpdateProjection();
  ExpectMatrix(viewport.GetProjectionMatrix(), glm::ortho(-5.f, 5.f, -2.5f, 2.5f, -1.f, 100.f), 1e-6f);

  // Set2D builds its matrix at once, without UpdateProjection. The window is scaled by 0.5 to 400
  // by 200 units with the origin in a corner, and the near and far planes set earlier still apply.
  viewport.Set2D(0.5f);
  EXPECT_EQ(viewport.GetType(), GRPVIEWPORTTYPE_2D);
  ExpectMatrix(viewport.GetProjectionMatrix(), glm::ortho(0.f, 400.f, 0.f, 200.f, -1.f, 100.f), 1e-6f);

  // Type 3 is not rebuilt by UpdateProjection: a new window size leaves the 2D matrix as it was.
  viewport.SetWindowSize(100, 100);
  viewport.UpdateProjection();
  ExpectMatrix(viewport.GetProjectionMatrix(), glm::ortho(0.f, 400.f, 0.f, 200.f, -1.f, 100.f), 1e-6f);
  // The dirty flag is cleared even though the 2D matrix was left alone.
  EXPECT_FALSE(viewport.IsDirty());

  // An unknown type has no matrix, so the getter returns null instead of the last one built.
  viewport.SetType(7);
  EXPECT_EQ(viewport.GetProjectionMatrix(), nullptr);
}

TEST_F(GRPViewportTest, ProjectionWithoutAWindowSizeStaysFinite)
{
  GRPVIEWPORT viewport;
  viewport.SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
  // The aspect ratio is still 0 here, so dividing by it unguarded would put infinities or NaNs in
  // the matrix.
  viewport.UpdateProjection();
  for (int i = 0; i < 16; i++)
    EXPECT_TRUE(std::isfinite(viewport.GetProjectionMatrix()->GetData()[i]));
}

TEST_F(GRPViewportTest, PointConversions)
{
  GRPVIEWPORT viewport;
  viewport.SetWindowSize(800, 400); // aspect 2

  // x becomes 2 · 0.75 - 1 = 0.5. y becomes 2 · 0.25 - 1 = -0.5 and is then divided by the aspect
  // ratio 2, giving -0.25; z passes through. The flipped form negates y.
  GRPPOINT p = viewport.NormalisedToDevice(0.75f, 0.25f, 3);
  EXPECT_FLOAT_EQ(p.x, 0.5f);
  EXPECT_FLOAT_EQ(p.y, -0.25f);
  EXPECT_FLOAT_EQ(p.z, 3);
  p = viewport.NormalisedToDevice(GRPPOINT(0.75f, 0.25f, 3));
  EXPECT_FLOAT_EQ(p.y, -0.25f);
  p = viewport.NormalisedToDeviceFlipped(0.75f, 0.25f, 3);
  EXPECT_FLOAT_EQ(p.y, 0.25f);
  p = viewport.NormalisedToDeviceFlipped(GRPPOINT(0.75f, 0.25f, 3));
  EXPECT_FLOAT_EQ(p.z, 3);

  // The device conversions undo the normalised ones.
  p = viewport.DeviceToNormalised(0.5f, -0.25f);
  EXPECT_FLOAT_EQ(p.x, 0.75f);
  EXPECT_FLOAT_EQ(p.y, 0.25f);
  EXPECT_FLOAT_EQ(p.z, 0);
  p = viewport.DeviceToNormalisedFlipped(0.5f, 0.25f);
  EXPECT_FLOAT_EQ(p.y, 0.25f);

  viewport.SetPosition(0.5f, 0.5f);
  viewport.SetSize(0.5f, 0.5f);
  // The viewport now starts at pixel (400, 200) and measures 400 by 200. Pixel 700 lies 0.75 of
  // the way across, giving 0.5, and pixel 300 lies halfway up, giving 0.
  p = viewport.PixelToDevice(700, 300);
  EXPECT_FLOAT_EQ(p.x, 0.5f);
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  EXPECT_FLOAT_EQ(p.z, 0);
  p = viewport.PixelToDevice(GRPPOINT(400, 200, 9));
  EXPECT_FLOAT_EQ(p.x, -1);
  EXPECT_FLOAT_EQ(p.y, -0.5f);
}

TEST_F(GRPViewportTest, CopyFromAndSetFromScreen)
{
  GRPVIEWPORT source;
  source.SetName(XT("OmniView"));
  source.SetWindowSize(300, 150);
  source.SetPosition(0.1f, 0.2f);
  source.SetSize(0.3f, 0.4f);
  source.SetFieldOfView(70);
  source.SetCameraIndex(3);
  source.SetPerspective();

  GRPVIEWPORT copy;
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.GetName()->Compare(XT("OmniView")), 0);
  EXPECT_EQ(copy.GetType(), GRPVIEWPORTTYPE_PERSPECTIVE);
  EXPECT_EQ(copy.GetCameraIndex(), 3);
  EXPECT_FLOAT_EQ(copy.GetAspectRatio(), 2);
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(copy.GetProjectionMatrix()->GetData()[i], source.GetProjectionMatrix()->GetData()[i]);
  // Converting the same pixel through both viewports compares position, size and window size
  // together.
  const GRPPOINT p = copy.PixelToDevice(30, 30);
  const GRPPOINT q = source.PixelToDevice(30, 30);
  EXPECT_FLOAT_EQ(p.x, q.x);
  EXPECT_FLOAT_EQ(p.y, q.y);

  GRPPROPERTIES screen;
  screen.SetWidth(1024);
  screen.SetHeight(768);
  copy.SetFromScreen(&screen);
  float width = 0, height = 0;
  copy.GetWindowSize(width, height);
  EXPECT_FLOAT_EQ(width, 1024);
  EXPECT_FLOAT_EQ(height, 768);
  // Pixels 0 and 1024 reach -1 and 1 only if the rectangle covers the whole window, so
  // SetFromScreen must also have replaced the copied position 0.1 and size 0.3.
  EXPECT_FLOAT_EQ(copy.PixelToDevice(0, 0).x, -1);
  EXPECT_FLOAT_EQ(copy.PixelToDevice(1024, 0).x, 1);
}
