// Cameras without GL: view matrices, frustum and picking rays against glm, the field of view from the
// focal length, targets that go away, and the animated and copied values.
#include "GRPCamera.h"

#include "../../foundation/TraceCapture.h"
#include "GRPAABB.h"
#include "GRPObserver.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <memory>
#include <string>

namespace
{
glm::vec3 Glm(const GRPVECTOR& v)
{
  return glm::vec3(v.x, v.y, v.z);
}

// Compares element by element in glm's column-major order. A failure inside a helper reports the
// helper's own line, so the text passed in is what tells the reader which case broke.
void ExpectMatrixNear(const GRPMATRIX& actual, const glm::mat4& expected, float tolerance,
                      const std::string& what)
{
  const float* values = actual.GetData();
  const float* reference = glm::value_ptr(expected);
  for (int index = 0; index < 16; index++)
    EXPECT_NEAR(values[index], reference[index], tolerance) << what << ", value " << index;
}

// The bound is inclusive, so a tolerance of 0 asks for exactly equal components.
void ExpectVectorNear(const GRPVECTOR& actual, const glm::vec3& expected, float tolerance,
                      const std::string& what)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A camera at the eye looking at a target node there, with the viewport's pixel size.
struct TARGETEDCAMERA
{
  TARGETEDCAMERA(const glm::vec3& eye, const glm::vec3& look, float width, float height)
  {
    camera.SetPosition(eye.x, eye.y, eye.z);
    target.SetPosition(look.x, look.y, look.z);
    camera.SetTarget(&target);
    camera.GetViewport()->SetWindowSize(width, height);
  }
  // The camera is declared before its target, so the target is destroyed first while the camera
  // still refers to it. Every use of this struct therefore also relies on the camera letting go of
  // a destroyed target. The camera holds the address of the member beside it, so a setup must not
  // be copied.
  GRPCAMERA camera;
  GRPNODE target;
};

struct VIEWCASE
{
  const char* name;
  glm::vec3 eye;
  glm::vec3 look;
};

// No case looks straight up or down. The tests pass (0, 1, 0) as the up direction to glm's
// look-at, which has no answer when that is parallel to the line of sight.
const VIEWCASE VIEWCASES[] = {
    {"down -Z from the origin", {0, 0, 0}, {0, 0, -1}},
    {"along +X", {-3, 0.5f, 2}, {7, 0.5f, 2}},
    {"from above at an angle", {4, 9, 6}, {0, 0, 0}},
    {"back towards the origin", {1, -2, -12}, {-0.5f, 1, 3}},
    {"far away", {250, 40, -300}, {10, 5, 20}},
};
} // namespace

TEST(GRPCameraTest, ANewCameraHasItsDefaults)
{
  GRPCAMERA camera;
  EXPECT_EQ(camera.GetName()->Compare(XT("Default Camera Name"), false), 0);
  EXPECT_EQ(camera.GetClassTag(), GRPNAMEDCLASSTAG_CAMERA);
  EXPECT_EQ(camera.GetSubjectType(), GRPSUBJECTTYPE_CAMERA);
  EXPECT_EQ(camera.GetMode(), GRPCAMERA_MODE_FREE);
  // The starting angle is a value of its own, not one worked out from the starting focal length:
  // 35 gives about 54.46 once UpdateFieldOfView has run.
  EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 54.0f);
  EXPECT_FLOAT_EQ(camera.GetNear(), 1.0f);
  EXPECT_FLOAT_EQ(camera.GetFar(), 10000000.0f);
  EXPECT_FLOAT_EQ(camera.GetFocalLength(), 35.0f);
  EXPECT_FLOAT_EQ(camera.GetAspectWidth(), 1080.0f);
  EXPECT_FLOAT_EQ(camera.GetAspectHeight(), 960.0f);
  EXPECT_FLOAT_EQ(camera.GetSpareFloat(), 43.456f);
  EXPECT_FALSE(camera.IsFocalLengthGiven());
  EXPECT_EQ(camera.GetTarget(), nullptr);
  EXPECT_EQ(camera.GetRenderTarget(), nullptr);
  // The view is exactly the identity before any build, hence the tolerance of 0.
  ExpectMatrixNear(camera.GetViewMatrix(), glm::mat4(1.0f), 0.0f, "view");
  ExpectVectorNear(*camera.GetInterestPosition(), {0, 0, -1}, 0.0f, "interest");
  ExpectVectorNear(camera.GetUpVector(), {0, 1, 0}, 0.0f, "up vector");
  EXPECT_TRUE(camera.IsPreRotationEnabled());
  EXPECT_TRUE(camera.IsDirty());
}

TEST(GRPCameraTest, AFreeCameraAtTheOriginKeepsTheIdentity)
{
  GRPCAMERA camera;
  // Even at the origin, where the matrix stays the identity, the build has effects: it fills in
  // the eye, target point and world up, clears the dirty flag and marks the world as changed.
  camera.BuildLookAtMatrix();
  ExpectVectorNear(camera.GetEye(), {0, 0, 0}, 1e-6f, "eye");
  ExpectVectorNear(camera.GetTargetPoint(), {0, 0, -1}, 1e-6f, "target point");
  ExpectVectorNear(camera.GetWorldUp(), {0, 1, 0}, 1e-6f, "world up");
  ExpectMatrixNear(camera.GetViewMatrix(), glm::mat4(1.0f), 1e-6f, "view");
  EXPECT_FALSE(camera.IsDirty());
  EXPECT_TRUE(camera.IsWorldChanged());
}

TEST(GRPCameraTest, TargetedViewMatricesAgreeWithLookAt)
{
  for (const VIEWCASE& c : VIEWCASES)
  {
    TARGETEDCAMERA setup(c.eye, c.look, 640, 480);
    setup.camera.BuildLookAtMatrix();
    ExpectMatrixNear(setup.camera.GetViewMatrix(), glm::lookAt(c.eye, c.look, glm::vec3(0, 1, 0)), 1e-4f,
                     c.name);
    // SetTarget is what switches the mode; nothing in the setup asks for it directly.
    EXPECT_EQ(setup.camera.GetMode(), GRPCAMERA_MODE_TARGETED) << c.name;
  }
}

TEST(GRPCameraTest, AnUpNodeGivesTheUpDirection)
{
  TARGETEDCAMERA setup({0, 0, 5}, {0, 0, 0}, 100, 100);
  GRPNODE up;
  // Look-at uses only the part of the up direction that is square to the line of sight. Looking
  // down -Z with up on +X rolls the picture a quarter turn, so an ignored up node would show
  // clearly in the matrix.
  up.SetPosition(1, 0, 0);
  setup.camera.SetUpNode(&up);
  setup.camera.BuildLookAtMatrix();
  ExpectMatrixNear(setup.camera.GetViewMatrix(),
                   glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(1, 0, 0)), 1e-5f, "up node on +X");
}

TEST(GRPCameraTest, AFreeCameraLooksAlongItsTurnedAxis)
{
  const float angles[] = {0.0f, 30.0f, 90.0f, -135.0f};
  for (float angle : angles)
  {
    GRPCAMERA camera;
    camera.SetPosition(2, 1, -4);
    // The angle is in degrees and turns about the Y axis.
    camera.SetRotation(0, angle, 0);
    camera.BuildLookAtMatrix();
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(angle), glm::vec3(0, 1, 0));
    const glm::vec3 eye(2, 1, -4);
    // A w of 0 makes this a direction, so only the rotation acts on it. An angle of 90 turns -Z to
    // -X, and 0 leaves it at -Z.
    const glm::vec3 forward = glm::vec3(turn * glm::vec4(0, 0, -1, 0));
    ExpectMatrixNear(camera.GetViewMatrix(), glm::lookAt(eye, eye + forward, glm::vec3(0, 1, 0)), 1e-5f,
                     "yaw " + std::to_string(angle));
  }
}

TEST(GRPCameraTest, FieldOfViewFollowsTheFocalLength)
{
  // Values of the lens formula, computed in double precision by a separate script.
  const struct
  {
    float focal;
    double fov;
  } cases[] = {{10, 125.3319380054918},   {18, 90.21227699084238}, {24, 73.67988261725955},
               {35, 54.463342537656665},  {50, 39.6775446516281},  {85, 23.88370878384727},
               {135, 15.126535270262838}, {300, 7.090461470077438}};
  for (const auto& c : cases)
  {
    GRPCAMERA camera;
    camera.SetFocalLength(c.focal);
    // The angle is read only after this call, which derives it from the focal length. Longer
    // lenses see less: a focal length of 10 gives about 125.3 degrees and 300 gives about 7.1.
    camera.UpdateFieldOfView();
    EXPECT_NEAR(camera.GetFieldOfView(), c.fov, 1e-4) << "focal length " << c.focal;
  }
}

TEST(GRPCameraTest, FrustumSizesFollowThePerspective)
{
  GRPFRUSTUM frustum;
  // The sizes are measured from the axis to the edge, so they are half of the full opening. With a
  // vertical angle of 90, tan(45) = 1: at near distance 1 the height is 1 and the width, at aspect
  // 2, is 2. At far distance 10 they are 10 and 20.
  frustum.SetPerspective(90, 2, 1, 10);
  EXPECT_NEAR(frustum.GetNearHeight(), 1.0f, 1e-6f);
  EXPECT_NEAR(frustum.GetNearWidth(), 2.0f, 1e-6f);
  EXPECT_NEAR(frustum.GetFarHeight(), 10.0f, 1e-5f);
  EXPECT_NEAR(frustum.GetFarWidth(), 20.0f, 1e-5f);
}

// The corners project onto the corners of the clip cube of glm's perspective with the same vertical
// field of view, and every plane faces into the volume.
TEST(GRPCameraTest, FrustumCornersAndPlanesAgreeWithPerspective)
{
  for (const VIEWCASE& c : VIEWCASES)
  {
    TARGETEDCAMERA setup(c.eye, c.look, 800, 600);
    setup.camera.SetFieldOfView(60);
    setup.camera.SetNear(0.5f);
    setup.camera.SetFar(100);
    // The angle, near and far are set before the build, and the frustum is read after it, so its
    // corners and planes belong to this view.
    setup.camera.BuildLookAtMatrix();
    const GRPFRUSTUM* frustum = setup.camera.GetFrustum();
    // Aspect, near and far repeat the values given to the camera. The aspect must match the 800 by
    // 600 window size, from which the camera gets its own.
    const glm::mat4 clip = glm::perspective(glm::radians(60.0f), 800.0f / 600.0f, 0.5f, 100.0f) *
                           glm::lookAt(c.eye, c.look, glm::vec3(0, 1, 0));
    // Corner order: near then far; top-left, top-right, bottom-left, bottom-right.
    const glm::vec3 expected[8] = {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1},
                                   {-1, 1, 1},  {1, 1, 1},  {-1, -1, 1},  {1, -1, 1}};
    for (int corner = 0; corner < GRPFRUSTUM_CORNERS; corner++)
    {
      // Projecting a corner and dividing by w must land on a corner of the cube from -1 to 1. The
      // tolerance is wide because floats near 300 are spaced about 3e-5 apart, and that rounding
      // grows when near corners are divided by a w of only 0.5.
      const glm::vec4 projected = clip * glm::vec4(Glm(frustum->GetCorner(corner)), 1.0f);
      const glm::vec3 ndc = glm::vec3(projected) / projected.w;
      ExpectVectorNear(GRPVECTOR(ndc.x, ndc.y, ndc.z), expected[corner], 2e-3f,
                       std::string(c.name) + ", corner " + std::to_string(corner));
    }

    // Points well inside and well outside, sorted by glm's clip coordinates.
    const glm::mat4 toworld = glm::inverse(clip);
    // The samples keep clear of the faces at -1 and 1, so rounding on the way to world space can't
    // move one across a plane. With near 0.5 and far 100, a depth of -1.5 lies about 0.4 in front
    // of the eye, short of the near plane, while 1.2 comes out about 5.3 behind the eye. Both must
    // be outside.
    const glm::vec3 samples[] = {{0, 0, 0},     {0.5f, -0.5f, 0.3f}, {-0.8f, 0.8f, 0.9f}, {0, 0, -0.9f},
                                 {1.5f, 0, 0},  {0, -1.5f, 0.5f},    {0, 0, -1.5f},       {0.2f, 0.1f, 1.2f},
                                 {-3, 2.5f, 0}, {0.9f, 0.9f, 0.95f}};
    for (const glm::vec3& sample : samples)
    {
      const bool inside = std::fabs(sample.x) < 1 && std::fabs(sample.y) < 1 && std::fabs(sample.z) < 1;
      // The inverse of the combined matrix takes a clip point back to the world. The result has to
      // be divided by its w before it is a position.
      const glm::vec4 world = toworld * glm::vec4(sample, 1.0f);
      const glm::vec3 point = glm::vec3(world) / world.w;
      EXPECT_EQ(frustum->TestPoint(GRPVECTOR(point.x, point.y, point.z)),
                inside ? GRPFRUSTUM_INSIDE : GRPFRUSTUM_OUTSIDE)
          << c.name << ", clip point " << sample.x << ", " << sample.y << ", " << sample.z;
      // The form that takes three floats must give the same answer as the one that takes a vector.
      EXPECT_EQ(frustum->TestPointCoordinates(point.x, point.y, point.z),
                frustum->TestPoint(GRPVECTOR(point.x, point.y, point.z)));
    }
  }
}

TEST(GRPCameraTest, PointsInFrontAndBehindTheEye)
{
  GRPFRUSTUM frustum;
  // An angle of 90 with aspect 1 makes the sides the planes where |x| or |y| equals the depth, so
  // the expected answers can be worked out by hand.
  frustum.SetPerspective(90, 1, 1, 10);
  frustum.SetCamera(GRPVECTOR(0, 0, 0), GRPVECTOR(0, 0, -1), GRPVECTOR(0, 1, 0));
  // The loop needs the four near corners to have consecutive numbers, from top-left to
  // bottom-right.
  for (int corner = GRPFRUSTUM_CORNER_NEARTOPLEFT; corner <= GRPFRUSTUM_CORNER_NEARBOTTOMRIGHT; corner++)
    EXPECT_NEAR(frustum.GetCorner(corner).z, -1.0f, 1e-6f);
  EXPECT_EQ(frustum.TestPoint(GRPVECTOR(0, 0, -5)), GRPFRUSTUM_INSIDE);
  // This point mirrors the one before it. It lies on the view axis, but behind the eye, so it must
  // not be taken for a point in front.
  EXPECT_EQ(frustum.TestPoint(GRPVECTOR(0, 0, 5)), GRPFRUSTUM_OUTSIDE);
  // The far plane is at depth 10, so depth 11 is just past it.
  EXPECT_EQ(frustum.TestPoint(GRPVECTOR(0, 0, -11)), GRPFRUSTUM_OUTSIDE);
}

// Spheres and boxes are culled: a volume that lies outside answers outside, not inside.
TEST(GRPCameraTest, SpheresAndBoxesAreSortedAgainstThePlanes)
{
  GRPFRUSTUM frustum;
  frustum.SetPerspective(90, 1, 1, 10);
  frustum.SetCamera(GRPVECTOR(0, 0, 0), GRPVECTOR(0, 0, -1), GRPVECTOR(0, 1, 0));
  const struct
  {
    const char* name;
    GRPVECTOR centre;
    float radius;
    // The sides lie where |x| equals the depth. A sphere centred at (5, 0, -5) sits exactly on the
    // right side and is cut in half. One at (-20, 0, -5) is (20 - 5) / sqrt(2), about 10.6, from
    // the left side, well over its radius of 3.
    int32_t expected;
  } spheres[] = {
      {"well inside", {0, 0, -5}, 1, GRPFRUSTUM_INSIDE},
      {"across the near plane", {0, 0, -1}, 0.5f, GRPFRUSTUM_INTERSECT},
      {"across the right side", {5, 0, -5}, 1, GRPFRUSTUM_INTERSECT},
      {"behind the eye", {0, 0, 5}, 1, GRPFRUSTUM_OUTSIDE},
      {"beyond the far plane", {0, 0, -20}, 2, GRPFRUSTUM_OUTSIDE},
      {"off to the left", {-20, 0, -5}, 3, GRPFRUSTUM_OUTSIDE},
  };
  for (const auto& s : spheres)
    EXPECT_EQ(frustum.TestSphere(s.centre, s.radius), s.expected) << s.name;

  const struct
  {
    const char* name;
    GRPVECTOR minimum;
    GRPVECTOR maximum;
    // The near and far planes are at z -1 and -10. The box around the eye runs from z -1.5 to 1
    // and so crosses the near plane; the one from -12 to -8 crosses the far plane. The box above
    // the top starts at y 20, while the volume reaches only y 6 at its greatest depth of 6.
    int32_t expected;
  } boxes[] = {
      {"well inside", {-1, -1, -6}, {1, 1, -4}, GRPFRUSTUM_INSIDE},
      {"around the eye", {-1, -1, -1.5f}, {1, 1, 1}, GRPFRUSTUM_INTERSECT},
      {"past the far plane", {-1, -1, -12}, {1, 1, -8}, GRPFRUSTUM_INTERSECT},
      {"behind the eye", {-1, -1, 2}, {1, 1, 4}, GRPFRUSTUM_OUTSIDE},
      {"above the top", {-1, 20, -6}, {1, 22, -4}, GRPFRUSTUM_OUTSIDE},
  };
  for (const auto& b : boxes)
  {
    GRPAABB box;
    // The box starts at its minimum corner and is then stretched to take in the maximum. The order
    // matters, as Include extends what is already there.
    box.SetCorners(b.minimum.x, b.minimum.y, b.minimum.z);
    box.Include(b.maximum.x, b.maximum.y, b.maximum.z);
    EXPECT_EQ(frustum.TestBox(box), b.expected) << b.name;
  }
}

// The ray through a pixel meets the point glm unprojects from that pixel onto the near plane.
TEST(GRPCameraTest, PickingRaysAgreeWithUnProject)
{
  // Each ray is reported on the trace; kept off the test output.
  tracecapture::StartCapture();
  const float width = 640;
  const float height = 480;
  // Pixels count upwards from the bottom-left corner, as glm's unProject expects, so (0, 0) is
  // bottom-left and (640, 480) top-right.
  const float pixels[][2] = {{320, 240}, {0, 0}, {640, 480}, {100, 400}, {600, 20}};
  for (const VIEWCASE& c : VIEWCASES)
  {
    TARGETEDCAMERA setup(c.eye, c.look, width, height);
    setup.camera.SetFieldOfView(50);
    setup.camera.BuildLookAtMatrix();
    const glm::mat4 view = glm::lookAt(c.eye, c.look, glm::vec3(0, 1, 0));
    // The ray through a pixel doesn't depend on the near and far distances: other planes only
    // slide the unprojected point along the same line. The far value therefore needn't match the
    // camera's.
    const glm::mat4 projection = glm::perspective(glm::radians(50.0f), width / height, 1.0f, 1000.0f);
    for (const auto& pixel : pixels)
    {
      const GRPRAY ray = setup.camera.GetRay(pixel[0], pixel[1]);
      // A window depth of 0 is the near plane. The line from the eye through this point is the
      // expected direction.
      const glm::vec3 onnear = glm::unProject(glm::vec3(pixel[0], pixel[1], 0.0f), view, projection,
                                              glm::vec4(0, 0, width, height));
      const std::string what =
          std::string(c.name) + " at " + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]);
      ExpectVectorNear(ray.start, c.eye, 1e-3f, what + ", start");
      ExpectVectorNear(ray.direction, glm::normalize(onnear - c.eye), 1e-4f, what + ", direction");
    }
    // The centre ray runs along the forward direction.
    const GRPRAY centre = setup.camera.GetRay(width / 2, height / 2);
    ExpectVectorNear(centre.direction, glm::normalize(c.look - c.eye), 1e-5f,
                     std::string(c.name) + ", centre");
  }
  // The sink is shared by the whole program, so it is removed here, or later tests would go on
  // writing into this capture. The checks above don't end the test on failure, so this line is
  // still reached.
  XTRACE::SetSink(nullptr);
}

TEST(GRPCameraTest, GetRayReportsOnTheTrace)
{
  tracecapture::StartCapture();
  // The target is straight down -Z from the eye and (100, 50) is the middle of the 200 by 100
  // window, so the direction must be (0, 0, -1).
  TARGETEDCAMERA setup({1, 2, 3}, {1, 2, 0}, 200, 100);
  setup.camera.BuildLookAtMatrix();
  setup.camera.GetRay(100, 50);
  // Removing the sink stops the capture but keeps the collected lines, which the checks below
  // search.
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(tracecapture::Traced("Screen pos: [100.000000,50.000000]"));
  EXPECT_TRUE(tracecapture::Traced("Camera pos: [1.000000,2.000000,3.000000]"));
  EXPECT_TRUE(tracecapture::Traced("Ray start: [1.000000,2.000000,3.000000]"));
  // The text must match to the sign: a negative zero would print as -0.000000 and not be found.
  EXPECT_TRUE(tracecapture::Traced("Ray direction: [0.000000,0.000000,-1.000000]"));
}

// A camera forgets a target or up node that is destroyed and falls back to free mode, instead of
// reading the node that is gone.
TEST(GRPCameraTest, ADestroyedTargetLeavesTheCameraFree)
{
  GRPCAMERA camera;
  camera.SetPosition(0, 0, 5);
  // Held by pointers so that they can be destroyed while the camera lives on.
  auto target = std::make_unique<GRPNODE>();
  auto up = std::make_unique<GRPNODE>();
  up->SetPosition(0, 1, 0);
  camera.SetTarget(target.get());
  camera.SetUpNode(up.get());
  camera.BuildLookAtMatrix();
  EXPECT_EQ(camera.GetMode(), GRPCAMERA_MODE_TARGETED);

  // Destroying the node is all that happens here; the camera must clear its pointers from the
  // nodes' own notice, before any new build.
  target.reset();
  up.reset();
  EXPECT_EQ(camera.GetTarget(), nullptr);
  EXPECT_EQ(camera.GetUpNode(), nullptr);
  camera.BuildLookAtMatrix();
  // The mode is checked after the rebuild, which has to work with neither a target nor an up node.
  EXPECT_EQ(camera.GetMode(), GRPCAMERA_MODE_FREE);
  // The free camera looks along its own -Z axis, from (0, 0, 5) towards (0, 0, 4).
  ExpectMatrixNear(camera.GetViewMatrix(),
                   glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, 4), glm::vec3(0, 1, 0)), 1e-5f,
                   "free after the target went");
}

// Cameras aiming at each other update each other's node, not each other's camera part, so the update
// ends.
TEST(GRPCameraTest, CamerasTargetingEachOtherUpdateOnce)
{
  GRPCAMERA first;
  GRPCAMERA second;
  first.SetPosition(0, 0, 5);
  // A camera is also a node, so it can be a target. The second one stays at the origin, which puts
  // the two 5 units apart on the Z axis, facing each other.
  first.SetTarget(&second);
  second.SetTarget(&first);
  first.BuildLookAtMatrix();
  second.BuildLookAtMatrix();
  ExpectMatrixNear(first.GetViewMatrix(), glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)),
                   1e-5f, "first");
  ExpectMatrixNear(second.GetViewMatrix(), glm::lookAt(glm::vec3(0), glm::vec3(0, 0, 5), glm::vec3(0, 1, 0)),
                   1e-5f, "second");
}

TEST(GRPCameraTest, ANullTargetFreesTheCameraAndKeepsTheNode)
{
  GRPNODE target;
  GRPCAMERA camera;
  camera.SetTarget(&target);
  // A null target changes only the mode. The pointer to the node stays, and GetTarget still
  // returns it.
  camera.SetTarget(nullptr);
  EXPECT_EQ(camera.GetMode(), GRPCAMERA_MODE_FREE);
  EXPECT_EQ(camera.GetTarget(), &target);
  // A replaced target is no longer watched; the current one still is.
  GRPNODE other;
  camera.SetTarget(&other);
  // The counts show who is subscribed. The old target must have no observer left and the new one
  // exactly one, despite the null target set in between.
  EXPECT_EQ(target.GetObserverCount(), 0);
  EXPECT_EQ(other.GetObserverCount(), 1);
}

// The target is also the camera's parent: replacing the target keeps the parent link watched.
TEST(GRPCameraTest, ATargetThatIsTheParentStaysWatchedAsParent)
{
  GRPNODE parent;
  GRPNODE other;
  {
    GRPCAMERA camera;
    // The rest of the test needs the parent link, so it stops here if that fails.
    ASSERT_TRUE(camera.SetParent(&parent));
    camera.SetTarget(&parent);
    camera.SetTarget(&other);
    // The camera was tied to this node twice, as child and by its aim. Giving up the aim must
    // leave one subscription, or the camera would not hear of its parent's destruction.
    EXPECT_EQ(parent.GetObserverCount(), 1);
  }
  // The camera is gone at this point, and must have ended its subscriptions to both nodes.
  EXPECT_EQ(parent.GetObserverCount(), 0);
  EXPECT_EQ(other.GetObserverCount(), 0);
}

namespace
{
// Remembers whether the destroyed subject could still be seen as a camera.
class CAMERAWATCHER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    // While a base class destructor runs, the object counts only as that base, and the cast to
    // GRPCAMERA gives null. The cast succeeds only if the message is sent while the camera's own
    // destructor is still at work.
    if (code == GRPMSG_DESTROYED)
      sawcamera = dynamic_cast<GRPCAMERA*>(subject) != nullptr;
    return true;
  }
  // Starts as false, so a message that never arrives fails the test as well.
  bool sawcamera = false;
};
} // namespace

TEST(GRPCameraTest, DestructionIsPublishedWhileTheCameraIsWholeAndFreesItsChildren)
{
  // The watcher and the child are declared outside the inner block so that they outlive the camera
  // and can be checked after it is destroyed.
  CAMERAWATCHER watcher;
  GRPNODE child;
  {
    GRPCAMERA camera;
    ASSERT_TRUE(child.SetParent(&camera));
    watcher.SubscribeTo(&camera);
  }
  EXPECT_TRUE(watcher.sawcamera);
  // The child must not keep a pointer to the destroyed parent.
  EXPECT_EQ(child.GetParent(), nullptr);
}

TEST(GRPCameraTest, OrbitPlacesTheCameraOnTheSphereAroundItsTarget)
{
  const struct
  {
    // Both angles are in radians: a turns about the Z axis and b is measured down from +Z. The
    // pair (0, 0) is the pole of the sphere, and b of about 1.5708 is its equator.
    float a;
    float b;
  } angles[] = {{0, 0}, {0, 1.5707964f}, {1.5707964f, 1.5707964f}, {0.7f, 2.1f}, {-2.5f, 0.3f}};
  for (const auto& angle : angles)
  {
    GRPNODE target;
    target.SetPosition(1, 2, 3);
    GRPCAMERA camera;
    // The distance to the target, 8 - 3 = 5, becomes the radius. Angles (0, 0) leave the camera at
    // (1, 2, 8), and (0, 1.5708) takes it to (6, 2, 3).
    camera.SetPosition(1, 2, 8);
    camera.SetTarget(&target);
    EXPECT_TRUE(camera.Orbit(angle.a, angle.b));
    const glm::vec3 expected =
        glm::vec3(1, 2, 3) + 5.0f * glm::vec3(std::cos(angle.a) * std::sin(angle.b),
                                              std::sin(angle.a) * std::sin(angle.b), std::cos(angle.b));
    ExpectVectorNear(*camera.GetPosition(), expected, 1e-5f, "orbit");
  }
  GRPCAMERA free;
  // With no target the orbit goes around the origin. The radius is sqrt(9 + 16) = 5, so angles (0,
  // 0) end at (0, 0, 5).
  free.SetPosition(3, 0, 4);
  EXPECT_TRUE(free.Orbit(0, 0));
  ExpectVectorNear(*free.GetPosition(), {0, 0, 5}, 1e-5f, "around the origin");
}

TEST(GRPCameraTest, AnimationSetsTheFieldOfViewAndRefusesItsXAndY)
{
  GRPCAMERA camera;
  EXPECT_TRUE(camera.SetAnimationValue(GRPCAMERA_ANIMATION_FIELDOFVIEW, GRPANIMATIONCHANNEL_NONE, 33.5, 0));
  EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 33.5f);
  // The separate X and Y angles are refused with false, unlike the single field of view above.
  EXPECT_FALSE(camera.SetAnimationValue(GRPCAMERA_ANIMATION_FIELDOFVIEWX, GRPANIMATIONCHANNEL_NONE, 1, 0));
  EXPECT_FALSE(camera.SetAnimationValue(GRPCAMERA_ANIMATION_FIELDOFVIEWY, GRPANIMATIONCHANNEL_NONE, 1, 0));
  // A value that belongs to the node, not to the camera, is still accepted and moves the camera.
  EXPECT_TRUE(camera.SetAnimationValue(GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, 7, 0));
  EXPECT_FLOAT_EQ(camera.GetPosition()->x, 7.0f);
}

TEST(GRPCameraTest, CopyFromTakesTheFileValuesButNotTheTarget)
{
  GRPNODE target;
  GRPCAMERA source;
  source.SetTarget(&target);
  source.SetAspect(640, 480);
  source.SetSecondSize(320, 240);
  source.SetNear(0.25f);
  source.SetFar(500);
  source.SetFocalLength(50);
  source.SetFieldOfView(40);
  // The getter returns a pointer to the camera's own vector, so this writes straight into the
  // source, as the spare float below does.
  source.GetInterestPosition()->Set(1, 2, 3);
  source.SetSpareFloat(9);
  source.SetUpVector(0, 0, 1);
  source.GetSpareFloats()[2] = 4;
  source.SetPreRotationEnabled(false);

  GRPCAMERA copy;
  // A new camera starts dirty. The flag is cleared first, so that finding it set at the end proves
  // that CopyFrom set it.
  copy.SetDirty(false);
  copy.CopyFrom(&source);
  EXPECT_FLOAT_EQ(copy.GetAspectWidth(), 640);
  EXPECT_FLOAT_EQ(copy.GetAspectHeight(), 480);
  EXPECT_FLOAT_EQ(copy.GetSecondWidth(), 320);
  EXPECT_FLOAT_EQ(copy.GetNear(), 0.25f);
  EXPECT_FLOAT_EQ(copy.GetFar(), 500);
  EXPECT_FLOAT_EQ(copy.GetFocalLength(), 50);
  EXPECT_FLOAT_EQ(copy.GetFieldOfView(), 40);
  ExpectVectorNear(*copy.GetInterestPosition(), {1, 2, 3}, 0, "interest");
  EXPECT_FLOAT_EQ(copy.GetSpareFloat(), 9);
  EXPECT_FLOAT_EQ(copy.GetSpareFloats()[2], 4);
  ExpectVectorNear(copy.GetUpVector(), {0, 0, 1}, 0, "up vector");
  // The mode is copied but the target isn't, so the copy is in targeted mode with a null target
  // until it is given one.
  EXPECT_EQ(copy.GetMode(), GRPCAMERA_MODE_TARGETED);
  EXPECT_EQ(copy.GetTarget(), nullptr);
  EXPECT_FALSE(copy.IsPreRotationEnabled());
  EXPECT_TRUE(copy.IsDirty());
}

TEST(GRPCameraTest, RenderTargetsRefuseAnEmptySize)
{
  GRPCAMERA camera;
  // A zero in either dimension is enough for a refusal: the first call has no width and the second
  // no height.
  EXPECT_FALSE(camera.CreateDepthRenderTarget(0, 512));
  EXPECT_FALSE(camera.CreateColourRenderTarget(512, 0));
  EXPECT_EQ(camera.GetRenderTarget(), nullptr);
}

TEST(GRPCameraTest, NoRenderTargetWithoutAGLContextOnTheThread)
{
  tracecapture::StartCapture();
  GRPCAMERA camera;
  // The size is valid here, so the refusal comes from the thread having no GL context. It must be
  // reported on the trace and leave no render target behind.
  EXPECT_FALSE(camera.CreateDepthRenderTarget(64, 64));
  XTRACE::SetSink(nullptr);
  EXPECT_EQ(camera.GetRenderTarget(), nullptr);
  EXPECT_TRUE(tracecapture::Traced("GRPCAMERA::CreateDepthRenderTarget"));
}

// A target or up node that the camera aimed by is replaced by another, then deleted, or deleted first
// and then replaced: the camera aims by the new one, and the one it let go of leaves it alone.
TEST(GRPCameraTest, ATargetOrUpNodeReplacedIsLetGoInEitherOrder)
{
  // Runs all four combinations, each with new nodes and a new camera.
  for (const bool upnode : {false, true})
    for (const bool agoesfirst : {false, true})
    {
      SCOPED_TRACE(std::string(upnode ? "up node" : "target") + (agoesfirst ? ", a first" : ", a after"));
      GRPCAMERA camera;
      camera.SetPosition(0, 0, 5);
      GRPNODE origin;
      GRPNODE b;
      auto a = std::make_unique<GRPNODE>();
      // The position of a differs from that of b in both variants: (3, 1, 0) against the origin as
      // target, and -X against +X as up node. A camera still aiming by a would give a different
      // matrix.
      a->SetPosition(upnode ? -1.0f : 3.0f, upnode ? 0.0f : 1.0f, 0);
      b.SetPosition(upnode ? 1.0f : 0.0f, 0, 0);
      // An up node needs something to look at, so in that variant the target is the node at the
      // origin. In the other variant the camera aims at the given node itself.
      const auto set = [&camera, upnode, &origin](GRPNODE* node)
      {
        if (upnode)
        {
          camera.SetTarget(&origin);
          camera.SetUpNode(node);
        }
        else
          camera.SetTarget(node);
      };
      set(a.get());
      // Builds once with a, so that the camera has really used it before the exchange.
      camera.BuildLookAtMatrix();
      if (agoesfirst)
        a.reset();
      set(&b);
      // If a went first, the pointer is already empty and this does nothing. Otherwise a is
      // destroyed after b took its place, and its notice must not make the camera drop b.
      a.reset();
      camera.BuildLookAtMatrix();
      EXPECT_EQ(upnode ? camera.GetUpNode() : camera.GetTarget(), &b);
      // Both variants end up looking from (0, 0, 5) at the origin; only the up direction differs,
      // +X from the up node and +Y without one.
      ExpectMatrixNear(camera.GetViewMatrix(),
                       glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(upnode ? 1 : 0, upnode ? 0 : 1, 0)),
                       1e-5f, "aimed by b");
    }
}
