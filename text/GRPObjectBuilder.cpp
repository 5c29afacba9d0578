/*
 * Builds outlines and meshes from flat shapes. Contours are made or flattened into plain anchors,
 * holes are spliced into the contours around them, and ApplyAlgorithm turns each contour into a
 * part of one element. MergeHoles gets containers and seams from the hole bridger, sorts the
 * seams, and lets WalkBridges write one contour per outer contour. Planes, quads and the cube are
 * assembled from faces, while lines, curves and ellipses load vertex arrays. The builder holds a
 * font manager and a mutex, the latter locked while ApplyAlgorithm runs. New elements and contours
 * go to the caller; the cube stays with the object library.
 */
#include "GRPObjectBuilder.h"

#include "GRPBezierSpline.h"
#include "GRPElement.h"
#include "GRPFontManager.h"
#include "GRPHoleBridger.h"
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
// Tolerance of the segment and triangle tests. Floats near 1 lie about 1e-7 apart, so between
// single-precision coordinates of that size a difference below this can only be zero.
constexpr float EPSILON = 1e-11f;

XGUARDEDINSTANCE<GRPOBJECTBUILDER> instance;

// Twice the signed area of (o, a, b) in x and y: positive when they turn left.
double Turn(const GRPPOINT& o, const GRPPOINT& a, const GRPPOINT& b)
{
  // Each coordinate is widened to double before subtracting, so the differences are not rounded to
  // float. With o (0, 0), a (1, 0) and b (0, 1) the result is 1 * 1 - 0 * 0 = 1, a left turn.
  return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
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
  // The list receives the face before its corners exist. A failure further down therefore leaves a
  // partial face in the list, and the caller clears it with the others; just a face the list
  // refused is deleted here.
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
    // Corners are numbered 0 to 2 within their own face, without sharing between faces; CreateQuad
    // numbers across its two faces instead.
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
  // The faces go whether or not the copy worked, so a caller has nothing left to free after
  // handing over its list.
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
    // An x from 0 to w maps to ux up to ux + uw: with w = 200, uw = 0.5 and ux = 0.25, x = 100
    // gives 0.25 + 0.5 * 0.5 = 0.5. Both w and h must be other than 0.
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
  // Ini creates only what is still null, so both pointers have to be cleared before it runs.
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
    // The mutex goes back to the factory, which made it, and not through delete.
    factory->DeleteMutex(mutex);
  }
  Clean();
}

// Only forgets the pointers and frees nothing, so the destructor calls it after it has released
// what they point to.
void GRPOBJECTBUILDER::Clean()
{
  mutex = nullptr;
  fontmanager = nullptr;
}

// Can be called again: it makes just what is missing, and returns true once both the mutex and the
// font manager exist.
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

// Reads the anchors run by run and writes plain anchors only. A plain anchor is a run of one, a
// quadratic run is start, end, control, and a cubic run is four anchors. A step count other than 0
// overrides the contour's own. Null is returned when memory runs out or a curve run is cut short
// at the end; otherwise the caller owns the new contour.
GRPSPLINE* GRPOBJECTBUILDER::FlattenSpline(const GRPSPLINE& contour, int steps)
{
  GRPSPLINE* result = new (std::nothrow) GRPSPLINE();
  if (!result)
  {
    return nullptr;
  }
  // The outline's tag holds the contour's curve step count; the start index is carried along.
  result->tag = steps != 0 ? steps : contour.tag;
  // With 0 steps a quadratic curve would yield just its start, which is skipped below, and the
  // curve would vanish; 1 step gives a straight line to its end. A negative count would become a
  // huge unsigned one in the cast below.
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
    case GRPANCHORPOINT_PLAIN:
      if (!result->Add(GRPANCHORPOINT_PLAIN, anchor->point))
      {
        delete result;
        return nullptr;
      }
      i++;
      break;
    case GRPANCHORPOINT_QUADRATIC:
    {
      // Anchors i to i + 2 must exist: with five anchors, a quadratic run starting at index 3
      // would need index 5, so the whole contour is refused.
      if (i + 2 >= count)
      {
        delete result;
        return nullptr;
      }
      const GRPANCHORPOINT* end = anchors.Get(i + 1);
      const GRPANCHORPOINT* control = anchors.Get(i + 2);
      // A quadratic anchor not followed by an end and a control begins no run. It is dropped, and
      // the next anchor gets its chance to begin one.
      if (end->type != GRPANCHORPOINT_QUADRATIC || control->type != GRPANCHORPOINT_CONTROL)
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
      // Begins at 1 because point 0 is the start of the curve, which is left to the piece before
      // it. CreateRectangleContour relies on this: each of its sides ends where the following
      // corner starts, and the shared point is written once.
      for (uint32_t p = 1; p < points.GetSize(); p++)
      {
        if (!result->Add(GRPANCHORPOINT_PLAIN, points.Get(p)->point))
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
    case GRPANCHORPOINT_CUBIC:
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
      // The four anchors are copied into an outline of their own, because CreateCubicSpline takes
      // a whole outline and not a range.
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
      // Here the last point is left out instead of the first, so the end of the run is left to
      // whatever follows. Writing p + 1 < size also keeps the unsigned arithmetic from wrapping
      // when the curve has no points.
      for (uint32_t p = 0; p + 1 < points.GetSize(); p++)
      {
        if (!result->Add(GRPANCHORPOINT_PLAIN, points.Get(p)->point))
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
    // Anchors of another type, such as a control outside a curve run, are passed over.
    default:
      i++;
      break;
    }
  }
  return result;
}

// Runs the algorithm on one contour at a time, each in a shape of its own, and merges the parts
// into one element. Without a shape, an algorithm or contours, or with an empty first contour, the
// result is an element with an empty mesh rather than null. Null means that the element could not
// be made or a part could not be merged.
GRPELEMENT* GRPOBJECTBUILDER::ApplyAlgorithm(GRPSHAPE* shape, GRPOBJECTBUILDERALGORITHM* algorithm)
{
  // Ini may have been unable to make the mutex, so it is tested before each use. Both returns
  // below have to unlock it.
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
    // Calls out to nothing: the algorithms build new parts of a new element, which nothing watches yet.
    for (uint32_t c = count; c > 0 && element; c--)
    {
      GRPSHAPE single;
      GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
      // The algorithm gets a copy, so the contours of the given shape stay with that shape. A
      // contour whose copy cannot be made is left out, and the others are still built.
      if (!contour || !single.contours.Add(contour))
      {
        delete contour;
        continue;
      }
      const XVECTOR<GRPANCHORPOINT*>& anchors = shape->contours.Get(c - 1)->GetAnchors();
      contour->GetAnchors().SetStep(anchors.GetSize());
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
        // Clearing the pointer ends the loop through its condition, while the part is still
        // deleted below.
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

// Passes the step count to FlattenSpline, where 0 keeps the count of each contour. A contour that
// cannot be flattened is left out and the later ones move down: when the second of three is
// refused, the third gets index 1. Indices into the source shape therefore need not fit the
// result.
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

// Ignores z and skips the square root, since its callers only compare distances: (0, 0) to (3, 4)
// gives 25.
float GRPOBJECTBUILDER::GetDistanceSquared(const GRPPOINT& a, const GRPPOINT& b)
{
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return dx * dx + dy * dy;
}

// Uses the bridger's rule, like MergeHoles, so both agree on which contour is a hole.
int32_t GRPOBJECTBUILDER::GetContainingContour(int32_t contour, const GRPSHAPE& shape)
{
  return GRPHOLEBRIDGER::GetContainer(shape, contour);
}

// The last anchor is the first candidate and only a strictly smaller distance replaces it. On a
// tie the last anchor therefore wins, and between two others the one with the lower index. The
// distance written is squared; the pointer for it may be null, and it is left untouched when there
// is no vertex to return.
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

// Tries every outer anchor against the whole hole, so the work grows with the product of their
// sizes. On equal distances the later outer anchor wins because of the <= test. When either
// contour has no anchors the result is null and the outer anchor is not written.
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
    // The first pair found is taken at any distance, because best holds no real distance until
    // then.
    if (nearest && (!holeanchor || d <= best))
    {
      holeanchor = nearest;
      best = d;
      *outeranchor = anchors.Get(a);
    }
  }
  return holeanchor;
}

// Groups the holes under their outer contours, plans a bridge for each hole, sorts the bridges of
// all contours together and writes each outer contour with its holes as one contour. A shape of
// fewer than two contours has nothing to merge and is copied. Null means that planning or memory
// failed.
GRPSHAPE* GRPOBJECTBUILDER::MergeHoles(const GRPSHAPE& shape)
{
  if (shape.contours.GetSize() < 2)
  {
    return shape.Copy();
  }
  // With three contours nested as 0 around 1 around 2, contour 1 is a hole of 0, while 2 lies
  // inside two others and counts as outer again. The outers become {0, 2} and holes[0] becomes
  // {1}.
  const std::vector<int32_t> containers = GRPHOLEBRIDGER::GetContainers(shape);
  std::vector<int32_t> outers;
  std::vector<std::vector<int32_t>> holes(containers.size());
  for (size_t c = 0; c < containers.size(); c++)
  {
    if (containers[c] < 0)
    {
      // An outer contour without anchors has nothing to give: an empty first contour would even
      // leave the whole merged shape unfilled.
      if (!shape.contours.Get(static_cast<uint32_t>(c))->GetAnchors().IsEmpty())
      {
        outers.push_back(static_cast<int32_t>(c));
      }
    }
    else
    {
      holes[static_cast<size_t>(containers[c])].push_back(static_cast<int32_t>(c));
    }
  }

  // Once seams can exist, a failure breaks out of its loop instead of returning, so that control
  // reaches the cleanup at the end and the seams are deleted on every path.
  XVECTOR<GRPSEAM*> seams;
  // Working storage kept by each thread, its arrays keeping their room from one shape to the next.
  thread_local GRPHOLEBRIDGER bridger;
  bool failed = false;
  for (int32_t outer : outers)
  {
    if (!holes[static_cast<size_t>(outer)].empty() &&
        !bridger.Plan(*this, shape, outer, holes[static_cast<size_t>(outer)], seams))
    {
      failed = true;
      break;
    }
  }
  GRPSHAPE* result = failed ? nullptr : new (std::nothrow) GRPSHAPE();
  std::vector<GRPSEAM*> sorted;
  for (uint32_t s = 0; s < seams.GetSize(); s++)
  {
    // The vector gives the sort and the later binary search their iterators; it borrows the
    // pointers, and seams still has to delete what they point to.
    sorted.push_back(seams.Get(s));
  }
  // Bridges from one vertex are walked in the order of their angles, so that they do not cross.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const GRPSEAM* l, const GRPSEAM* r)
                   {
                     // Contour and vertex are compared first because WalkBridges finds the bridges
                     // of a vertex by a binary search on that pair. The stable sort keeps bridges
                     // of equal angle in the order they were planned.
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
  for (size_t k = 0; k < outers.size() && result; k++)
  {
    const int32_t outer = outers[k];
    GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
    if (!contour || !result->contours.Add(contour))
    {
      delete contour;
      delete result;
      result = nullptr;
      break;
    }
    // Room for the outer contour and every hole with the two ends of its bridge, at once.
    uint32_t size = shape.contours.Get(static_cast<uint32_t>(outer))->GetAnchors().GetSize();
    for (int32_t hole : holes[static_cast<size_t>(outer)])
    {
      // The two extra anchors are the hole's bridge vertex, visited a second time, and the vertex
      // the bridge left from, written again on the way back. An outer contour of 4 with a hole of
      // 3 needs 4 + 3 + 2 = 9.
      size += shape.contours.Get(static_cast<uint32_t>(hole))->GetAnchors().GetSize() + 2;
    }
    contour->GetAnchors().SetStep(size);
    if (!WalkBridges(shape, outer, sorted, contour))
    {
      delete result;
      result = nullptr;
      break;
    }
    // Numbering waits until the walk is done, because bridge vertices occur more than once and
    // each occurrence needs its own position.
    NumberAnchors(contour);
  }
  seams.DeleteContents();
  seams.DeleteAll();
  return result;
}

// Needs the seams in the order MergeHoles sorts them. For an outer contour A B C D and a hole P Q
// R bridged from B to P it writes A B P Q R P B C D. Holes bridged to other holes nest on an
// explicit stack instead of by recursion. False means that memory ran out, with the result partly
// written.
bool GRPOBJECTBUILDER::WalkBridges(const GRPSHAPE& shape, int32_t outer, const std::vector<GRPSEAM*>& sorted,
                                   GRPSPLINE* result)
{
  // One walk round a contour: the outer contour from its first vertex, a hole from its bridge
  // vertex round to that vertex once more. Every bridge leaving a vertex takes the walk into its
  // hole and back to that vertex before it goes on.
  struct FRAME
  {
    int32_t contour;
    // The walk begins at this vertex, and the current one is start + visit, wrapped at the size of
    // the contour.
    uint32_t start;
    // Equals the anchor count for the outer contour and one more for a hole, whose last visit
    // returns to its bridge vertex.
    uint32_t visits;
    uint32_t visit;
    // Bridges from a hole's own bridge vertex at a greater angle than its way back leave on the
    // first visit, the others on the last.
    float backangle;
    // The next bridge to take from the current vertex, and the end of that vertex's bridges, as
    // positions in the sorted list.
    size_t seam;
    size_t seamend;
    // Set once the current vertex is written and its bridges are looked up, so that coming back
    // from a hole does not do either again.
    bool entered;
  };
  auto anchorat = [&shape](const FRAME& frame)
  {
    const XVECTOR<GRPANCHORPOINT*>& anchors =
        shape.contours.Get(static_cast<uint32_t>(frame.contour))->GetAnchors();
    // The remainder wraps the walk: a hole of 3 entered at vertex 2 is visited as 2, 0, 1, 2.
    return anchors.Get((frame.start + frame.visit) % anchors.GetSize());
  };
  auto range = [&sorted, &shape](FRAME& frame, uint32_t vertex)
  {
    auto first = std::lower_bound(sorted.begin(), sorted.end(), std::pair(frame.contour, int32_t(vertex)),
                                  [](const GRPSEAM* seam, const std::pair<int32_t, int32_t>& key)
                                  { return std::pair(seam->outercontour, seam->outervertex) < key; });
    auto last = first;
    while (last != sorted.end() && (*last)->outercontour == frame.contour &&
           (*last)->outervertex == int32_t(vertex))
    {
      last++;
    }
    // Holds just for the bridge vertex of a hole, the one vertex that is visited twice. With
    // bridges at angles 0.5, 1.0 and 2.0 and a way back at 0.8, the first visit takes 1.0 and 2.0
    // and the last takes 0.5. Each bridge is thus walked once, and the split relies on the angles
    // being in ascending order.
    if (frame.visits > shape.contours.Get(static_cast<uint32_t>(frame.contour))->GetAnchors().GetSize() &&
        vertex == frame.start)
    {
      auto split =
          std::find_if(first, last, [&frame](const GRPSEAM* seam) { return seam->angle > frame.backangle; });
      (frame.visit == 0 ? first : last) = split;
    }
    frame.seam = static_cast<size_t>(first - sorted.begin());
    frame.seamend = static_cast<size_t>(last - sorted.begin());
  };

  const uint32_t outercount = shape.contours.Get(static_cast<uint32_t>(outer))->GetAnchors().GetSize();
  std::vector<FRAME> stack = {{outer, 0, outercount, 0, 0.0f, 0, 0, false}};
  while (!stack.empty())
  {
    FRAME& frame = stack.back();
    if (frame.visit >= frame.visits)
    {
      // The frame reference is dead after this, so what follows reads the new top of the stack.
      stack.pop_back();
      if (!stack.empty())
      {
        // Back over the bridge to the vertex it left from.
        const GRPANCHORPOINT* back = anchorat(stack.back());
        if (!result->Add(back->type, back->point))
        {
          return false;
        }
        // The bridge counts as done only now. The walk below kept its vertex and its place in the
        // list while the hole was written, and goes on with the next bridge from the same vertex.
        stack.back().seam++;
      }
      continue;
    }
    const uint32_t count = shape.contours.Get(static_cast<uint32_t>(frame.contour))->GetAnchors().GetSize();
    if (!frame.entered)
    {
      const GRPANCHORPOINT* anchor = anchorat(frame);
      if (!result->Add(anchor->type, anchor->point))
      {
        return false;
      }
      frame.entered = true;
      range(frame, (frame.start + frame.visit) % count);
    }
    if (frame.seam < frame.seamend)
    {
      const GRPSEAM* seam = sorted[frame.seam];
      const uint32_t holecount = seam->hole->GetAnchors().GetSize();
      // Growing the stack may move its frames, so the reference taken above must not be used after
      // this; the loop starts over and fetches the new top.
      stack.push_back(
          {seam->holecontour, uint32_t(seam->holevertex), holecount + 1, 0, seam->holeangle, 0, 0, false});
      continue;
    }
    // Reached once no bridge of this vertex is left, so the walk moves along its contour.
    frame.visit++;
    frame.entered = false;
  }
  return true;
}

// With no points, none of the four outputs is written, so the caller has to set them beforehand.
// Strict comparisons keep the first of several equal points, and one point may fill more than one
// output.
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

// Looks for the point by address, not by coordinates, and from the end, so a pointer listed twice
// is found at its last place. A point that is not in the list is treated as the one at index 0.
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
    // Returning here keeps the remainders below from dividing by zero. For the first of 4 points
    // the previous index is (4 + 0 - 1) % 4 = 3; adding n first keeps the unsigned value from
    // wrapping. A single point is its own neighbour on both sides.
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
    // After the swap b lies to the right of a by more than the tolerance, so the call repeats just
    // once.
    return IsPointOnSegment(b, a, p);
  }
  // The swap orders the ends by x alone, so the range in y has to be worked out separately.
  const float lowy = std::min(a.y, b.y);
  const float highy = std::max(a.y, b.y);
  if (b.x - a.x > EPSILON)
  {
    // Height of the line at p.x: for a (0, 0), b (4, 2) and p (2, 1) it is 0 + 2 * 2 / 4 = 1, so p
    // is on the segment. The range tests include both ends.
    const float liney = a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
    return std::fabs(liney - p.y) < EPSILON && p.x >= a.x && p.x <= b.x && p.y >= lowy && p.y <= highy;
  }
  // The line height would need a division by nearly zero here, so x is compared directly.
  return std::fabs(p.x - a.x) < EPSILON && p.y >= lowy && p.y <= highy;
}

// Works for either winding. A point on a side counts as inside, but one equal to a corner does
// not. The corners have to be tested first, because each of them also lies on two sides.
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
  if (c.z == n.z && c.z == r.z && c.z == p.z)
  {
    // A triangle in a plane of constant z, as every outline lies: the signs of three turns, in
    // double precision, tell inside from outside. Barycentric weights with fixed tolerances would
    // take every triangle with sides below a few thousandths (a fine detail of a glyph) for flat
    // and let points inside it through, and lose long thin triangles to cancellation.
    const double area = Turn(c, n, r);
    // A flat triangle has no inside beyond its sides, and those were tested above.
    if (area == 0.0)
    {
      return false;
    }
    const double s1 = Turn(c, n, p), s2 = Turn(n, r, p), s3 = Turn(r, c, p);
    // The sign of the area tells which sign the three turns must share, with 0 allowed. For c (0,
    // 0), n (4, 0), r (0, 4) and p (1, 1) the area is 16 and the turns are 4, 8 and 4, so p is
    // inside.
    return area > 0.0 ? s1 >= 0.0 && s2 >= 0.0 && s3 >= 0.0 : s1 <= 0.0 && s2 <= 0.0 && s3 <= 0.0;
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
  // These are squared lengths, so the limit stands for about 3e-6 units. A side from c that short,
  // or a point that close to c, gives no usable direction.
  if (ee <= EPSILON || ff <= EPSILON || gg <= EPSILON)
  {
    return false;
  }
  const double ef = ex * fx + ey * fy + ez * fz;
  const double eg = ex * gx + ey * gy + ez * gz;
  const double fg = fx * gx + fy * gy + fz * gz;
  // This is four times the squared area of the triangle. It approaches 0 as the two sides from c
  // become parallel, and the divisions below would then be meaningless.
  const double denominator = ee * ff - ef * ef;
  if (denominator < EPSILON)
  {
    return false;
  }
  // The weights of p along the sides from c to r and from c to n. If these sides are perpendicular
  // and 4 long, and p lies one unit along each, then ee = ff = 16, ef = 0 and eg = fg = 4, so both
  // weights are 64 / 256 = 0.25.
  const double u = (ff * eg - ef * fg) / denominator;
  const double w = (ee * fg - ef * eg) / denominator;
  return u >= 0.0 && w >= 0.0 && u + w < 1.0;
}

// The mask picks the sides: 1 is the side at y1, 2 at x1, 4 at x0 and 8 at y0. Without a radius
// the corners come from a table, and a mask not listed there gives an empty contour. With a
// radius, a corner is rounded only where both sides meeting in it are picked. The result is a new
// contour of plain anchors.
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
    // The full outline, mask 15, begins and ends at this middle of the y1 side, so its two ends
    // meet on a straight stretch and not in a corner.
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
        added = Append(&contour, GRPANCHORPOINT_PLAIN, xs[polyline.corners[c]], ys[polyline.corners[c]]);
      }
    }
  }
  else
  {
    // The radius is held to half the shorter side: a rectangle of 100 by 30 with radius 20 gets
    // 15, and its sides at x0 and x1 shrink to single points. This expects p1 to be greater than
    // p0 in x and y.
    const double r = std::min({static_cast<double>(radius), (x1 - x0) / 2.0, (y1 - y0) / 2.0});
    const float rf = static_cast<float>(r);
    const bool bottom = mask & 1, right = mask & 2, left = mask & 4, top = mask & 8;
    const bool topright = right && top, topleft = top && left, bottomleft = left && bottom;
    const bool bottomright = bottom && right;
    auto corner = [&](float sx, float sy, float ex, float ey, float cx, float cy)
    {
      // Start, end, then control is the order FlattenSpline expects of a quadratic run.
      added = added && Append(&contour, GRPANCHORPOINT_QUADRATIC, sx, sy) &&
              Append(&contour, GRPANCHORPOINT_QUADRATIC, ex, ey) &&
              Append(&contour, GRPANCHORPOINT_CONTROL, cx, cy);
    };
    auto side = [&](bool writestart, float sx, float sy, float ex, float ey)
    {
      // The start is left out when a corner came just before, because flattening that corner
      // already writes its end at the same place.
      if (writestart)
      {
        added = added && Append(&contour, GRPANCHORPOINT_PLAIN, sx, sy);
      }
      added = added && Append(&contour, GRPANCHORPOINT_PLAIN, ex, ey);
    };
    // The pieces follow one another round the rectangle, by x1, y0, x0 and y1. The order matters,
    // as each corner takes its start from the side written before it.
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
    // With all sides picked, this last corner runs to (x1, y1 - rf), where the first side began,
    // and so closes the outline.
    if (bottomright)
    {
      corner(x1 - rf, y1, x1, y1 - rf, x1, y1);
    }
  }
  if (!added)
  {
    return nullptr;
  }
  // Each rounded corner becomes ten segments. An outline with square corners holds plain anchors
  // only and is simply copied into the new contour.
  return FlattenSpline(contour, 10);
}

// The z of both points is replaced by 1.
GRPSPLINE* GRPOBJECTBUILDER::CreateLineContour(GRPPOINT a, GRPPOINT b)
{
  GRPSPLINE* contour = new (std::nothrow) GRPSPLINE();
  if (!contour)
  {
    return nullptr;
  }
  if (!contour->Add(GRPANCHORPOINT_PLAIN, GRPPOINT(a.x, a.y, 1.0f)) ||
      !contour->Add(GRPANCHORPOINT_PLAIN, GRPPOINT(b.x, b.y, 1.0f)))
  {
    delete contour;
    return nullptr;
  }
  return contour;
}

// Gives steps + 1 points, both ends included. With 2 steps, start (0, 0), control (1, 2) and end
// (2, 0), the middle point at t = 0.5 is (0.5 * 1 + 0.25 * 2, 0.5 * 2) = (1, 1).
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
    if (!contour->Add(GRPANCHORPOINT_PLAIN, point))
    {
      delete contour;
      return nullptr;
    }
    // The loop counts whole steps and does not test t, so rounding in this sum cannot add or lose
    // a point.
    t += increment;
  }
  return contour;
}

// Makes a square from -1 to 1 on two axes; a kind other than XY and YZ gives the plane y = 0. A
// double-sided plane gets the same triangles again with reversed winding and opposite normal, and
// with u mirrored so that a texture also reads the right way round from behind.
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
      if (kind == GRPOBJECTBUILDER_PLANE_XY)
      {
        u = back ? (1.0f - x) / 2.0f : (x + 1.0f) / 2.0f;
        v = (y + 1.0f) / 2.0f;
      }
      else if (kind == GRPOBJECTBUILDER_PLANE_YZ)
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
    // After one failure no further face is tried, and ElementFromFaces frees those already
    // gathered.
    made = made && AddFace(faces, corners, nx, ny, nz);
  };
  if (kind == GRPOBJECTBUILDER_PLANE_XY)
  {
    face({{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}}, 0, 0, 1, false);
    face({{1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}, 0, 0, 1, false);
    if (doubleSided)
    {
      face({{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}}, 0, 0, -1, true);
      face({{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}}, 0, 0, -1, true);
    }
  }
  else if (kind == GRPOBJECTBUILDER_PLANE_YZ)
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

// Returns one shared mesh: a later call finds it in the library under its key, and only the first
// builds it. The library owns it, so callers must not delete it. Null means there is no library or
// the mesh could not be made.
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
    // Three corners per triangle, in winding order. The functions below capture nothing, so they
    // convert to plain function pointers and fit in a static table.
    float corners[6][3];
    float normal[3];
    float (*u)(float x, float y, float z);
    float (*v)(float x, float y, float z);
  };
  // Half an edge: the cube has edges of length 1 around the origin, so adding 0.5 to a coordinate
  // brings it to the range 0 to 1.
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
  // Calls out to nothing: the sides' texture coordinates are the arithmetic of the table above.
  for (const SIDE& side : sides)
  {
    // After a failed face this condition also skips the triangles of the remaining sides.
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
  // The mesh passes to the library only when AddMesh succeeds; until then it has to be deleted
  // here.
  if (!copied || !library->AddMesh(key, mesh))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPOBJECTBUILDER::CreateCube : the cube could not be made"));
    delete mesh;
    return nullptr;
  }
  return mesh;
}

// Covers -1 to 1 in x and y at z = 0. The corners count as four vertices, numbered from (-1, -1)
// round to (-1, 1), and the triangles 0 1 2 and 0 2 3 share the diagonal from 0 to 2.
GRPELEMENT* GRPOBJECTBUILDER::CreateQuad()
{
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element)
  {
    return nullptr;
  }
  element->SetPriority(GRPELEMENTPRIORITY_QUAD);
  GRPMESH* mesh = element->GetMesh();
  struct
  {
    float corners[3][2];
    int indices[3];
  } const quads[2] = {{{{-1, -1}, {1, -1}, {1, 1}}, {0, 1, 2}}, {{{-1, -1}, {1, 1}, {-1, 1}}, {0, 2, 3}}};
  // Calls out to nothing: the element it deletes is its own new one, unwatched.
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
  // The buffers are set up from the face list, so this waits until both faces are complete.
  if (!mesh->SetFaceBuffers())
  {
    delete element;
    return nullptr;
  }
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateLine(GRPPOINT from, GRPPOINT to)
{
  // The arrays are packed as CreateElement passes them on: three floats per vertex for position
  // and normal, two for the texture coordinate.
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
    // The curve is laid at z = 0 whatever z the three points have.
    positions.insert(positions.end(), {s * s * start.x + 2.0f * s * t * control.x + t * t * end.x,
                                       s * s * start.y + 2.0f * s * t * control.y + t * t * end.y, 0.0f});
    normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
    // u follows the curve parameter and not the distance along the curve, so it is uneven where
    // the points bunch up.
    uvs.insert(uvs.end(), {t, 0.0f});
    t += increment;
  }
  return CreateElement(steps + 1, positions.data(), normals.data(), uvs.data());
}

GRPELEMENT* GRPOBJECTBUILDER::CreateCircle(GRPPOINT centre, float radius, unsigned steps)
{
  return CreateEllipse(centre, radius, 1.0f, steps);
}

// Puts steps + 1 vertices round the centre, starting at +y and turning towards +x, with the last
// one back at the first. With 4 steps the angles are 0, 90, 180, 270 and 360 degrees. The scale
// stretches x only.
GRPELEMENT* GRPOBJECTBUILDER::CreateEllipse(GRPPOINT centre, float radius, float xScale, unsigned steps)
{
  // Has to come before the loop, whose test i <= steps would never fail for the largest unsigned
  // value.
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
    // These depend on the angle alone, not on radius or scale. u falls as x grows: at the +x end
    // the sine is 1 and u is 0, while v is 1 at the +y end.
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
  // The same zeros serve as position, normal and texture coordinate, so the point has no normal
  // direction.
  if (!element || !element->GetMesh()->LoadModel(1, zero, zero, zero))
  {
    delete element;
    return nullptr;
  }
  return element;
}

// The arrays must hold 3, 3 and 2 floats per vertex. The element takes the shader program that is
// current during this call, so the wanted one has to be current beforehand.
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
    // The same mapping as MapTexture, so rectangles with and without rounded corners are textured
    // alike.
    return {x, y, 0.0f, ux + (x / w) * uw, uy + (y / h) * uh};
  };
  XVECTOR<GRPFACE*> faces;
  // The two triangles share the diagonal from (0, h) to (w, 0) and, for positive w and h, run
  // counter-clockwise to match the +z normal. If the first face fails the second is not tried, and
  // ElementFromFaces clears the list.
  const bool made = AddFace(faces, {corner(0, h), corner(w, 0), corner(w, h)}, 0, 0, 1) &&
                    AddFace(faces, {corner(0, h), corner(0, 0), corner(w, 0)}, 0, 0, 1);
  return ElementFromFaces(faces, made);
}

// Without a radius two triangles are enough; otherwise the closed rounded outline is cut into
// triangles, and the texture coordinates are then set from the finished positions.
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

// Common to CreateBorder and CreateOutline, which differ only in their texture coordinates. The
// inner width is 0, so the whole width goes to the outer one.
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
    // Positions are divided by the size of the rectangle, not of the stroke. A stroke vertex
    // beyond the rectangle so passes the end of the range: with w = 100, uw = 1 and ux = 0, x =
    // 102 gives 1.02.
    MapTexture(element, w, h, uw, uh, ux, uy);
  }
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateOutline(float w, float h, float radius, float width, int mask)
{
  // The texture coordinates stay as the stroke algorithm left them.
  return StrokeRectangle(w, h, radius, width, mask);
}
