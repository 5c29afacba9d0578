// Bezier curves in two dimensions: an outline split at its type-2 anchors into runs, each run
// evaluated as one curve of any degree in Bernstein form, and sampled back into outlines.
#pragma once

#include "GRPPoint.h"
#include "GRPSpline.h"
#include "XVector.h"

// Calls out to nothing: the curve's own arithmetic.
class GRPBEZIERSPLINE
{
public:
  GRPBEZIERSPLINE();
  GRPBEZIERSPLINE(const GRPBEZIERSPLINE&) = delete;
  GRPBEZIERSPLINE& operator=(const GRPBEZIERSPLINE&) = delete;
  // Deletes every run's points and the runs.
  virtual ~GRPBEZIERSPLINE();

  // The run's curve at t (x and y; tag, z and w 0); (0, 0, 0, 0) for a null run.
  virtual GRPPOINT GetPoint(const XVECTOR<GRPPOINT*>* run, float t);
  // The current run's curve at t; (0, 0, 0, 0) before Create.
  GRPPOINT GetPoint(float t);
  virtual float GetY(float t);
  // Splits the outline into runs and makes the first current; returns it (null for no anchors).
  virtual XVECTOR<GRPPOINT*>* Create(const GRPSPLINE& outline);
  // A new outline (the caller owns it) of steps points per run, from t = 0 to t = 1; this object's
  // runs stay as they are. Null when it cannot be allocated.
  GRPSPLINE* CreateFromOutline(const GRPSPLINE& outline, int steps);

protected:
  // Appends the outline's runs to runs; false when memory runs out.
  static bool Split(const GRPSPLINE& outline, XVECTOR<XVECTOR<GRPPOINT*>*>& runs);
  static void DeleteRuns(XVECTOR<XVECTOR<GRPPOINT*>*>& runs);
  static GRPPOINT Lerp(const GRPPOINT& a, const GRPPOINT& b, float t);

  XVECTOR<XVECTOR<GRPPOINT*>*> runs;
  XVECTOR<GRPPOINT*>* current;

private:
  void Clean();
};
