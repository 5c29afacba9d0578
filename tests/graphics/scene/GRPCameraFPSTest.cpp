// The first-person camera: front from yaw and pitch, its view matrix against glm's look-at, moving,
// turning and zooming.
#include "GRPCameraFPS.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <string>

namespace
{
// Turns yaw and pitch in degrees into a unit direction. Yaw 0 faces +X and yaw -90 faces -Z:
// cos(-90) is 0 and sin(-90) is -1, which gives (0, 0, -1) at pitch 0. The vector already has
// length one, so normalising only removes rounding.
glm::vec3 Front(float yaw, float pitch)
{
  return glm::normalize(glm::vec3(std::cos(glm::radians(yaw)) * std::cos(glm::radians(pitch)),
                                  std::sin(glm::radians(pitch)),
                                  std::sin(glm::radians(yaw)) * std::cos(glm::radians(pitch))));
}
} // namespace

TEST(GRPCameraFPSTest, ViewMatricesAgreeWithLookAt)
{
  const struct
  {
    glm::vec3 position;
    float yaw;
    // No case has a pitch of 90 or -90. There the front would be parallel to the up vector, the
    // cross product for right would be zero, and normalising it would divide by zero.
    float pitch;
  } cases[] = {{{0, 0, 0}, -90, 0}, {{1, 2, 3}, 0, 0}, {{-5, 1, 8}, 45, 30}, {{10, -2, 0}, 200, -60}};
  for (const auto& c : cases)
  {
    GRPCAMERAFPS camera(GRPVECTOR(c.position.x, c.position.y, c.position.z), GRPVECTOR(0, 1, 0), c.yaw,
                        c.pitch);
    camera.Update();
    const glm::vec3 front = Front(c.yaw, c.pitch);
    const glm::vec3 right = glm::normalize(glm::cross(front, glm::vec3(0, 1, 0)));
    const glm::mat4 expected = glm::lookAt(c.position, c.position + front, glm::cross(right, front));
    const float* values = camera.GetViewMatrixPointer()->GetData();
    // Compares the sixteen floats in glm's column-major order, so the camera's matrix must use the
    // same layout. A transposed matrix would fail here.
    for (int index = 0; index < 16; index++)
      EXPECT_NEAR(values[index], glm::value_ptr(expected)[index], 1e-5f)
          << "yaw " << c.yaw << " pitch " << c.pitch << ", value " << index;
  }
}

TEST(GRPCameraFPSTest, BothConstructorsStartAlike)
{
  GRPCAMERAFPS first(GRPVECTOR(1, 2, 3), GRPVECTOR(0, 0, 1), 10, 20);
  GRPCAMERAFPS second(1, 2, 3, 0, 0, 1, 10, 20);
  EXPECT_FLOAT_EQ(first.GetMovementSpeed(), 2.5f);
  EXPECT_FLOAT_EQ(first.GetMouseSensitivity(), 0.1f);
  EXPECT_FLOAT_EQ(first.GetZoom(), 45.0f);
  EXPECT_FLOAT_EQ(first.GetPosition()->z, 3.0f);
  EXPECT_FLOAT_EQ(second.GetPosition()->z, 3.0f);
  EXPECT_FLOAT_EQ(first.GetReferenceUp().z, 1.0f);
  EXPECT_FLOAT_EQ(second.GetReferenceUp().z, 1.0f);
  // Only the first takes the up vector as the camera's own as well.
  EXPECT_FLOAT_EQ(first.GetUpVector().z, 1.0f);
  EXPECT_FLOAT_EQ(second.GetUpVector().y, 1.0f);
  EXPECT_NEAR(first.GetFront().x, second.GetFront().x, 1e-7f);
}

TEST(GRPCameraFPSTest, MovesAlongFrontAndRight)
{
  const struct
  {
    int32_t direction;
    glm::vec3 expected;
  } moves[] = {{GRPCAMERAFPS_MOVE_FORWARD, {0, 0, -5}},
               {GRPCAMERAFPS_MOVE_BACKWARD, {0, 0, 5}},
               {GRPCAMERAFPS_MOVE_LEFT, {-5, 0, 0}},
               {GRPCAMERAFPS_MOVE_RIGHT, {5, 0, 0}}};
  for (const auto& m : moves)
  {
    // Each move gets a new camera at the origin, so the steps don't add up.
    GRPCAMERAFPS camera(0, 0, 0, 0, 1, 0, -90, 0);
    // The step is the movement speed times the second argument, 2.5 * 2 = 5 units. Yaw -90 makes
    // the front -Z and the right +X.
    camera.Move(m.direction, 2.0f);
    EXPECT_NEAR(camera.GetPosition()->x, m.expected.x, 1e-5f) << "direction " << m.direction;
    EXPECT_NEAR(camera.GetPosition()->y, m.expected.y, 1e-5f) << "direction " << m.direction;
    EXPECT_NEAR(camera.GetPosition()->z, m.expected.z, 1e-5f) << "direction " << m.direction;
  }
}

TEST(GRPCameraFPSTest, TurningAndZooming)
{
  GRPCAMERAFPS camera(0, 0, 0, 0, 1, 0, -90, 0);
  // With the sensitivity of 0.1, 100 adds 10 degrees to the yaw, -90 to -80. The 2000 would add
  // 200 degrees of pitch, which the true flag holds at 89.
  camera.Rotate(100, 2000, true);
  EXPECT_FLOAT_EQ(camera.GetYaw(), -80.0f);
  EXPECT_FLOAT_EQ(camera.GetPitch(), 89.0f);
  // Without the flag the pitch isn't held: 89 + 0.1 * 100 = 99, past the vertical.
  camera.Rotate(0, 100, false);
  EXPECT_FLOAT_EQ(camera.GetPitch(), 99.0f);
  const glm::vec3 front = Front(-80, 99);
  EXPECT_NEAR(camera.GetFront().y, front.y, 1e-6f);

  const struct
  {
    float offset;
    float expected;
  } zooms[] = {{10, 35}, {40, 1}, {-5, 6}, {-100, 45}};
  for (const auto& z : zooms)
  {
    // One camera takes all the offsets in turn, so the order of the rows matters. The offset is
    // subtracted and the result kept within 1 and 45: 45 - 10 = 35, 35 - 40 is held at 1, 1 + 5 =
    // 6, and 6 + 100 is held at 45.
    camera.Zoom(z.offset);
    EXPECT_FLOAT_EQ(camera.GetZoom(), z.expected) << "offset " << z.offset;
  }
}
