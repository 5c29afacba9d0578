// Cubic Bezier curve on four control points, evaluated by de Casteljau's construction; the animation
// curves read y at a parameter for each cubic key segment.
#pragma once

#include "GRPBezierSpline.h"

class GRPBEZIERCURVE : public GRPBEZIERSPLINE
{
public:
  GRPBEZIERCURVE();

  // The curve on the run's first four points; (0, 0, 0, 0) for a run of fewer than four.
  GRPPOINT GetPoint(const XVECTOR<GRPPOINT*>* run, float t) override;
  using GRPBEZIERSPLINE::GetPoint;
  // Takes the outline's anchors as the control points once; an outline of three anchors or fewer
  // leaves the curve as it was.
  XVECTOR<GRPPOINT*>* Create(const GRPSPLINE& outline) override;

private:
  void Clean();

  GRPPOINT p0, p1, p2, p3;
  GRPPOINT q0, q1, q2, r0, r1, s;
};
