#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"

#include "GRPElement.h"
#include "GRPMesh.h"
#include "GRPObjectBuilder.h"
#include "GRPShape.h"
#include "XTrace.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr float EPSILON = 1e-11f;
// Distance from the line of its neighbours, relative to its longer edge, below which a vertex
// counts as lying on that line.
constexpr double FLAT = 1e-5;

void DeletePoints(XVECTOR<GRPPOINT*>& points)
{
  points.DeleteContents();
  points.DeleteAll();
}
} // namespace

GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR(
    GRPOBJECTBUILDER* builder)
    : GRPOBJECTBUILDERALGORITHM(builder)
{
  Clean();
}

void GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Clean()
{
  normal.Set(0.0f, 0.0f, 1.0f);
  zoffset = 0.0f;
}

bool GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::IsEar(const XVECTOR<GRPPOINT*>& points, GRPPOINT* candidate)
{
  GRPPOINT* next = nullptr;
  GRPPOINT* previous = nullptr;
  uint32_t count = 0, nextindex = 0, previousindex = 0;
  GRPOBJECTBUILDER::GetNeighbours(points, candidate, &next, &previous, &count, &nextindex, &previousindex);
  if (!next || !previous)
  {
    return false;
  }
  const GRPPOINT& c = *candidate;
  const double cross =
      (static_cast<double>(c.x) - previous->x) * (static_cast<double>(next->y) - previous->y) -
      (static_cast<double>(c.y) - previous->y) * (static_cast<double>(next->x) - previous->x);
  if (!(cross < EPSILON))
  {
    return false;
  }
  // Points outside the triangle's box can be neither inside it nor on its edges.
  const float minx = std::min({c.x, next->x, previous->x}) - EPSILON;
  const float maxx = std::max({c.x, next->x, previous->x}) + EPSILON;
  const float miny = std::min({c.y, next->y, previous->y}) - EPSILON;
  const float maxy = std::max({c.y, next->y, previous->y}) + EPSILON;
  for (uint32_t p = 0; p < count; p++)
  {
    const GRPPOINT& point = *points.Get(p);
    if (p == nextindex || p == previousindex || point.x < minx || point.x > maxx || point.y < miny ||
        point.y > maxy)
    {
      continue;
    }
    if (GRPOBJECTBUILDER::IsPointInTriangle(point, c, *next, *previous))
    {
      return false;
    }
  }
  return true;
}

GRPPOINT* GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::FindEar(const XVECTOR<GRPPOINT*>& points,
                                                               uint32_t& cursor)
{
  GRPPOINT* maxy = nullptr;
  GRPPOINT* minx = nullptr;
  GRPPOINT* miny = nullptr;
  GRPPOINT* maxx = nullptr;
  GRPOBJECTBUILDER::GetExtremePoints(points, &maxy, &minx, &miny, &maxx);
  GRPPOINT* candidates[] = {minx, maxx, maxy, miny};
  for (GRPPOINT* candidate : candidates)
  {
    if (candidate && IsEar(points, candidate))
    {
      return candidate;
    }
  }
  // The scan goes on where the last one stopped and takes the first ear it meets, so that long
  // outlines are not searched from their start at every step.
  const uint32_t count = points.GetSize();
  for (uint32_t step = 0; step < count; step++)
  {
    const uint32_t index = (cursor + step) % count;
    if (IsEar(points, points.Get(index)))
    {
      cursor = index;
      return points.Get(index);
    }
  }
  return nullptr;
}

GRPPOINT* GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::FindFlatVertex(const XVECTOR<GRPPOINT*>& points)
{
  const uint32_t count = points.GetSize();
  for (uint32_t p = 0; p < count; p++)
  {
    const GRPPOINT& c = *points.Get(p);
    const GRPPOINT& previous = *points.Get((p + count - 1) % count);
    const GRPPOINT& next = *points.Get((p + 1) % count);
    const double ax = static_cast<double>(c.x) - previous.x, ay = static_cast<double>(c.y) - previous.y;
    const double bx = static_cast<double>(next.x) - c.x, by = static_cast<double>(next.y) - c.y;
    const double cross = ax * by - ay * bx;
    // The vertex lies off the line of its longer edge by a negligible fraction of that edge: a
    // straight run, a spike or an edge of no length. Leaving it out changes the area by as little.
    if (std::fabs(cross) <= FLAT * std::max(ax * ax + ay * ay, bx * bx + by * by))
    {
      return points.Get(p);
    }
  }
  return nullptr;
}

bool GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Triangulate(const GRPSPLINE& contour,
                                                              XVECTOR<GRPPOINT*>& corners)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  const uint32_t n = anchors.GetSize();
  if (n < 3)
  {
    return true;
  }
  XVECTOR<GRPPOINT*> points;
  points.SetStep(n);
  for (uint32_t a = 0; a + 1 < n; a++)
  {
    GRPPOINT* point = new (std::nothrow) GRPPOINT(anchors.Get(a)->point);
    if (!point)
    {
      DeletePoints(points);
      return false;
    }
    point->tag = static_cast<int32_t>(points.GetSize());
    if (!points.Add(point))
    {
      delete point;
    }
  }

  const uint32_t firstcorner = corners.GetSize();
  const bool front = static_cast<double>(normal.z) > 0.0;
  uint32_t cursor = 0;
  bool clipped = false;
  bool filled = true;
  // A loop, not a recursion: outlines of many thousand points must not use up the stack.
  while (points.GetSize() >= 3)
  {
    GRPPOINT* ear = FindEar(points, cursor);
    if (!ear)
    {
      // Rounding leaves spikes and folds of no width (a flattened curve that overshoots its end by
      // a hair, a side of no length): such a vertex goes without a face, and clipping goes on.
      GRPPOINT* flat = FindFlatVertex(points);
      if (!flat)
      {
        filled = false;
        break;
      }
      points.Delete(flat);
      delete flat;
      if (cursor >= points.GetSize())
      {
        cursor = 0;
      }
      continue;
    }
    GRPPOINT* next = nullptr;
    GRPPOINT* previous = nullptr;
    uint32_t count = 0, nextindex = 0, previousindex = 0;
    GRPOBJECTBUILDER::GetNeighbours(points, ear, &next, &previous, &count, &nextindex, &previousindex);
    const bool degenerate =
        (ear->x == previous->x && ear->y == previous->y) || (ear->x == next->x && ear->y == next->y);
    if (!degenerate)
    {
      const GRPPOINT* order[3] = {ear, front ? previous : next, front ? next : previous};
      for (const GRPPOINT* source : order)
      {
        GRPPOINT* corner = new (std::nothrow) GRPPOINT(*source);
        if (!corner || !corners.Add(corner))
        {
          delete corner;
          filled = false;
          break;
        }
        corner->z += zoffset;
      }
      if (!filled)
      {
        break;
      }
    }
    points.Delete(ear);
    delete ear;
    clipped = true;
    if (cursor >= points.GetSize())
    {
      cursor = 0;
    }
  }

  if (!filled)
  {
    // A contour that runs counter-clockwise has no ear at all: it is refused without a word, as the
    // holes of a glyph are. Anything else left unfilled is a fault of the outline and is reported.
    GRPSPLINE rest;
    for (uint32_t p = 0; p < points.GetSize(); p++)
    {
      rest.Add(0, *points.Get(p));
    }
    if (clipped || !rest.IsCounterClockwise())
    {
      XTRACE::PrintLevel(
          4, XT("GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Execute : %d of %d points left unfilled"),
          static_cast<int32_t>(points.GetSize()), static_cast<int32_t>(n - 1));
    }
    while (corners.GetSize() > firstcorner)
    {
      GRPPOINT* corner = corners.GetLast();
      corners.DeleteLast();
      delete corner;
    }
  }
  DeletePoints(points);
  return filled;
}

GRPELEMENT* GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Execute(GRPSHAPE* shape)
{
  GRPELEMENT* element = new (std::nothrow) GRPELEMENT();
  GRPMESH* mesh = new (std::nothrow) GRPMESH();
  if (!element || !mesh)
  {
    delete element;
    delete mesh;
    return nullptr;
  }
  element->SetMesh(mesh);
  if (!shape || shape->contours.IsEmpty() || shape->contours.Get(0)->GetAnchors().GetSize() < 3)
  {
    return element;
  }
  XVECTOR<GRPPOINT*> corners;
  if (!Triangulate(*shape->contours.Get(0), corners))
  {
    delete element;
    return nullptr;
  }
  const float side = static_cast<double>(normal.z) > 0.0 ? 1.0f : -1.0f;
  XVECTOR<GRPFACE*>& faces = mesh->GetFaces();
  faces.SetStep(corners.GetSize() / 3 + 1);
  bool made = true;
  for (uint32_t c = 0; c + 2 < corners.GetSize() && made; c += 3)
  {
    GRPFACE* face = new (std::nothrow) GRPFACE();
    made = face && faces.Add(face);
    if (!made)
    {
      delete face;
      break;
    }
    for (uint32_t k = 0; k < 3 && made; k++)
    {
      GRPPOINT* corner = corners.Get(c + k);
      face->vertexindices[k] = corner->tag;
      face->normals[k] = new (std::nothrow) GRPPOINT(0.0f, 0.0f, side);
      made = face->normals[k] && face->AddPoint(corner);
      if (made)
      {
        corners.Set(c + k, nullptr);
      }
    }
    face->facenormal.Set(0.0f, 0.0f, 1.0f);
  }
  corners.DeleteContents();
  corners.DeleteAll();
  if (!made)
  {
    delete element;
    return nullptr;
  }
  return element;
}
