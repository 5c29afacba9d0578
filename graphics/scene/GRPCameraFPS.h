// A first-person camera driven by yaw and pitch (degrees), moved along its own front and right
// directions. The engine offers it; the game does not make one.
#pragma once

#include "GRPCamera.h"
#include "GRPVector.h"

// Move directions.
enum GRPCAMERAFPS_MOVE : int32_t
{
  GRPCAMERAFPS_MOVE_FORWARD = 0,
  GRPCAMERAFPS_MOVE_BACKWARD = 1,
  GRPCAMERAFPS_MOVE_LEFT = 2,
  GRPCAMERAFPS_MOVE_RIGHT = 3,
};

class GRPCAMERAFPS : public GRPCAMERA
{
public:
  // The position and up vector (as the camera's up vector and the reference up), yaw and pitch.
  GRPCAMERAFPS(const GRPVECTOR& position, const GRPVECTOR& up, float yaw, float pitch);
  // The position and the reference up, yaw and pitch.
  GRPCAMERAFPS(float x, float y, float z, float upx, float upy, float upz, float yaw, float pitch);
  ~GRPCAMERAFPS() override = default;

  // Speed times the time step along the front (forward, backward) or the right (left, right).
  void Move(int32_t movedirection, float timestep);
  // Turns by the offsets times the sensitivity; with constrainpitch the pitch stays in -89..89.
  void Rotate(float xoffset, float yoffset, bool constrainpitch);
  // Narrows the zoom by the offset while it lies in 1..45, then keeps it in 1..45.
  void Zoom(float offset);
  // Front, right and the camera's world up from yaw and pitch.
  void UpdateVectors();
  // The right-handed look-at from the node position along the front.
  void Update() override;

  float GetYaw() const { return yaw; }
  float GetPitch() const { return pitch; }
  float GetZoom() const { return zoom; }
  float GetMovementSpeed() const { return movementspeed; }
  float GetMouseSensitivity() const { return mousesensitivity; }
  const GRPVECTOR& GetFront() const { return front; }
  const GRPVECTOR& GetRight() const { return right; }
  const GRPVECTOR& GetReferenceUp() const { return referenceup; }

  void Clean() override;

private:
  void Ini(float yaw, float pitch);

  float defaultyaw;
  float defaultpitch;
  float defaultspeed;
  float defaultsensitivity;
  float defaultzoom;
  GRPVECTOR front;
  GRPVECTOR right;
  GRPVECTOR referenceup;
  float yaw;
  float pitch;
  float movementspeed;
  float mousesensitivity;
  float zoom;
};
