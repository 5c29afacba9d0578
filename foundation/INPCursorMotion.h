// The path a cursor records while its button is held, classified after release into one of eight or
// four drag directions.
#pragma once

#include "INPPath.h"

// Direction codes of a drag; 0 when the path is too short to have one.
constexpr int32_t INPCURSORMOTION_DIRECTION_NONE = 0;
constexpr int32_t INPCURSORMOTION_DIRECTION_UP = 1;
constexpr int32_t INPCURSORMOTION_DIRECTION_DOWN = 2;
constexpr int32_t INPCURSORMOTION_DIRECTION_RIGHT = 3;
constexpr int32_t INPCURSORMOTION_DIRECTION_LEFT = 4;
constexpr int32_t INPCURSORMOTION_DIRECTION_UPRIGHT = 5;
constexpr int32_t INPCURSORMOTION_DIRECTION_UPLEFT = 6;
constexpr int32_t INPCURSORMOTION_DIRECTION_DOWNRIGHT = 7;
constexpr int32_t INPCURSORMOTION_DIRECTION_DOWNLEFT = 8;

class INPCURSORMOTION : public INPPATH
{
public:
  INPCURSORMOTION() = default;
  ~INPCURSORMOTION() override = default;

  bool IsRecording() const { return recording; }
  void SetRecording(bool flag) { recording = flag; }
  // Milliseconds the button was held for the last finished drag.
  uint64_t GetTime() const { return time; }
  void SetTime(uint64_t milliseconds) { time = milliseconds; }

  // A finished drag: not recording and at least one point.
  bool IsComplete() const;
  // Not recording, time 0, no points; true.
  bool Reset();
  // Direction from the first point to the last: eight sectors of 45 degrees, or four of 90 degrees,
  // each centred on its axis or diagonal; 0 with fewer than two points.
  int32_t GetDirection(bool eight) const;

private:
  bool recording = false;
  uint64_t time = 0;
};
