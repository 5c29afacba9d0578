#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"

#include "GRPEarClipper.h"
#include "GRPElement.h"
#include "GRPMesh.h"
#include "GRPObjectBuilder.h"
#include "GRPOutlineUntangler.h"
#include "GRPPlaneTests.h"
#include "GRPShape.h"
#include "XTrace.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr float EPSILON = 1e-11f;

// The nearest point of the list in one direction (step 1 forwards, count - 1 backwards) that is not
// at the same place as point index; null when all are.
const GRPPOINT* DistinctNeighbour(const XVECTOR<GRPPOINT*>& points, uint32_t index, uint32_t step)
{
  const uint32_t count = points.GetSize();
  const GRPPOINT& place = *points.Get(index);
  for (uint32_t other = (index + step) % count; other != index; other = (other + step) % count)
  {
    const GRPPOINT* candidate = points.Get(other);
    if (candidate->x != place.x || candidate->y != place.y)
    {
      return candidate;
    }
  }
  return nullptr;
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
  // A point on the line between its neighbours is no ear, as the clipping has it: it waits for a
  // neighbour to go.
  if (!(cross < EPSILON) || (cross == 0.0 && grpplane::Between(*previous, *next, c)))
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
    // A point on a corner blocks the ear when the outline runs from it into the triangle.
    const GRPPOINT* corners[3] = {&c, next, previous};
    for (int k = 0; k < 3; k++)
    {
      if (point.x != corners[k]->x || point.y != corners[k]->y)
      {
        continue;
      }
      const GRPPOINT* before = DistinctNeighbour(points, p, count - 1);
      const GRPPOINT* after = DistinctNeighbour(points, p, 1);
      if (before && after &&
          GRPEARCLIPPER::EntersCorner(*corners[k], *corners[(k + 1) % 3], *corners[(k + 2) % 3], *before,
                                      *after))
      {
        return false;
      }
    }
  }
  return true;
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
  // Working storage kept by each thread: its arrays keep their room from one contour to the next
  // instead of being allocated afresh for every one.
  thread_local GRPEARCLIPPER clipper;
  thread_local std::vector<GRPPOINT> points;
  thread_local std::vector<uint32_t> triangles;
  points.clear();
  triangles.clear();
  // The closing anchor repeats the first and is left out.
  for (uint32_t a = 0; a + 1 < n; a++)
  {
    points.push_back(anchors.Get(a)->point);
    points.back().tag = static_cast<int32_t>(a);
  }
  const uint32_t firstcorner = corners.GetSize();
  // An outline that crosses itself (holes reaching out of it or across one another, contours
  // overlapping) would let ears reach across its own edges and cover what it does not wind around,
  // and leave loops no ear can take. It is cut into the loops bounding what it winds around
  // clockwise, and those are filled, holes bridged in: only regions wound the other way are left
  // out. So is an outline the clipping cannot fill whole, or one it refuses as running
  // counter-clockwise, in case it touches itself and winds clockwise around some of its loops. An
  // outline crossing itself too often for that is clipped as it is, keeping the triangles found.
  thread_local GRPOUTLINEUNTANGLER untangler;
  thread_local std::vector<GRPPOINT> own;
  own.assign(points.begin(), points.end());
  const bool tangled = untangler.IsTangled(own);
  GRPEARCLIPPER::RESULT result = GRPEARCLIPPER::GRPEARCLIPPER_UNFILLED;
  if (!tangled)
  {
    result = clipper.Clip(points, triangles);
    if (result == GRPEARCLIPPER::GRPEARCLIPPER_FILLED)
    {
      return AddCorners(points, triangles, corners, firstcorner);
    }
  }
  std::vector<std::vector<GRPPOINT>> loops;
  uint32_t leftloops = 0, leftpoints = 0;
  bool made = true;
  if (!builder || !untangler.Untangle(own, loops))
  {
    if (tangled)
    {
      result = clipper.Clip(points, triangles);
    }
    // A contour that runs counter-clockwise is refused without a word, as the holes of a glyph are.
    if (result == GRPEARCLIPPER::GRPEARCLIPPER_REFUSED)
    {
      return false;
    }
    leftloops = clipper.GetUnfilledLoops();
    leftpoints = clipper.GetUnfilled();
    made = AddCorners(points, triangles, corners, firstcorner);
  }
  else if (loops.empty())
  {
    // Nothing wound clockwise: a hole, refused without a word as above.
    return false;
  }
  else
  {
    leftloops = untangler.GetWrongLoops();
    leftpoints = untangler.GetWrongPoints();
    GRPSHAPE untangled;
    for (size_t l = 0; l < loops.size() && made; l++)
    {
      GRPSPLINE* loop = new (std::nothrow) GRPSPLINE();
      made = loop && untangled.contours.Add(loop);
      if (!made)
      {
        delete loop;
      }
      for (size_t k = 0; k <= loops[l].size() && made; k++)
      {
        made = loop->Add(GRPANCHORPOINT_PLAIN, loops[l][k % loops[l].size()]);
      }
    }
    std::unique_ptr<GRPSHAPE> merged(made ? builder->MergeHoles(untangled) : nullptr);
    made = merged != nullptr;
    for (uint32_t c = 0; made && c < merged->contours.GetSize(); c++)
    {
      const XVECTOR<GRPANCHORPOINT*>& loopanchors = merged->contours.Get(c)->GetAnchors();
      points.clear();
      triangles.clear();
      for (uint32_t a = 0; a + 1 < loopanchors.GetSize(); a++)
      {
        points.push_back(loopanchors.Get(a)->point);
      }
      const GRPEARCLIPPER::RESULT loopresult = clipper.Clip(points, triangles);
      if (loopresult == GRPEARCLIPPER::GRPEARCLIPPER_REFUSED)
      {
        leftloops++;
        leftpoints += static_cast<uint32_t>(points.size());
      }
      else if (loopresult == GRPEARCLIPPER::GRPEARCLIPPER_UNFILLED)
      {
        leftloops += clipper.GetUnfilledLoops();
        leftpoints += clipper.GetUnfilled();
      }
      made = AddCorners(points, triangles, corners, firstcorner);
    }
  }
  if (!made)
  {
    return false;
  }
  if (leftloops)
  {
    XTRACE::PrintLevel(
        XTRACELEVEL_ERROR,
        XT("GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Execute : %d of %d points in %d loops left "
           "unfilled"),
        static_cast<int32_t>(leftpoints), static_cast<int32_t>(n - 1), static_cast<int32_t>(leftloops));
  }
  return leftloops == 0;
}

bool GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::AddCorners(const std::vector<GRPPOINT>& points,
                                                             const std::vector<uint32_t>& triangles,
                                                             XVECTOR<GRPPOINT*>& corners,
                                                             uint32_t firstcorner)
{
  corners.SetStep(static_cast<uint32_t>(triangles.size()) + 1);
  const bool front = static_cast<double>(normal.z) > 0.0;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3)
  {
    const uint32_t order[3] = {triangles[t], triangles[t + (front ? 1 : 2)], triangles[t + (front ? 2 : 1)]};
    for (uint32_t source : order)
    {
      GRPPOINT* corner = new (std::nothrow) GRPPOINT(points[source]);
      if (!corner || !corners.Add(corner))
      {
        delete corner;
        while (corners.GetSize() > firstcorner)
        {
          delete corners.GetLast();
          corners.DeleteLast();
        }
        return false;
      }
      corner->z += zoffset;
    }
  }
  return true;
}

GRPELEMENT* GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Execute(GRPSHAPE* shape)
{
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element)
    return nullptr;
  GRPMESH* mesh = element->GetMesh();
  if (!shape || shape->contours.IsEmpty() || shape->contours.Get(0)->GetAnchors().GetSize() < 3)
  {
    return element;
  }
  // The count of the contour's points is not stored on the mesh: the one count it keeps per face is
  // the vertices per face, which GetNumFaces divides the index count by, and must stay 3.
  // A contour filled in part keeps the triangles found, as a glyph whose outline crosses itself
  // keeps what can be filled of it; Triangulate has traced the loss.
  XVECTOR<GRPPOINT*> corners;
  if (!Triangulate(*shape->contours.Get(0), corners) && corners.IsEmpty())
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
