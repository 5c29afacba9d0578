#include "GRPObjectBuilderAlgorithmStroke.h"

#include "GRPElement.h"
#include "GRPMesh.h"
#include "GRPShape.h"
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
// A new point at the source's place with z raised and the next index.
GRPPOINT* Raised(const GRPPOINT& source, float dz, int32_t& counter)
{
  GRPPOINT* point = new (std::nothrow) GRPPOINT(source);
  if (point)
  {
    point->z += dz;
    point->tag = counter++;
  }
  return point;
}

// Appends a face of the three points (taken, or deleted when the face cannot be made) with their
// indices; texture coordinates when uvs is given. The face or null.
GRPFACE* AddFace(XVECTOR<GRPFACE*>& faces, GRPPOINT* a, GRPPOINT* b, GRPPOINT* c,
                 const float (*uvs)[2] = nullptr)
{
  GRPPOINT* points[3] = {a, b, c};
  GRPFACE* face = new (std::nothrow) GRPFACE();
  if (!face || !faces.Add(face))
  {
    delete face;
    delete a;
    delete b;
    delete c;
    return nullptr;
  }
  bool made = true;
  for (int k = 0; k < 3; k++)
  {
    if (!points[k] || !made || !face->AddPoint(points[k]))
    {
      delete points[k];
      made = false;
      continue;
    }
    face->vertexindices[k] = points[k]->tag;
    if (uvs)
    {
      face->texturecoordinates[k] = new (std::nothrow) GRPPOINT(uvs[k][0], uvs[k][1], 0.0f);
      made = face->texturecoordinates[k] != nullptr;
    }
  }
  return made ? face : nullptr;
}

// The face normal of the first three positions: the normalised (p1 - p0) x (p2 - p0).
void ComputeNormal(GRPFACE* face)
{
  const GRPPOINT& p0 = *face->positions[0];
  const GRPPOINT& p1 = *face->positions[1];
  const GRPPOINT& p2 = *face->positions[2];
  face->facenormal.CrossProduct(GRPVECTOR(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z),
                                GRPVECTOR(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z));
  face->facenormal.Normalize();
}
} // namespace

GRPOBJECTBUILDERALGORITHMSTROKE::GRPOBJECTBUILDERALGORITHMSTROKE(GRPOBJECTBUILDER* builder)
    : GRPOBJECTBUILDERALGORITHM(builder)
{
  Clean();
}

void GRPOBJECTBUILDERALGORITHMSTROKE::Clean()
{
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
    XTRACE::PrintLevel(XTRACELEVEL_INFO,
                       XT("GRPOBJECTBUILDERALGORITHMSTROKE::Bevel : Imposible condition found!"));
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

GRPELEMENT* GRPOBJECTBUILDERALGORITHMSTROKE::Execute(GRPSHAPE* shape)
{
  if (!builder)
  {
    return nullptr;
  }
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element)
  {
    return nullptr;
  }
  if (!shape || shape->contours.IsEmpty())
  {
    return element;
  }
  const GRPSPLINE& contour = *shape->contours.Get(0);
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  const uint32_t n = anchors.GetSize();
  XVECTOR<GRPFACE*>& faces = element->GetMesh()->GetFaces();
  faces.SetStep(std::max<uint32_t>(1, 2 * n * static_cast<uint32_t>(std::max(sections, 1))));

  XVECTOR<GRPPOINT*> band;
  int32_t counter = 0;
  bool made = BuildBand(contour, band, counter);
  const uint32_t c = band.GetSize();
  const bool closed = n > 1 && anchors.Get(0)->point.x == anchors.GetLast()->point.x &&
                      anchors.Get(0)->point.y == anchors.GetLast()->point.y;
  static const float uvA[3][2] = {{1, 0}, {0, 0}, {1, 0}};
  static const float uvC[3][2] = {{0, 0}, {0, 0}, {1, 0}};
  // Every even j; the last quad wraps onto the first pair, for a closed contour only.
  for (uint32_t j = 0; made && c >= 4 && j + 2 <= c && (closed || j + 4 <= c); j += 2)
  {
    GRPPOINT* s0 = band.Get(j % c);
    GRPPOINT* s1 = band.Get((j + 1) % c);
    GRPPOINT* s2 = band.Get((j + 2) % c);
    GRPPOINT* s3 = band.Get((j + 3) % c);
    GRPFACE* a = AddFace(faces, new (std::nothrow) GRPPOINT(*s0), new (std::nothrow) GRPPOINT(*s1),
                         new (std::nothrow) GRPPOINT(*s2), uvA);
    made = a != nullptr;
    if (made)
    {
      a->facenormal.Set(0.0f, 0.0f, 1.0f);
    }
    if (made && backfaces != 0.0f)
    {
      // Raised one by one: each takes the next number, which the arguments of one call would hand out
      // in whatever order the compiler evaluates them.
      GRPPOINT* b0 = Raised(*s0, depth, counter);
      GRPPOINT* b1 = Raised(*s2, depth, counter);
      GRPPOINT* b2 = Raised(*s1, depth, counter);
      GRPFACE* b = AddFace(faces, b0, b1, b2);
      made = b != nullptr;
      if (made)
      {
        b->facenormal.Set(0.0f, 0.0f, -1.0f);
      }
    }
    GRPFACE* cface = made ? AddFace(faces, new (std::nothrow) GRPPOINT(*s1), new (std::nothrow) GRPPOINT(*s3),
                                    new (std::nothrow) GRPPOINT(*s2), uvC)
                          : nullptr;
    made = made && cface;
    if (made)
    {
      cface->facenormal.Set(0.0f, 0.0f, 1.0f);
    }
    if (made && backfaces != 0.0f)
    {
      GRPPOINT* d0 = Raised(*s1, depth, counter);
      GRPPOINT* d1 = Raised(*s2, depth, counter);
      GRPPOINT* d2 = Raised(*s3, depth, counter);
      GRPFACE* d = AddFace(faces, d0, d1, d2);
      made = d != nullptr;
      if (made)
      {
        d->facenormal.Set(0.0f, 0.0f, -1.0f);
      }
    }
  }

  if (depth != 0.0f)
  {
    for (uint32_t m = 1; made && m < n; m++)
    {
      const uint32_t j = 2 * (m - 1);
      if (j + 3 >= c)
      {
        break;
      }
      GRPPOINT* w0 = band.Get(j);
      GRPPOINT* w1 = band.Get(j + 1);
      GRPPOINT* w2 = band.Get(j + 2);
      GRPPOINT* w3 = band.Get(j + 3);
      GRPPOINT* w0p = Raised(*w0, depth, counter);
      GRPPOINT* w2p = Raised(*w2, depth, counter);
      GRPPOINT* copy = w0p ? new (std::nothrow) GRPPOINT(*w0p) : nullptr;
      GRPFACE* outer1 =
          AddFace(faces, new (std::nothrow) GRPPOINT(*w0), new (std::nothrow) GRPPOINT(*w2), w0p);
      GRPFACE* outer2 = outer1 ? AddFace(faces, new (std::nothrow) GRPPOINT(*w2), w2p, copy)
                               : (delete w2p, delete copy, nullptr);
      made = outer1 && outer2;
      if (made)
      {
        ComputeNormal(outer1);
        outer2->facenormal = outer1->facenormal;
      }
      if (!made)
      {
        break;
      }
      GRPPOINT* w1pp = Raised(*w1, depth + zoffset, counter);
      GRPPOINT* w3pp = Raised(*w3, depth + zoffset, counter);
      GRPPOINT* copy1 = w1pp ? new (std::nothrow) GRPPOINT(*w1pp) : nullptr;
      GRPFACE* inner1 =
          AddFace(faces, new (std::nothrow) GRPPOINT(*w1), w1pp, new (std::nothrow) GRPPOINT(*w3));
      GRPFACE* inner2 = inner1 ? AddFace(faces, new (std::nothrow) GRPPOINT(*w3), copy1, w3pp)
                               : (delete w3pp, delete copy1, nullptr);
      made = inner1 && inner2;
      if (made)
      {
        ComputeNormal(inner1);
        inner2->facenormal = inner1->facenormal;
      }
    }
  }
  // The count of band points is not stored on the mesh: the one count it keeps per face is the
  // vertices per face, which GetNumFaces divides the index count by, and must stay 3.
  band.DeleteContents();
  band.DeleteAll();
  if (!made)
  {
    delete element;
    return nullptr;
  }
  return element;
}
