#include "GRPObjectBuilder.h"

#include "GRPBezierSpline.h"
#include "GRPElement.h"
#include "GRPFontManager.h"
#include "GRPMesh.h"
#include "GRPObjectBuilderAlgorithm.h"
#include "GRPObjectBuilderAlgorithmStroke.h"
#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"
#include "GRPObjectLibrary.h"
#include "GRPShaderProgram.h"
#include "XFactory.h"
#include "XGuardedInstance.h"
#include "XMutex.h"
#include "XTrace.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace
{
constexpr float EPSILON = 1e-11f;

XGUARDEDINSTANCE<GRPOBJECTBUILDER> instance;

bool SamePosition(const GRPPOINT& a, const GRPPOINT& b)
{
  return a.x == b.x && a.y == b.y;
}

// Appends a new anchor; false when memory runs out.
bool Append(GRPSPLINE* contour, int32_t type, float x, float y)
{
  return contour->Add(type, GRPPOINT(x, y, 0.0f));
}

// Each anchor's point index becomes its position in the contour.
void NumberAnchors(GRPSPLINE* contour)
{
  XVECTOR<GRPANCHORPOINT*>& anchors = contour->GetAnchors();
  for (uint32_t index = 0; index < anchors.GetSize(); index++)
  {
    anchors.Get(index)->point.tag = static_cast<int32_t>(index);
  }
}

// Counter-clockwise angle in [0, 2 pi) from the direction towards the outer contour's previous
// distinct anchor to the direction towards the hole.
float GetBridgeAngle(const GRPSPLINE& outer, int32_t vertex, const GRPPOINT& target)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = outer.GetAnchors();
  const int32_t count = static_cast<int32_t>(anchors.GetSize());
  const GRPPOINT& origin = anchors.Get(static_cast<uint32_t>(vertex))->point;
  const GRPPOINT* previous = &origin;
  for (int32_t step = 1; step < count && SamePosition(*previous, origin); step++)
  {
    previous = &anchors.Get(static_cast<uint32_t>((vertex - step + count) % count))->point;
  }
  const double px = previous->x - origin.x;
  const double py = previous->y - origin.y;
  const double bx = target.x - origin.x;
  const double by = target.y - origin.y;
  double angle = std::atan2(px * by - py * bx, px * bx + py * by);
  if (angle < 0.0)
  {
    angle += 2.0 * M_PI;
  }
  return static_cast<float>(angle);
}
// One corner of a face under construction: position, normal and texture coordinate.
struct CORNER
{
  float x, y, z;
  float u, v;
};

// Appends a face of three corners with the normal to every corner; false when memory runs out.
bool AddFace(XVECTOR<GRPFACE*>& faces, const CORNER (&corners)[3], float nx, float ny, float nz)
{
  GRPFACE* face = new (std::nothrow) GRPFACE();
  if (!face || !faces.Add(face))
  {
    delete face;
    return false;
  }
  for (int k = 0; k < 3; k++)
  {
    GRPPOINT* position = new (std::nothrow) GRPPOINT(corners[k].x, corners[k].y, corners[k].z);
    if (!position || !face->AddPoint(position))
    {
      delete position;
      return false;
    }
    face->texturecoordinates[k] = new (std::nothrow) GRPPOINT(corners[k].u, corners[k].v, 0.0f);
    face->normals[k] = new (std::nothrow) GRPPOINT(nx, ny, nz);
    if (!face->texturecoordinates[k] || !face->normals[k])
    {
      return false;
    }
    face->vertexindices[k] = k;
  }
  face->facenormal.Set(nx, ny, nz);
  return true;
}

// A new element owning a new mesh filled from the faces, which are deleted; null on failure.
GRPELEMENT* ElementFromFaces(XVECTOR<GRPFACE*>& faces, bool complete)
{
  GRPELEMENT* element = complete ? GRPELEMENT::CreateWithMesh() : nullptr;
  const bool copied = element && element->GetMesh()->CopyFaces(faces);
  faces.DeleteContents();
  faces.DeleteAll();
  if (!copied)
  {
    delete element;
    return nullptr;
  }
  return element;
}

// Texture coordinates of every vertex from its x and y by the widget mapping.
void MapTexture(GRPELEMENT* element, float w, float h, float uw, float uh, float ux, float uy)
{
  GRPMESH* mesh = element->GetMesh();
  GRPVERTEX* vertices = mesh->GetVertexData();
  for (int32_t v = 0; vertices && v < mesh->GetNumVertex(); v++)
  {
    vertices[v].texcoord[0] = ux + (vertices[v].position[0] / w) * uw;
    vertices[v].texcoord[1] = uy + (vertices[v].position[1] / h) * uh;
  }
  mesh->SetUploaded(false);
}
} // namespace

GRPOBJECTBUILDER* GRPOBJECTBUILDER::GetInstance()
{
  return instance.Get([] { return new (std::nothrow) GRPOBJECTBUILDER(); });
}

void GRPOBJECTBUILDER::DelInstance()
{
  instance.Delete();
}

GRPOBJECTBUILDER::GRPOBJECTBUILDER()
{
  Clean();
  Ini();
}

GRPOBJECTBUILDER::~GRPOBJECTBUILDER()
{
  // The fonts' glyph elements go first; the shared meshes the builder made (the cube) go with the
  // object library.
  delete fontmanager;
  GRPOBJECTLIBRARY::DelInstance();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (mutex && factory)
  {
    factory->DeleteMutex(mutex);
  }
  Clean();
}

void GRPOBJECTBUILDER::Clean()
{
  mutex = nullptr;
  fontmanager = nullptr;
}

bool GRPOBJECTBUILDER::Ini()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!mutex && factory)
  {
    mutex = factory->CreateMutex();
  }
  if (!fontmanager)
  {
    fontmanager = new (std::nothrow) GRPFONTMANAGER();
  }
  return mutex != nullptr && fontmanager != nullptr;
}

GRPSPLINE* GRPOBJECTBUILDER::FlattenSpline(const GRPSPLINE& contour, int steps)
{
  GRPSPLINE* result = new (std::nothrow) GRPSPLINE();
  if (!result)
  {
    return nullptr;
  }
  // The outline's tag holds the contour's curve step count; the start index is carried along.
  result->tag = steps != 0 ? steps : contour.tag;
  if (result->tag < 1)
  {
    result->tag = 1;
  }
  result->startIndex = contour.startIndex;

  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  const uint32_t count = anchors.GetSize();
  uint32_t i = 0;
  while (i < count)
  {
    const GRPANCHORPOINT* anchor = anchors.Get(i);
    switch (anchor->type)
    {
    case 0:
      if (!result->Add(0, anchor->point))
      {
        delete result;
        return nullptr;
      }
      i++;
      break;
    case 1:
    {
      if (i + 2 >= count)
      {
        delete result;
        return nullptr;
      }
      const GRPANCHORPOINT* end = anchors.Get(i + 1);
      const GRPANCHORPOINT* control = anchors.Get(i + 2);
      if (end->type != 1 || control->type != 3)
      {
        i++;
        break;
      }
      GRPSPLINE* curve =
          CreateBezierContour(anchor->point, end->point, control->point, static_cast<unsigned>(result->tag));
      if (!curve)
      {
        delete result;
        return nullptr;
      }
      const XVECTOR<GRPANCHORPOINT*>& points = curve->GetAnchors();
      for (uint32_t p = 1; p < points.GetSize(); p++)
      {
        if (!result->Add(0, points.Get(p)->point))
        {
          delete curve;
          delete result;
          return nullptr;
        }
      }
      delete curve;
      i += 3;
      break;
    }
    case 2:
    {
      // A cubic run needs its two controls and its end; a cut-short run is refused like a quadratic.
      if (i + 3 >= count)
      {
        delete result;
        return nullptr;
      }
      GRPSPLINE run;
      GRPSPLINE* curve = nullptr;
      bool copied = true;
      for (uint32_t r = i; r < i + 4 && copied; r++)
      {
        copied = run.Add(anchors.Get(r)->type, anchors.Get(r)->point);
      }
      if (copied)
      {
        curve = CreateCubicSpline(run, result->tag);
      }
      if (!curve)
      {
        delete result;
        return nullptr;
      }
      const XVECTOR<GRPANCHORPOINT*>& points = curve->GetAnchors();
      for (uint32_t p = 0; p + 1 < points.GetSize(); p++)
      {
        if (!result->Add(0, points.Get(p)->point))
        {
          delete curve;
          delete result;
          return nullptr;
        }
      }
      delete curve;
      i += 4;
      break;
    }
    default:
      i++;
      break;
    }
  }
  return result;
}

GRPELEMENT* GRPOBJECTBUILDER::ApplyAlgorithm(GRPSHAPE* shape, GRPOBJECTBUILDERALGORITHM* algorithm)
{
  if (mutex)
  {
    mutex->Lock();
  }
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element)
  {
    if (mutex)
    {
      mutex->UnLock();
    }
    return nullptr;
  }
  const uint32_t count = shape && algorithm ? shape->contours.GetSize() : 0;
  if (count && !shape->contours.Get(0)->GetAnchors().IsEmpty())
  {
    for (uint32_t c = count; c > 0 && element; c--)
    {
      GRPSHAPE single;
      GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
      if (!contour || !single.contours.Add(contour))
      {
        delete contour;
        continue;
      }
      const XVECTOR<GRPANCHORPOINT*>& anchors = shape->contours.Get(c - 1)->GetAnchors();
      for (uint32_t a = 0; a < anchors.GetSize(); a++)
      {
        contour->Add(anchors.Get(a)->type, anchors.Get(a)->point);
      }
      GRPELEMENT* part = algorithm->Execute(&single);
      if (!part)
      {
        continue;
      }
      // A part without faces adds nothing; its mesh has no arrays to expand.
      if (part->GetNumFaces() > 0 && (!part->SetFaceBuffers() || !element->Merge(part)))
      {
        delete element;
        element = nullptr;
      }
      delete part;
    }
  }
  if (mutex)
  {
    mutex->UnLock();
  }
  return element;
}

GRPSHAPE* GRPOBJECTBUILDER::FlattenShape(const GRPSHAPE& shape, int steps)
{
  GRPSHAPE* result = new (std::nothrow) GRPSHAPE();
  if (!result)
  {
    return nullptr;
  }
  for (uint32_t c = 0; c < shape.contours.GetSize(); c++)
  {
    GRPSPLINE* contour = FlattenSpline(*shape.contours.Get(c), steps);
    if (contour && !result->contours.Add(contour))
    {
      delete contour;
    }
  }
  return result;
}

GRPSPLINE* GRPOBJECTBUILDER::CreateCubicSpline(const GRPSPLINE& run, int steps)
{
  GRPBEZIERSPLINE spline;
  return spline.CreateFromOutline(run, steps);
}

float GRPOBJECTBUILDER::GetDistanceSquared(const GRPPOINT& a, const GRPPOINT& b)
{
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return dx * dx + dy * dy;
}

int32_t GRPOBJECTBUILDER::GetContainingContour(int32_t contour, const GRPSHAPE& shape)
{
  const int32_t count = static_cast<int32_t>(shape.contours.GetSize());
  if (contour < 0 || contour >= count)
  {
    return -1;
  }
  auto inside = [&shape](int32_t inner, int32_t outer)
  {
    const XVECTOR<GRPANCHORPOINT*>& anchors = shape.contours.Get(static_cast<uint32_t>(inner))->GetAnchors();
    const GRPSPLINE* container = shape.contours.Get(static_cast<uint32_t>(outer));
    for (uint32_t a = 0; a < anchors.GetSize(); a++)
    {
      if (container->IsPointInside(*anchors.Get(a)))
      {
        return true;
      }
    }
    return false;
  };
  std::vector<int32_t> containers;
  for (int32_t i = 0; i < count; i++)
  {
    if (i != contour && inside(contour, i))
    {
      containers.push_back(i);
    }
  }
  if (containers.size() % 2 == 0)
  {
    return -1;
  }
  // The hole belongs to the innermost of its containers, the one lying inside most of the others;
  // among equals the highest-indexed. That container is an outer contour itself, so no hole is
  // left without one.
  int32_t best = -1;
  int32_t bestdepth = -1;
  for (int32_t candidate : containers)
  {
    int32_t depth = 0;
    for (int32_t other : containers)
    {
      if (other != candidate && inside(candidate, other))
      {
        depth++;
      }
    }
    if (depth >= bestdepth)
    {
      best = candidate;
      bestdepth = depth;
    }
  }
  return best;
}

GRPANCHORPOINT* GRPOBJECTBUILDER::GetNearestVertex(GRPSPLINE* contour, const GRPPOINT* point, float* distance)
{
  if (!contour || !point || contour->GetAnchors().IsEmpty())
  {
    return nullptr;
  }
  XVECTOR<GRPANCHORPOINT*>& anchors = contour->GetAnchors();
  GRPANCHORPOINT* best = anchors.GetLast();
  float bestdistance = GetDistanceSquared(best->point, *point);
  for (uint32_t a = 0; a < anchors.GetSize(); a++)
  {
    const float d = GetDistanceSquared(anchors.Get(a)->point, *point);
    if (d < bestdistance)
    {
      best = anchors.Get(a);
      bestdistance = d;
    }
  }
  if (distance)
  {
    *distance = bestdistance;
  }
  return best;
}

GRPANCHORPOINT* GRPOBJECTBUILDER::GetNearestVertexPair(GRPSPLINE* hole, GRPSPLINE* outer,
                                                       GRPANCHORPOINT** outeranchor)
{
  GRPANCHORPOINT* holeanchor = nullptr;
  float best = 0.0f;
  XVECTOR<GRPANCHORPOINT*>& anchors = outer->GetAnchors();
  for (uint32_t a = 0; a < anchors.GetSize(); a++)
  {
    float d = 0.0f;
    GRPANCHORPOINT* nearest = GetNearestVertex(hole, &anchors.Get(a)->point, &d);
    if (nearest && (!holeanchor || d <= best))
    {
      holeanchor = nearest;
      best = d;
      *outeranchor = anchors.Get(a);
    }
  }
  return holeanchor;
}

bool GRPOBJECTBUILDER::IsBridgeClear(const GRPSHAPE& shape, const GRPPOINT& a, const GRPPOINT& b,
                                     const XVECTOR<GRPSEAM*>& seams)
{
  auto blocks = [&a, &b](const GRPPOINT& e0, const GRPPOINT& e1)
  {
    // Edges meeting the bridge at one of its ends do not block it.
    if (SamePosition(e0, a) || SamePosition(e0, b) || SamePosition(e1, a) || SamePosition(e1, b))
    {
      return false;
    }
    return SegmentsCross(a, b, e0, e1);
  };
  for (uint32_t c = 0; c < shape.contours.GetSize(); c++)
  {
    const XVECTOR<GRPANCHORPOINT*>& anchors = shape.contours.Get(c)->GetAnchors();
    const uint32_t count = anchors.GetSize();
    for (uint32_t e = 0; e < count; e++)
    {
      if (blocks(anchors.Get(e)->point, anchors.Get((e + 1) % count)->point))
      {
        return false;
      }
    }
  }
  for (uint32_t s = 0; s < seams.GetSize(); s++)
  {
    if (blocks(seams.Get(s)->outeranchor->point, seams.Get(s)->holeanchor->point))
    {
      return false;
    }
  }
  return true;
}

GRPANCHORPOINT* GRPOBJECTBUILDER::GetVisibleVertexPair(const GRPSHAPE& shape, GRPSPLINE* hole,
                                                       GRPSPLINE* outer, const XVECTOR<GRPSEAM*>& seams,
                                                       GRPANCHORPOINT** outeranchor)
{
  struct CANDIDATE
  {
    float distance;
    uint32_t outervertex;
    GRPANCHORPOINT* outer;
    GRPANCHORPOINT* hole;
  };
  // Shortest first; among equals the later outer vertex, as the plain nearest pair has it.
  auto order = [](const CANDIDATE& l, const CANDIDATE& r)
  { return l.distance != r.distance ? l.distance < r.distance : l.outervertex > r.outervertex; };
  XVECTOR<GRPANCHORPOINT*>& outeranchors = outer->GetAnchors();
  XVECTOR<GRPANCHORPOINT*>& holeanchors = hole->GetAnchors();
  std::vector<CANDIDATE> candidates;

  // First each outer vertex with its nearest hole vertex, then each hole vertex with its nearest
  // outer vertex: the nearest pair is usually visible, and the second round finds bridges the
  // first hides behind a nearer but blocked hole vertex.
  for (int round = 0; round < 2; round++)
  {
    candidates.clear();
    XVECTOR<GRPANCHORPOINT*>& from = round == 0 ? outeranchors : holeanchors;
    for (uint32_t a = 0; a < from.GetSize(); a++)
    {
      float d = 0.0f;
      GRPANCHORPOINT* nearest = GetNearestVertex(round == 0 ? hole : outer, &from.Get(a)->point, &d);
      if (!nearest)
      {
        continue;
      }
      GRPANCHORPOINT* o = round == 0 ? from.Get(a) : nearest;
      GRPANCHORPOINT* h = round == 0 ? nearest : from.Get(a);
      candidates.push_back({d, static_cast<uint32_t>(outeranchors.Find(o)), o, h});
    }
    std::sort(candidates.begin(), candidates.end(), order);
    for (const CANDIDATE& candidate : candidates)
    {
      if (IsBridgeClear(shape, candidate.outer->point, candidate.hole->point, seams))
      {
        *outeranchor = candidate.outer;
        return candidate.hole;
      }
    }
  }
  return nullptr;
}

GRPSHAPE* GRPOBJECTBUILDER::MergeHoles(const GRPSHAPE& shape)
{
  if (shape.contours.GetSize() < 2)
  {
    return shape.Copy();
  }

  // Index of the anchor object, searched from the end so that equal coordinates never mix up two
  // anchors.
  auto indexof = [](GRPSPLINE* contour, const GRPANCHORPOINT* anchor)
  {
    const XVECTOR<GRPANCHORPOINT*>& anchors = contour->GetAnchors();
    for (int32_t a = static_cast<int32_t>(anchors.GetSize()) - 1; a >= 0; a--)
    {
      if (anchors.Get(static_cast<uint32_t>(a)) == anchor)
      {
        return a;
      }
    }
    return -1;
  };

  std::vector<int32_t> outers;
  XVECTOR<GRPSEAM*> seams;
  bool failed = false;
  for (uint32_t c = 0; c < shape.contours.GetSize() && !failed; c++)
  {
    GRPSPLINE* contour = shape.contours.Get(c);
    const int32_t container = GetContainingContour(static_cast<int32_t>(c), shape);
    if (container < 0)
    {
      outers.push_back(static_cast<int32_t>(c));
      continue;
    }
    if (contour->GetAnchors().IsEmpty())
    {
      continue;
    }
    GRPSEAM* seam = new (std::nothrow) GRPSEAM();
    if (!seam || !seams.Add(seam))
    {
      delete seam;
      failed = true;
      break;
    }
    seam->hole = contour;
    seam->outer = shape.contours.Get(static_cast<uint32_t>(container));
    seam->holecontour = static_cast<int32_t>(c);
    seam->outercontour = container;
  }

  // Bridges are planned hole by hole, each clear of every contour and of the bridges before it;
  // only when every bridge of a hole is blocked does it take the plain nearest pair.
  XVECTOR<GRPSEAM*> planned;
  for (uint32_t s = 0; s < seams.GetSize() && !failed; s++)
  {
    GRPSEAM* seam = seams.Get(s);
    seam->holeanchor = GetVisibleVertexPair(shape, seam->hole, seam->outer, planned, &seam->outeranchor);
    if (!seam->holeanchor)
    {
      seam->holeanchor = GetNearestVertexPair(seam->hole, seam->outer, &seam->outeranchor);
    }
    seam->holevertex = indexof(seam->hole, seam->holeanchor);
    seam->outervertex = indexof(seam->outer, seam->outeranchor);
    seam->angle = GetBridgeAngle(*seam->outer, seam->outervertex, seam->holeanchor->point);
    failed = !planned.Add(seam);
  }

  GRPSHAPE* result = failed ? nullptr : new (std::nothrow) GRPSHAPE();
  if (!result || outers.empty())
  {
    seams.DeleteContents();
    seams.DeleteAll();
    return result;
  }

  std::vector<GRPSEAM*> sorted;
  for (uint32_t s = 0; s < seams.GetSize(); s++)
  {
    sorted.push_back(seams.Get(s));
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const GRPSEAM* l, const GRPSEAM* r)
                   {
                     if (l->outercontour != r->outercontour)
                     {
                       return l->outercontour < r->outercontour;
                     }
                     if (l->outervertex != r->outervertex)
                     {
                       return l->outervertex < r->outervertex;
                     }
                     return l->angle < r->angle;
                   });

  auto add = [&result, &failed](const GRPANCHORPOINT* anchor)
  {
    if (!failed && !result->AddPoint(anchor->type, anchor->point))
    {
      failed = true;
    }
  };
  size_t j = 0;
  for (size_t k = 0; k < outers.size() && !failed; k++)
  {
    GRPSPLINE* outer = shape.contours.Get(static_cast<uint32_t>(outers[k]));
    const XVECTOR<GRPANCHORPOINT*>& anchors = outer->GetAnchors();
    if (k > 0)
    {
      NumberAnchors(result->contours.GetLast());
      GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
      if (!contour || !result->contours.Add(contour))
      {
        delete contour;
        failed = true;
        break;
      }
    }
    int32_t i = 0;
    while (!failed)
    {
      const bool seamhere = j < sorted.size() && sorted[j]->outer == outer;
      const int32_t limit = seamhere ? sorted[j]->outervertex : static_cast<int32_t>(anchors.GetSize());
      for (; i < limit; i++)
      {
        add(anchors.Get(static_cast<uint32_t>(i)));
      }
      if (!seamhere)
      {
        break;
      }
      const GRPSEAM* seam = sorted[j];
      const XVECTOR<GRPANCHORPOINT*>& holeanchors = seam->hole->GetAnchors();
      add(anchors.Get(static_cast<uint32_t>(i)));
      for (uint32_t h = static_cast<uint32_t>(seam->holevertex); h < holeanchors.GetSize(); h++)
      {
        add(holeanchors.Get(h));
      }
      for (uint32_t h = 0; h < static_cast<uint32_t>(seam->holevertex); h++)
      {
        add(holeanchors.Get(h));
      }
      add(seam->holeanchor);
      j++;
    }
  }
  seams.DeleteContents();
  seams.DeleteAll();
  if (failed)
  {
    delete result;
    return nullptr;
  }
  if (!result->contours.IsEmpty())
  {
    NumberAnchors(result->contours.GetLast());
  }
  return result;
}

void GRPOBJECTBUILDER::GetExtremePoints(const XVECTOR<GRPPOINT*>& points, GRPPOINT** maxy, GRPPOINT** minx,
                                        GRPPOINT** miny, GRPPOINT** maxx)
{
  if (points.IsEmpty())
  {
    return;
  }
  *maxy = *minx = *miny = *maxx = points.Get(0);
  for (uint32_t p = 1; p < points.GetSize(); p++)
  {
    GRPPOINT* point = points.Get(p);
    if (point->y > (*maxy)->y)
    {
      *maxy = point;
    }
    if (point->x < (*minx)->x)
    {
      *minx = point;
    }
    if (point->y < (*miny)->y)
    {
      *miny = point;
    }
    if (point->x > (*maxx)->x)
    {
      *maxx = point;
    }
  }
}

void GRPOBJECTBUILDER::GetNeighbours(const XVECTOR<GRPPOINT*>& points, const GRPPOINT* point, GRPPOINT** next,
                                     GRPPOINT** previous, uint32_t* count, uint32_t* nextindex,
                                     uint32_t* previousindex)
{
  const uint32_t n = points.GetSize();
  uint32_t i = 0;
  for (uint32_t p = n; p > 0; p--)
  {
    if (points.Get(p - 1) == point)
    {
      i = p - 1;
      break;
    }
  }
  *count = n;
  if (n == 0)
  {
    *next = *previous = nullptr;
    *nextindex = *previousindex = 0;
    return;
  }
  *nextindex = (i + 1) % n;
  *previousindex = (n + i - 1) % n;
  *next = points.Get(*nextindex);
  *previous = points.Get(*previousindex);
}

bool GRPOBJECTBUILDER::IsPointOnSegment(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& p)
{
  // Segments running towards smaller x are tested from their other end; nearly vertical ones by x.
  if (b.x - a.x <= EPSILON && a.x - b.x > EPSILON)
  {
    return IsPointOnSegment(b, a, p);
  }
  const float lowy = std::min(a.y, b.y);
  const float highy = std::max(a.y, b.y);
  if (b.x - a.x > EPSILON)
  {
    const float liney = a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
    return std::fabs(liney - p.y) < EPSILON && p.x >= a.x && p.x <= b.x && p.y >= lowy && p.y <= highy;
  }
  return std::fabs(p.x - a.x) < EPSILON && p.y >= lowy && p.y <= highy;
}

bool GRPOBJECTBUILDER::IsPointInTriangle(const GRPPOINT& p, const GRPPOINT& c, const GRPPOINT& n,
                                         const GRPPOINT& r)
{
  auto same = [&p](const GRPPOINT& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  if (same(c) || same(n) || same(r))
  {
    return false;
  }
  if (IsPointOnSegment(c, n, p) || IsPointOnSegment(c, r, p) || IsPointOnSegment(n, r, p))
  {
    return true;
  }
  // Double precision throughout: in single precision the products of long thin triangles cancel
  // out and points lying inside them slip through.
  const double ex = static_cast<double>(r.x) - c.x, ey = static_cast<double>(r.y) - c.y;
  const double ez = static_cast<double>(r.z) - c.z;
  const double fx = static_cast<double>(n.x) - c.x, fy = static_cast<double>(n.y) - c.y;
  const double fz = static_cast<double>(n.z) - c.z;
  const double gx = static_cast<double>(p.x) - c.x, gy = static_cast<double>(p.y) - c.y;
  const double gz = static_cast<double>(p.z) - c.z;
  const double ee = ex * ex + ey * ey + ez * ez;
  const double ff = fx * fx + fy * fy + fz * fz;
  const double gg = gx * gx + gy * gy + gz * gz;
  if (ee <= EPSILON || ff <= EPSILON || gg <= EPSILON)
  {
    return false;
  }
  const double ef = ex * fx + ey * fy + ez * fz;
  const double eg = ex * gx + ey * gy + ez * gz;
  const double fg = fx * gx + fy * gy + fz * gz;
  const double denominator = ee * ff - ef * ef;
  if (denominator < EPSILON)
  {
    return false;
  }
  const double u = (ff * eg - ef * fg) / denominator;
  const double w = (ee * fg - ef * eg) / denominator;
  return u >= 0.0 && w >= 0.0 && u + w < 1.0;
}

GRPSPLINE* GRPOBJECTBUILDER::CreateRectangleContour(GRPPOINT p0, GRPPOINT p1, float radius, int mask)
{
  GRPSPLINE contour;
  const float x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
  bool added = true;
  if (radius == 0.0f)
  {
    static const struct
    {
      int mask;
      int count;
      // Corner codes: 0 (x0,y1), 1 (x1,y1), 2 (x1,y0), 3 (x0,y0), 4 (m,y1).
      int corners[6];
    } polylines[] = {{1, 2, {0, 1}},
                     {2, 2, {1, 2}},
                     {3, 3, {0, 1, 2}},
                     {4, 2, {3, 0}},
                     {5, 3, {3, 0, 1}},
                     {7, 4, {3, 0, 1, 2}},
                     {8, 2, {2, 3}},
                     {10, 3, {1, 2, 3}},
                     {11, 4, {0, 1, 2, 3}},
                     {12, 3, {2, 3, 0}},
                     {13, 4, {2, 3, 0, 1}},
                     {14, 4, {1, 2, 3, 0}},
                     {15, 6, {4, 1, 2, 3, 0, 4}}};
    const float m = (x0 + x1) / 2.0f;
    const float xs[] = {x0, x1, x1, x0, m};
    const float ys[] = {y1, y1, y0, y0, y1};
    for (const auto& polyline : polylines)
    {
      if (polyline.mask != mask)
      {
        continue;
      }
      for (int c = 0; c < polyline.count && added; c++)
      {
        added = Append(&contour, 0, xs[polyline.corners[c]], ys[polyline.corners[c]]);
      }
    }
  }
  else
  {
    const double r = std::min({static_cast<double>(radius), (x1 - x0) / 2.0, (y1 - y0) / 2.0});
    const float rf = static_cast<float>(r);
    const bool bottom = mask & 1, right = mask & 2, left = mask & 4, top = mask & 8;
    const bool topright = right && top, topleft = top && left, bottomleft = left && bottom;
    const bool bottomright = bottom && right;
    auto corner = [&](float sx, float sy, float ex, float ey, float cx, float cy)
    {
      added =
          added && Append(&contour, 1, sx, sy) && Append(&contour, 1, ex, ey) && Append(&contour, 3, cx, cy);
    };
    auto side = [&](bool writestart, float sx, float sy, float ex, float ey)
    {
      if (writestart)
      {
        added = added && Append(&contour, 0, sx, sy);
      }
      added = added && Append(&contour, 0, ex, ey);
    };
    if (right)
    {
      side(true, x1, y1 - rf, x1, y0 + rf);
    }
    if (topright)
    {
      corner(x1, y0 + rf, x1 - rf, y0, x1, y0);
    }
    if (top)
    {
      side(!topright, x1 - rf, y0, x0 + rf, y0);
    }
    if (topleft)
    {
      corner(x0 + rf, y0, x0, y0 + rf, x0, y0);
    }
    if (left)
    {
      side(!topleft, x0, y0 + rf, x0, y1 - rf);
    }
    if (bottomleft)
    {
      corner(x0, y1 - rf, x0 + rf, y1, x0, y1);
    }
    if (bottom)
    {
      side(!bottomleft, x0 + rf, y1, x1 - rf, y1);
    }
    if (bottomright)
    {
      corner(x1 - rf, y1, x1, y1 - rf, x1, y1);
    }
  }
  if (!added)
  {
    return nullptr;
  }
  return FlattenSpline(contour, 10);
}

GRPSPLINE* GRPOBJECTBUILDER::CreateLineContour(GRPPOINT a, GRPPOINT b)
{
  GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
  if (!contour)
  {
    return nullptr;
  }
  if (!contour->Add(0, GRPPOINT(a.x, a.y, 1.0f)) || !contour->Add(0, GRPPOINT(b.x, b.y, 1.0f)))
  {
    delete contour;
    return nullptr;
  }
  return contour;
}

GRPSPLINE* GRPOBJECTBUILDER::CreateBezierContour(GRPPOINT start, GRPPOINT end, GRPPOINT control,
                                                 unsigned steps)
{
  GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
  if (!contour)
  {
    return nullptr;
  }
  contour->tag = static_cast<int32_t>(steps);
  const float increment = 1.0f / static_cast<float>(steps);
  float t = 0.0f;
  for (unsigned i = 0; i <= steps; i++)
  {
    const float s = 1.0f - t;
    const GRPPOINT point(s * s * start.x + 2.0f * s * t * control.x + t * t * end.x,
                         s * s * start.y + 2.0f * s * t * control.y + t * t * end.y,
                         s * s * start.z + 2.0f * s * t * control.z + t * t * end.z);
    if (!contour->Add(0, point))
    {
      delete contour;
      return nullptr;
    }
    t += increment;
  }
  return contour;
}

GRPELEMENT* GRPOBJECTBUILDER::CreatePlane(int kind, bool doubleSided)
{
  XVECTOR<GRPFACE*> faces;
  bool made = true;
  // Texture coordinates follow from the position by the kind's mapping.
  auto face = [&](const float(&p)[3][3], float nx, float ny, float nz, bool back)
  {
    CORNER corners[3];
    for (int k = 0; k < 3; k++)
    {
      const float x = p[k][0], y = p[k][1], z = p[k][2];
      float u = 0.0f, v = 0.0f;
      if (kind == 1)
      {
        u = back ? (1.0f - x) / 2.0f : (x + 1.0f) / 2.0f;
        v = (y + 1.0f) / 2.0f;
      }
      else if (kind == 2)
      {
        u = back ? (1.0f - z) / 2.0f : (z + 1.0f) / 2.0f;
        v = (y + 1.0f) / 2.0f;
      }
      else
      {
        u = back ? (1.0f - x) / 2.0f : (x + 1.0f) / 2.0f;
        v = (1.0f - z) / 2.0f;
      }
      corners[k] = {x, y, z, u, v};
    }
    made = made && AddFace(faces, corners, nx, ny, nz);
  };
  if (kind == 1)
  {
    face({{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}}, 0, 0, 1, false);
    face({{1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}, 0, 0, 1, false);
    if (doubleSided)
    {
      face({{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}}, 0, 0, -1, true);
      face({{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}}, 0, 0, -1, true);
    }
  }
  else if (kind == 2)
  {
    face({{0, 1, 1}, {0, 1, -1}, {0, -1, -1}}, -1, 0, 0, false);
    face({{0, 1, 1}, {0, -1, -1}, {0, -1, 1}}, -1, 0, 0, false);
    if (doubleSided)
    {
      face({{0, 1, 1}, {0, -1, -1}, {0, 1, -1}}, 1, 0, 0, true);
      face({{0, 1, 1}, {0, -1, 1}, {0, -1, -1}}, 1, 0, 0, true);
    }
  }
  else
  {
    face({{-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}}, 0, 1, 0, false);
    face({{1, 0, 1}, {1, 0, -1}, {-1, 0, -1}}, 0, 1, 0, false);
    if (doubleSided)
    {
      face({{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}}, 0, -1, 0, true);
      face({{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}}, 0, -1, 0, true);
    }
  }
  return ElementFromFaces(faces, made);
}

GRPMESH* GRPOBJECTBUILDER::CreateCube()
{
  GRPOBJECTLIBRARY* library = GRPOBJECTLIBRARY::GetInstance();
  if (!library)
    return nullptr;
  const XCHAR* const key = XT("GRPOBJECTBUILDER::cube");
  GRPMESH* shared = library->GetMesh(key);
  if (shared)
    return shared;

  // Per side: two triangles, the outward normal, and u and v from the corner.
  struct SIDE
  {
    float corners[6][3];
    float normal[3];
    float (*u)(float x, float y, float z);
    float (*v)(float x, float y, float z);
  };
  constexpr float h = 0.5f;
  static const SIDE sides[6] = {
      {{{-h, h, h}, {h, h, h}, {-h, h, -h}, {h, h, h}, {h, h, -h}, {-h, h, -h}},
       {0, 1, 0},
       [](float x, float, float) { return x + 0.5f; },
       [](float, float, float z) { return 0.5f - z; }},
      {{{-h, h, -h}, {h, h, -h}, {-h, -h, -h}, {h, h, -h}, {h, -h, -h}, {-h, -h, -h}},
       {0, 0, -1},
       [](float x, float, float) { return 0.5f - x; },
       [](float, float y, float) { return y + 0.5f; }},
      {{{-h, h, h}, {-h, -h, h}, {h, h, h}, {h, h, h}, {-h, -h, h}, {h, -h, h}},
       {0, 0, 1},
       [](float x, float, float) { return x + 0.5f; },
       [](float, float y, float) { return y + 0.5f; }},
      {{{h, h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {h, -h, -h}},
       {1, 0, 0},
       [](float, float, float z) { return 0.5f - z; },
       [](float, float y, float) { return y + 0.5f; }},
      {{{-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-h, h, h}, {-h, -h, -h}, {-h, -h, h}},
       {-1, 0, 0},
       [](float, float, float z) { return 0.5f - z; },
       [](float, float y, float) { return y + 0.5f; }},
      {{{-h, -h, -h}, {h, -h, -h}, {-h, -h, h}, {h, -h, h}, {-h, -h, h}, {h, -h, -h}},
       {0, -1, 0},
       [](float x, float, float) { return 0.5f - x; },
       [](float, float, float z) { return 0.5f - z; }},
  };

  XVECTOR<GRPFACE*> faces;
  bool made = true;
  for (const SIDE& side : sides)
  {
    for (int triangle = 0; triangle < 2 && made; triangle++)
    {
      CORNER corners[3];
      for (int k = 0; k < 3; k++)
      {
        const float* p = side.corners[triangle * 3 + k];
        corners[k] = {p[0], p[1], p[2], side.u(p[0], p[1], p[2]), side.v(p[0], p[1], p[2])};
      }
      made = AddFace(faces, corners, side.normal[0], side.normal[1], side.normal[2]);
    }
  }
  GRPMESH* mesh = made ? new (std::nothrow) GRPMESH() : nullptr;
  const bool copied = mesh && mesh->CopyFaces(faces);
  faces.DeleteContents();
  faces.DeleteAll();
  if (!copied || !library->AddMesh(key, mesh))
  {
    XTRACE::PrintLevel(4, XT("GRPOBJECTBUILDER::CreateCube : the cube could not be made"));
    delete mesh;
    return nullptr;
  }
  return mesh;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateQuad()
{
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element)
  {
    return nullptr;
  }
  element->SetPriority(400);
  GRPMESH* mesh = element->GetMesh();
  struct
  {
    float corners[3][2];
    int indices[3];
  } const quads[2] = {{{{-1, -1}, {1, -1}, {1, 1}}, {0, 1, 2}}, {{{-1, -1}, {1, 1}, {-1, 1}}, {0, 2, 3}}};
  for (const auto& quad : quads)
  {
    GRPFACE* face = new (std::nothrow) GRPFACE();
    if (!face || !mesh->GetFaces().Add(face))
    {
      delete face;
      delete element;
      return nullptr;
    }
    for (int k = 0; k < 3; k++)
    {
      const float x = quad.corners[k][0], y = quad.corners[k][1];
      GRPPOINT* position = new (std::nothrow) GRPPOINT(x, y, 0.0f);
      face->texturecoordinates[k] = new (std::nothrow) GRPPOINT((x + 1.0f) / 2.0f, (y + 1.0f) / 2.0f, 0.0f);
      if (!position || !face->AddPoint(position) || !face->texturecoordinates[k])
      {
        delete position;
        delete element;
        return nullptr;
      }
      face->vertexindices[k] = quad.indices[k];
    }
  }
  if (!mesh->SetFaceBuffers())
  {
    delete element;
    return nullptr;
  }
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateLine(GRPPOINT from, GRPPOINT to)
{
  const float positions[6] = {from.x, from.y, from.z, to.x, to.y, to.z};
  const float normals[6] = {0, 0, 1, 0, 0, 1};
  const float uvs[4] = {0, 0, 1, 1};
  return CreateElement(2, positions, normals, uvs);
}

GRPELEMENT* GRPOBJECTBUILDER::CreateQuadraticBezier(GRPPOINT start, GRPPOINT end, GRPPOINT control,
                                                    unsigned steps)
{
  // 16-bit indices address no more vertices.
  if (steps >= GRPMESH_MAXVERTICES)
  {
    return nullptr;
  }
  std::vector<float> positions, normals, uvs;
  const float increment = 1.0f / static_cast<float>(steps);
  float t = 0.0f;
  for (unsigned i = 0; i <= steps; i++)
  {
    const float s = 1.0f - t;
    positions.insert(positions.end(), {s * s * start.x + 2.0f * s * t * control.x + t * t * end.x,
                                       s * s * start.y + 2.0f * s * t * control.y + t * t * end.y, 0.0f});
    normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
    uvs.insert(uvs.end(), {t, 0.0f});
    t += increment;
  }
  return CreateElement(steps + 1, positions.data(), normals.data(), uvs.data());
}

GRPELEMENT* GRPOBJECTBUILDER::CreateCircle(GRPPOINT centre, float radius, unsigned steps)
{
  return CreateEllipse(centre, radius, 1.0f, steps);
}

GRPELEMENT* GRPOBJECTBUILDER::CreateEllipse(GRPPOINT centre, float radius, float xScale, unsigned steps)
{
  if (steps >= GRPMESH_MAXVERTICES)
  {
    return nullptr;
  }
  std::vector<float> positions, normals, uvs;
  const float increment = 360.0f / static_cast<float>(steps);
  float angle = 0.0f;
  for (unsigned i = 0; i <= steps; i++)
  {
    const float radians = angle * 0.017453292f;
    const float sine = std::sin(radians), cosine = std::cos(radians);
    positions.insert(positions.end(),
                     {centre.x + xScale * radius * sine, centre.y + radius * cosine, centre.z});
    normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
    uvs.insert(uvs.end(), {(1.0f - sine) / 2.0f, (cosine + 1.0f) / 2.0f});
    angle += increment;
  }
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element || !element->GetMesh()->LoadModel(static_cast<int32_t>(steps + 1), positions.data(),
                                                 normals.data(), uvs.data()))
  {
    delete element;
    return nullptr;
  }
  element->SetRenderMode(3);
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreatePoint()
{
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element || !element->GetMesh()->LoadModel(1, zero, zero, zero))
  {
    delete element;
    return nullptr;
  }
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateElement(unsigned count, const float* positions, const float* normals,
                                            const float* uvs)
{
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element || count >= GRPMESH_MAXVERTICES ||
      !element->GetMesh()->LoadModel(static_cast<int32_t>(count), positions, normals, uvs))
  {
    delete element;
    return nullptr;
  }
  element->SetProgram(GRPSHADERPROGRAM::GetCurrent());
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateSimpleRectangle(float w, float h, float uw, float uh, float ux, float uy)
{
  auto corner = [&](float x, float y) -> CORNER {
    return {x, y, 0.0f, ux + (x / w) * uw, uy + (y / h) * uh};
  };
  XVECTOR<GRPFACE*> faces;
  const bool made = AddFace(faces, {corner(0, h), corner(w, 0), corner(w, h)}, 0, 0, 1) &&
                    AddFace(faces, {corner(0, h), corner(0, 0), corner(w, 0)}, 0, 0, 1);
  return ElementFromFaces(faces, made);
}

GRPELEMENT* GRPOBJECTBUILDER::CreateRectangle(float w, float h, float radius, float uw, float uh, float ux,
                                              float uy)
{
  if (radius <= 0.0f)
  {
    return CreateSimpleRectangle(w, h, uw, uh, ux, uy);
  }
  GRPSHAPE shape;
  GRPSPLINE* contour = CreateRectangleContour(GRPPOINT(0, 0, 0), GRPPOINT(w, h, 0), radius, 15);
  if (!contour || !shape.contours.Add(contour))
  {
    delete contour;
    return nullptr;
  }
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(this);
  GRPELEMENT* element = ApplyAlgorithm(&shape, &ear);
  if (element)
  {
    MapTexture(element, w, h, uw, uh, ux, uy);
  }
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::StrokeRectangle(float w, float h, float radius, float width, int mask)
{
  GRPSHAPE shape;
  GRPSPLINE* contour = CreateRectangleContour(GRPPOINT(0, 0, 0), GRPPOINT(w, h, 0), radius, mask);
  if (!contour || !shape.contours.Add(contour))
  {
    delete contour;
    return nullptr;
  }
  GRPOBJECTBUILDERALGORITHMSTROKE stroke(this);
  stroke.SetInnerWidth(0.0f);
  stroke.SetOuterWidth(width);
  stroke.SetJoinType(2);
  return ApplyAlgorithm(&shape, &stroke);
}

GRPELEMENT* GRPOBJECTBUILDER::CreateBorder(float w, float h, float radius, float width, int mask, float uw,
                                           float uh, float ux, float uy)
{
  GRPELEMENT* element = StrokeRectangle(w, h, radius, width, mask);
  if (element)
  {
    MapTexture(element, w, h, uw, uh, ux, uy);
  }
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateOutline(float w, float h, float radius, float width, int mask)
{
  return StrokeRectangle(w, h, radius, width, mask);
}
