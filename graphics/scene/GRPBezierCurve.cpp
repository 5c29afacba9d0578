/*
 * Evaluates a cubic by three rounds of interpolation whose intermediate points live in members, so
 * evaluations on one object must not overlap. Create copies the anchors into a single run and
 * returns that same run afterwards.
 */
#include "GRPBezierCurve.h"

#include <new>

GRPBEZIERCURVE::GRPBEZIERCURVE()
{
  Clean();
}

GRPPOINT GRPBEZIERCURVE::GetPoint(const XVECTOR<GRPPOINT*>* run, float t)
{
  if (!run || run->GetSize() < 4)
  {
    return GRPPOINT();
  }
  p0 = *run->Get(0);
  p1 = *run->Get(1);
  p2 = *run->Get(2);
  p3 = *run->Get(3);
  // Heights 0, 0, 1, 1 at t = 0.5 give 0, 0.5, 1, then 0.25, 0.75, and finally 0.5.
  q0 = Lerp(p0, p1, t);
  q1 = Lerp(p1, p2, t);
  q2 = Lerp(p2, p3, t);
  r0 = Lerp(q0, q1, t);
  r1 = Lerp(q1, q2, t);
  s = Lerp(r0, r1, t);
  return s;
}

XVECTOR<GRPPOINT*>* GRPBEZIERCURVE::Create(const GRPSPLINE& outline)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = outline.GetAnchors();
  if (anchors.GetSize() <= 3 || current)
  {
    return current;
  }
  XVECTOR<GRPPOINT*>* run = new (std::nothrow) XVECTOR<GRPPOINT*>;
  // Once listed in runs, the base destructor frees it, even if copying a point fails below.
  if (!run || !runs.Add(run))
  {
    delete run;
    return nullptr;
  }
  for (uint32_t index = 0; index < anchors.GetSize(); index++)
  {
    const GRPPOINT& source = anchors.Get(index)->point;
    GRPPOINT* point = new (std::nothrow) GRPPOINT(source.x, source.y, source.z);
    if (!point || !run->Add(point))
    {
      delete point;
      return nullptr;
    }
  }
  p0 = *run->Get(0);
  p1 = *run->Get(1);
  p2 = *run->Get(2);
  p3 = *run->Get(3);
  current = run;
  return current;
}

void GRPBEZIERCURVE::Clean()
{
  p0 = p1 = p2 = p3 = GRPPOINT();
  q0 = q1 = q2 = r0 = r1 = s = GRPPOINT();
}
