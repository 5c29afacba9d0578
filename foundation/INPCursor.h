// A pointer position of a mouse button: a path point that maps the position it is given from a source
// rectangle to a target rectangle, and records the pointer's motion while its button is held.
#pragma once

#include "INPCursorMotion.h"
#include "INPPathPoint.h"
#include "XBase.h"

class XTIMER;

// A rectangle as the ranges x0..x1 and y0..y1; 0, 0, 1, 1 by default.
class XRECT
{
public:
  XRECT() = default;
  virtual ~XRECT() = default;

  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 1.0f;
  float y1 = 1.0f;
};

class INPCURSOR : public INPPATHPOINT
{
public:
  // The press timer comes from the platform factory.
  INPCURSOR();
  ~INPCURSOR() override;

  // x and y are stored mapped from the source rectangle to the target rectangle; z as given.
  void Set(float newX, float newY, float newZ) override;
  void SetX(float value) override;
  void SetY(float value) override;
  void SetZ(float value) override;

  int32_t GetID() const { return id; }
  void SetID(int32_t value) { id = value; }
  // Whether the last update moved the position.
  bool IsChanged() const { return changed; }
  void SetChanged(bool flag) { changed = flag; }
  XRECT* GetSourceRect() { return &source; }
  XRECT* GetTargetRect() { return &target; }
  INPCURSORMOTION* GetMotion() { return &motion; }
  XTIMER* GetTimer() { return timer; }

  // Whether the position lies in the rectangle, edges included.
  bool IsInRect(int32_t left, int32_t bottom, int32_t width, int32_t height) const;
  // Records the motion from the poll of the cursor's button: a press starts a fresh path, each poll
  // while held adds the current point, the release adds the last one and stores how long the button
  // was held. True.
  bool UpdateMotion(bool pressed);

private:
  void Clean();
  // The value mapped from the range from0..from1 to to0..to1; an empty source range, which has no
  // mapping, gives to0.
  static float Map(float value, float from0, float from1, float to0, float to1);

  XTIMER* timer;
  int32_t id;
  bool changed;
  XRECT source;
  XRECT target;
  INPCURSORMOTION motion;
};
