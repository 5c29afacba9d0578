#include "GRPObjectBuilderAlgorithmStroke.h"

#include "GRPVector.h"
#include "XTrace.h"

#include <cmath>
#include <new>

namespace
{
// Relative size of the cross product of two unit directions below which they count as parallel.
constexpr float PARALLEL = 1e-6f;

// Appends the point with the next index; false (point deleted) when the list cannot take it.
bool Push(XVECTOR<GRPPOINT*>& band, GRPPOINT* point, int32_t& counter)
{
  if (!point)
  {
    return false;
  }
  point->tag = counter++;
  if (!band.Add(point))
  {
    delete point;
    return false;
  }
  return true;
}
} // namespace

GRPOBJECTBUILDERALGORITHMSTROKE::GRPOBJECTBUILDERALGORITHMSTROKE(GRPOBJECTBUILDER* builder)
{
  Clean();
  this->builder = builder;
}

void GRPOBJECTBUILDERALGORITHMSTROKE::Clean()
{
  builder = nullptr;
  depth = 0.0f;
  zoffset = 0.0f;
  outerwidth = 0.0f;
  innerwidth = 0.02f;
  backfaces = 0.0f;
  sections = 1;
  jointype = 0;
  jointhreshold = 0.0f;
}

bool GRPOBJECTBUILDERALGORITHMSTROKE::Bevel(XVECTOR<GRPPOINT*>& band, GRPPOINT* p[4], int32_t& counter)
{
  const uint32_t c = band.GetSize();
  GRPPOINT* q[4] = {band.Get(c - 4), band.Get(c - 3), band.Get(c - 2), band.Get(c - 1)};
  GRPPOINT x, z, y;
  const bool b = SegmentIntersection(*q[1], *q[3], *p[1], *p[3], x);
  const bool cc = SegmentIntersection(*q[0], *q[2], *p[1], *p[3], z);
  const bool a = SegmentIntersection(*q[1], *q[3], *p[0], *p[1], y);
  if (b && !cc)
  {
    q[3]->x = x.x;
    q[3]->y = x.y;
  }
  else if (!b && !cc && !a)
  {
    p[2]->x = x.x;
    p[2]->y = x.y;
  }
  else if (b && a)
  {
    return true;
  }
  else
  {
    XTRACE::PrintLevel(1, XT("GRPOBJECTBUILDERALGORITHMSTROKE::Bevel : Imposible condition found!"));
  }
  return Push(band, new (std::nothrow) GRPPOINT(*p[2]), counter) &&
         Push(band, new (std::nothrow) GRPPOINT(*p[3]), counter);
}

bool GRPOBJECTBUILDERALGORITHMSTROKE::BuildBand(const GRPSPLINE& contour, XVECTOR<GRPPOINT*>& band,
                                                int32_t& counter)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  const uint32_t n = anchors.GetSize();
  GRPVECTOR previousdirection;
  bool first = true;
  for (uint32_t i = 1; i < n; i++)
  {
    const GRPPOINT& a = anchors.Get(i - 1)->point;
    const GRPPOINT& b = anchors.Get(i)->point;
    GRPVECTOR d(b.x - a.x, b.y - a.y, 0.0f);
    // A segment of no length has no direction to lay a band along.
    if (d.x == 0.0f && d.y == 0.0f)
    {
      continue;
    }
    d.Normalize();
    const float px = -d.y, py = d.x;
    GRPPOINT p0(a.x + px * outerwidth, a.y + py * outerwidth, a.z + zoffset);
    GRPPOINT p1(a.x - px * innerwidth, a.y - py * innerwidth, a.z);
    GRPPOINT p2(b.x + px * outerwidth, b.y + py * outerwidth, b.z + zoffset);
    GRPPOINT p3(b.x - px * innerwidth, b.y - py * innerwidth, b.z);
    const float turn = previousdirection.x * d.y - previousdirection.y * d.x;
    const bool straight =
        !first && std::fabs(turn) < PARALLEL && previousdirection.x * d.x + previousdirection.y * d.y > 0.0f;
    previousdirection = d;

    GRPPOINT* pending[4] = {nullptr, nullptr, nullptr, nullptr};
    if (first)
    {
      pending[0] = new (std::nothrow) GRPPOINT(p0);
      pending[1] = new (std::nothrow) GRPPOINT(p1);
    }
    else if (jointype == 2 && !straight)
    {
      const uint32_t c = band.GetSize();
      GRPPOINT* q0 = band.Get(c - 4);
      GRPPOINT* q1 = band.Get(c - 3);
      GRPPOINT* q2 = band.Get(c - 2);
      GRPPOINT* q3 = band.Get(c - 1);
      GRPPOINT x, y;
      SegmentIntersection(p0, p2, *q0, *q2, x);
      SegmentIntersection(p1, p3, *q1, *q3, y);
      // Segments that turn straight back have no miter point: they get the wedge.
      const bool reversed = std::fabs(turn) < PARALLEL;
      const float dx = x.x - y.x, dy = x.y - y.y;
      if (reversed || jointhreshold > dx * dx + dy * dy)
      {
        pending[0] = new (std::nothrow) GRPPOINT(p0);
        pending[1] = new (std::nothrow) GRPPOINT(p1);
      }
      else
      {
        q2->x = x.x;
        q2->y = x.y;
        q3->x = y.x;
        q3->y = y.y;
      }
    }
    else if (jointype == 3 && !straight)
    {
      GRPPOINT* points[4] = {&p0, &p1, &p2, &p3};
      if (!Bevel(band, points, counter))
      {
        return false;
      }
      continue;
    }
    else if (jointype != 0 && jointype != 2 && jointype != 3)
    {
      continue;
    }
    if (first || pending[0])
    {
      GRPPOINT* second = pending[1];
      if (!Push(band, pending[0], counter))
      {
        delete second;
        return false;
      }
      if (!Push(band, second, counter))
      {
        return false;
      }
    }
    first = false;
    if (!Push(band, new (std::nothrow) GRPPOINT(p2), counter) ||
        !Push(band, new (std::nothrow) GRPPOINT(p3), counter))
    {
      return false;
    }
  }
  return true;
}
