#include "GRPObjectBuilderAlgorithmStroke.h"

#include "GRPVector.h"
#include "XTrace.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Relative size of the cross product of two unit directions below which they count as parallel.
constexpr float PARALLEL = 1e-6f;
// Relative size of a segment below which it counts as having no length.
constexpr float NEGLIGIBLE = 1e-6f;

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
    // A segment of no length, or of a length lost in the rounding of its coordinates (flattened
    // curves overshoot their end by that much), has no direction to lay a band along.
    const float size = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), 1.0f});
    if (std::fabs(d.x) <= NEGLIGIBLE * size && std::fabs(d.y) <= NEGLIGIBLE * size)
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
    const GRPVECTOR previous = previousdirection;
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
      GRPPOINT* q2 = band.Get(c - 2);
      GRPPOINT* q3 = band.Get(c - 1);
      // The crossings of the outer edges and of the inner edges lie along the bisector of the two
      // edge normals, at the widths divided by the cosine of half the turn. Worked out this way
      // they stay put for nearly parallel edges, where intersecting the edge lines loses all
      // precision and throws the points far off.
      const double mx = -static_cast<double>(previous.y) - d.y;
      const double my = static_cast<double>(previous.x) + d.x;
      const double length = std::sqrt(mx * mx + my * my);
      // Segments that turn straight back have no miter point: they get the wedge.
      const bool reversed = length < PARALLEL;
      GRPPOINT x(p0), y(p1);
      if (!reversed)
      {
        const double ux = mx / length, uy = my / length;
        const double scale = 1.0 / (ux * px + uy * py);
        x.x = static_cast<float>(a.x + ux * outerwidth * scale);
        x.y = static_cast<float>(a.y + uy * outerwidth * scale);
        y.x = static_cast<float>(a.x - ux * innerwidth * scale);
        y.y = static_cast<float>(a.y - uy * innerwidth * scale);
      }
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
