/*
 * Owns an outline's anchors as separately allocated objects and answers geometric questions by
 * walking its edges. The winding and inside tests wrap from the last anchor to the first, whereas
 * the segment fractions leave that closing edge out. The bounding box does not follow edits:
 * UpdateBoundingBox has to run after the anchors change and before the box is read.
 */
#include "GRPSpline.h"

#include <cmath>
#include <new>

GRPANCHORPOINT::GRPANCHORPOINT() : type(0) {}

GRPANCHORPOINT::GRPANCHORPOINT(int32_t type, const GRPPOINT& point) : type(type), point(point) {}

GRPSPLINE::GRPSPLINE() : boundingbox(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)
{
  Clean();
}

GRPSPLINE::~GRPSPLINE()
{
  // The anchors go before the list is emptied, because the list holds the pointers needed to
  // delete them.
  anchors.DeleteContents();
  anchors.DeleteAll();
}

bool GRPSPLINE::Add(int32_t type, const GRPPOINT& point)
{
  GRPANCHORPOINT* anchor = new (std::nothrow) GRPANCHORPOINT(type, point);
  if (!anchor)
  {
    return false;
  }
  if (!anchors.Add(anchor))
  {
    // The list did not take the pointer, so nobody else would delete the anchor.
    delete anchor;
    return false;
  }
  return true;
}

bool GRPSPLINE::CopyFrom(const GRPSPLINE& other)
{
  // Copying onto itself would delete the anchors before they are read.
  if (&other == this)
  {
    return true;
  }
  anchors.DeleteContents();
  anchors.DeleteAll();
  for (uint32_t index = 0; index < other.anchors.GetSize(); index++)
  {
    const GRPANCHORPOINT* anchor = other.anchors.Get(index);
    if (!Add(anchor->type, anchor->point))
    {
      anchors.DeleteContents();
      anchors.DeleteAll();
      return false;
    }
  }
  return true;
}

bool GRPSPLINE::IsCounterClockwise() const
{
  const uint32_t count = anchors.GetSize();
  if (count < 3)
  {
    return false;
  }
  // Shoelace sum in two passes. The square (0,0), (1,0), (1,1), (0,1) collects 2 in the first and
  // loses 0 in the second: 2, twice its area, so counter-clockwise.
  float area = 0.0f;
  for (uint32_t index = 0; index < count; index++)
  {
    const GRPPOINT& a = anchors.Get(index)->point;
    const GRPPOINT& b = anchors.Get((index + 1) % count)->point;
    area += a.x * b.y;
  }
  for (uint32_t index = 0; index < count; index++)
  {
    const GRPPOINT& a = anchors.Get(index)->point;
    const GRPPOINT& b = anchors.Get((index + 1) % count)->point;
    area -= a.y * b.x;
  }
  return area > 1e-11f;
}

bool GRPSPLINE::Reverse()
{
  const uint32_t count = anchors.GetSize();
  // Swaps pointers from both ends towards the middle; with an odd count the middle anchor stays.
  // The anchor objects themselves do not move.
  for (uint32_t index = 0; index < count / 2; index++)
  {
    GRPANCHORPOINT* first = anchors.Get(index);
    anchors.Set(index, anchors.Get(count - 1 - index));
    anchors.Set(count - 1 - index, first);
  }
  return true;
}

bool GRPSPLINE::IsPointInside(const GRPANCHORPOINT& anchor) const
{
  const uint32_t count = anchors.GetSize();
  if (!count)
  {
    return false;
  }
  const float x = anchor.point.x;
  const float y = anchor.point.y;
  bool inside = false;
  uint32_t j = count - 1;
  for (uint32_t i = 0; i < count; i++)
  {
    const GRPPOINT& pi = anchors.Get(i)->point;
    const GRPPOINT& pj = anchors.Get(j)->point;
    // An edge counts when exactly one end is above y, so a corner shared by two edges is not
    // counted twice where the contour passes through it. This also skips horizontal edges, keeping
    // the division from a zero height.
    if (pj.y != pi.y && ((pi.y > y) != (pj.y > y)) && x < (pj.x - pi.x) * ((y - pi.y) / (pj.y - pi.y)) + pi.x)
    {
      inside = !inside;
    }
    j = i;
  }
  return inside;
}

bool GRPSPLINE::IsPointOnOrInside(const GRPPOINT& point) const
{
  const uint32_t count = anchors.GetSize();
  if (count < 3)
  {
    return false;
  }
  const GRPPOINT far(10000.0f, point.y, 0.0f);
  uint32_t crossings = 0;
  for (uint32_t index = 0; index < count; index++)
  {
    const GRPPOINT& a = anchors.Get(index)->point;
    const GRPPOINT& b = anchors.Get((index + 1) % count)->point;
    if (!SegmentsCross(a, b, point, far))
    {
      continue;
    }
    // Zero when the point lies on the line through the edge. On the edge itself it is inside at
    // once; otherwise the edge runs along the ray and is no crossing.
    const float turn = (b.y - a.y) * (point.x - b.x) - (b.x - a.x) * (point.y - b.y);
    if (turn == 0.0f)
    {
      if (OnSegment(a, point, b))
      {
        return true;
      }
      continue;
    }
    crossings++;
  }
  return (crossings % 2) == 1;
}

bool GRPSPLINE::GetSegmentFractions(XVECTOR<float>& fractions) const
{
  fractions.DeleteAll();
  float total = 0.0f;
  for (uint32_t index = 0; index < anchors.GetSize(); index++)
  {
    float length = 0.0f;
    if (index)
    {
      const GRPPOINT& a = anchors.Get(index - 1)->point;
      const GRPPOINT& b = anchors.Get(index)->point;
      length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    // The first anchor gets an entry too, so indices match the anchors. Anchors (0,0), (3,0),
    // (3,1) give lengths 0, 3, 1 and fractions 0, 0.75, 0.25.
    if (!fractions.Add(length))
    {
      return false;
    }
    total += length;
  }
  // An outline whose anchors all coincide has no length to share: its fractions stay 0.
  if (total > 0.0f)
  {
    for (uint32_t index = 0; index < fractions.GetSize(); index++)
    {
      fractions.Set(index, fractions.Get(index) / total);
    }
  }
  return true;
}

bool GRPSPLINE::UpdateBoundingBox()
{
  const uint32_t count = anchors.GetSize();
  if (!count)
  {
    return false;
  }
  const GRPPOINT& first = anchors.Get(0)->point;
  // Starting from the first anchor keeps the box's previous corners out of the result.
  boundingbox.SetCorners(first.x, first.y, first.z);
  for (uint32_t index = 1; index < count; index++)
  {
    const GRPPOINT& point = anchors.Get(index)->point;
    boundingbox.Include(point.x, point.y, point.z);
  }
  return true;
}

XVECTOR<GRPANCHORPOINT*>& GRPSPLINE::GetAnchors()
{
  return anchors;
}

const XVECTOR<GRPANCHORPOINT*>& GRPSPLINE::GetAnchors() const
{
  return anchors;
}

void GRPSPLINE::Clean()
{
  // Leaves the anchors and the box alone.
  tag = 1;
  startIndex = 0;
}
