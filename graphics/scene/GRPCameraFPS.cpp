/*
 * Steers a camera by yaw and pitch. The angles, changed by Rotate, go through UpdateVectors into
 * front, right and world up; Move shifts the node position along front or right, and Update writes
 * the view matrix from position, front and world up. UpdateVectors must therefore follow a change
 * of angle before Move or Update can show it.
 */
#include "GRPCameraFPS.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double DEGREES = 0.017453292519943295;
}

GRPCAMERAFPS::GRPCAMERAFPS(const GRPVECTOR& position, const GRPVECTOR& up, float yawvalue, float pitchvalue)
{
  // Sets the defaults that Ini reads and resets referenceup, so it must precede both.
  Clean();
  SetPosition(position.x, position.y, position.z);
  SetUpVector(up.x, up.y, up.z);
  referenceup.Set(up.x, up.y, up.z);
  Ini(yawvalue, pitchvalue);
}

GRPCAMERAFPS::GRPCAMERAFPS(float x, float y, float z, float upx, float upy, float upz, float yawvalue,
                           float pitchvalue)
{
  Clean();
  SetPosition(x, y, z);
  referenceup.Set(upx, upy, upz);
  Ini(yawvalue, pitchvalue);
}

void GRPCAMERAFPS::Ini(float yawvalue, float pitchvalue)
{
  front.Set(0.0f, 0.0f, -1.0f);
  movementspeed = defaultspeed;
  mousesensitivity = defaultsensitivity;
  zoom = defaultzoom;
  yaw = yawvalue;
  pitch = pitchvalue;
  UpdateVectors();
}

void GRPCAMERAFPS::Move(int32_t movedirection, float timestep)
{
  // A distance: speed 2.5 over a step of 0.1 gives 0.25.
  const float velocity = movementspeed * timestep;
  const GRPVECTOR* position = GetPosition();
  GRPVECTOR moved = *position;
  switch (movedirection)
  {
  case GRPCAMERAFPS_MOVE_FORWARD:
    moved += front * velocity;
    break;
  case GRPCAMERAFPS_MOVE_BACKWARD:
    moved -= front * velocity;
    break;
  case GRPCAMERAFPS_MOVE_LEFT:
    moved -= right * velocity;
    break;
  case GRPCAMERAFPS_MOVE_RIGHT:
    moved += right * velocity;
    break;
  default:
    return;
  }
  SetPosition(moved.x, moved.y, moved.z);
}

void GRPCAMERAFPS::Rotate(float xoffset, float yoffset, bool constrainpitch)
{
  yaw += xoffset * mousesensitivity;
  pitch += yoffset * mousesensitivity;
  // At 90 degrees front would be parallel to a vertical reference up, and their cross product,
  // right, would vanish.
  if (constrainpitch)
    pitch = std::clamp(pitch, -89.0f, 89.0f);
  UpdateVectors();
}

void GRPCAMERAFPS::Zoom(float offset)
{
  // At 45 an offset of 3 gives 42; at 2 an offset of 5 gives -3, which is raised to 1.
  if (zoom >= 1.0f && zoom <= 45.0f)
    zoom -= offset;
  zoom = std::clamp(zoom, 1.0f, 45.0f);
}

void GRPCAMERAFPS::UpdateVectors()
{
  const double y = yaw * DEGREES;
  const double p = pitch * DEGREES;
  // Yaw -90 and pitch 0 give front (0,0,-1) and, with a reference up along Y, right (1,0,0) and up
  // (0,1,0).
  front.Set(static_cast<float>(std::cos(y) * std::cos(p)), static_cast<float>(std::sin(p)),
            static_cast<float>(std::sin(y) * std::cos(p)));
  front.Normalize();
  right = front.CrossProduct(referenceup);
  right.Normalize();
  const GRPVECTOR up = right.CrossProduct(front);
  SetWorldUp(up);
}

void GRPCAMERAFPS::Update()
{
  const GRPVECTOR position = *GetPosition();
  GRPVECTOR f = front;
  f.Normalize();
  GRPVECTOR s = f.CrossProduct(GetWorldUp());
  s.Normalize();
  // The matrix below takes -f as its third axis since the view looks along -Z, which also makes
  // the last dot product positive.
  GRPVECTOR u = s.CrossProduct(f);
  u.Normalize();
  *GetViewMatrixPointer() = GRPMATRIX(
      s.x, u.x, -f.x, 0.0f, s.y, u.y, -f.y, 0.0f, s.z, u.z, -f.z, 0.0f, -GRPVECTOR::DotProduct(s, position),
      -GRPVECTOR::DotProduct(u, position), GRPVECTOR::DotProduct(f, position), 1.0f);
}

void GRPCAMERAFPS::Clean()
{
  GRPCAMERA::Clean();
  defaultyaw = -90.0f;
  defaultpitch = 0.0f;
  defaultspeed = 2.5f;
  defaultsensitivity = 0.1f;
  defaultzoom = 45.0f;
  front.Set(0.0f, 0.0f, -1.0f);
  right.Set(0.0f, 0.0f, 0.0f);
  referenceup.Set(0.0f, 1.0f, 0.0f);
  yaw = defaultyaw;
  pitch = defaultpitch;
  movementspeed = defaultspeed;
  mousesensitivity = defaultsensitivity;
  zoom = defaultzoom;
}
