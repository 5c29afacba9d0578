#include "GRPHoleBridger.h"

#include "GRPPlaneTests.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace grpplane;

namespace
{
// Up to this many vertex pairs between a hole and its outer contour (two outlines of 64 points, as
// glyphs have) the shortest bridge is sought first, pair by pair.
constexpr uint64_t SMALLPAIRS = 4096;
// Contours of at least this many anchors are located against through bands of their edges.
constexpr uint32_t BANDED = 64;
// A ring whose area is below this fraction of its box's squared diagonal has no inside to speak of.
constexpr double NOAREA = 1e-9;

enum PLACE
{
  PLACE_OUTSIDE,
  PLACE_BOUNDARY,
  PLACE_INSIDE,
};

struct BOX
{
  double minx, miny, maxx, maxy;
  bool empty;
};

BOX GetBox(const GRPSPLINE& contour)
{
  BOX box = {0.0, 0.0, 0.0, 0.0, true};
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  for (uint32_t a = 0; a < anchors.GetSize(); a++)
  {
    const GRPPOINT& p = anchors.Get(a)->point;
    if (box.empty)
    {
      box = {p.x, p.y, p.x, p.y, false};
    }
    box.minx = std::min<double>(box.minx, p.x);
    box.miny = std::min<double>(box.miny, p.y);
    box.maxx = std::max<double>(box.maxx, p.x);
    box.maxy = std::max<double>(box.maxy, p.y);
  }
  return box;
}

// Twice the signed area of the contour, positive counter-clockwise (y up).
double GetDoubleArea(const GRPSPLINE& contour)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  const uint32_t count = anchors.GetSize();
  if (!count)
  {
    return 0.0;
  }
  const GRPPOINT& origin = anchors.Get(0)->point;
  double area = 0.0;
  for (uint32_t a = 0; a < count; a++)
  {
    const GRPPOINT& p = anchors.Get(a)->point;
    const GRPPOINT& q = anchors.Get((a + 1) % count)->point;
    area += Cross(origin.x, origin.y, p.x, p.y, q.x, q.y);
  }
  return area;
}

// The edges of a contour sorted into bands of y, so that locating a point looks only at the edges
// across its height, not at the whole outline for each contour it might hold.
struct BANDS
{
  double miny = 0.0;
  double height = 1.0;
  uint32_t count = 0;
  // Band b holds edges[start[b]] to edges[start[b + 1] - 1], each edge by its first anchor.
  std::vector<uint32_t> start;
  std::vector<uint32_t> edges;

  uint32_t Band(double y) const
  {
    const double band = (y - miny) / height * count;
    return !(band >= 0.0) ? 0 : band >= count ? count - 1 : static_cast<uint32_t>(band);
  }

  void Build(const GRPSPLINE& contour, const BOX& box)
  {
    const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
    const uint32_t size = anchors.GetSize();
    count = std::max<uint32_t>(1, size / 4);
    miny = box.miny;
    height = box.maxy > box.miny ? box.maxy - box.miny : 1.0;
    start.assign(count + 1, 0);
    // Twice over the edges: counting each band's edges, then filing them.
    for (int pass = 0; pass < 2; pass++)
    {
      for (uint32_t e = 0; e < size; e++)
      {
        const float y0 = anchors.Get(e)->point.y, y1 = anchors.Get((e + 1) % size)->point.y;
        for (uint32_t band = Band(std::min(y0, y1)); band <= Band(std::max(y0, y1)); band++)
        {
          if (pass == 0)
          {
            start[band + 1]++;
          }
          else
          {
            edges[start[band]++] = e;
          }
        }
      }
      if (pass == 0)
      {
        for (uint32_t band = 1; band <= count; band++)
        {
          start[band] += start[band - 1];
        }
        edges.resize(start[count]);
      }
      else
      {
        // Filing moved each start on to the next band's.
        for (uint32_t band = count; band > 0; band--)
        {
          start[band] = start[band - 1];
        }
        start[0] = 0;
      }
    }
  }
};

// Whether the edge a-b holds the point; else flips inside when it crosses the point's ray to growing
// x. An edge wholly above or below the point does neither.
bool OnEdge(const GRPPOINT& a, const GRPPOINT& b, double x, double y, bool& inside)
{
  if ((a.y > y && b.y > y) || (a.y < y && b.y < y))
  {
    return false;
  }
  const double cross = Cross(a.x, a.y, b.x, b.y, x, y);
  if (cross == 0.0 && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) &&
      y <= std::max(a.y, b.y))
  {
    return true;
  }
  // The ray crosses an upward edge with the point on its left, a downward one with the point on its
  // right: the sign of a turn decides, not a rounded crossing.
  if ((a.y > y) != (b.y > y) && (b.y > a.y ? cross > 0.0 : cross < 0.0))
  {
    inside = !inside;
  }
  return false;
}

// Where the point lies against the closed contour: on one of its edges, or inside or outside by
// the even-odd rule; through the contour's bands when it has them.
PLACE Locate(double x, double y, const GRPSPLINE& contour, const BANDS* bands)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  const uint32_t count = anchors.GetSize();
  bool inside = false;
  const uint32_t band = bands ? bands->Band(y) : 0;
  const uint32_t first = bands ? bands->start[band] : 0, end = bands ? bands->start[band + 1] : count;
  for (uint32_t i = first; i < end; i++)
  {
    const uint32_t e = bands ? bands->edges[i] : i;
    if (OnEdge(anchors.Get(e)->point, anchors.Get((e + 1) % count)->point, x, y, inside))
    {
      return PLACE_BOUNDARY;
    }
  }
  return inside ? PLACE_INSIDE : PLACE_OUTSIDE;
}

// Whether the outer contour is the larger of the two, or the first listed when they are equal.
bool IsLarger(const std::vector<double>& areas, int32_t outer, int32_t inner)
{
  const double o = std::fabs(areas[outer]), i = std::fabs(areas[inner]);
  return i < o || (i == o && outer < inner);
}

// Whether the inner contour, crossing the outer one, is its hole all the same: it is the smaller
// and runs the other way, as a hole reaching out of its outline does. Contours crossing one another
// that run the same way (holes overlapping, strokes of a glyph drawn one over another) hold nothing
// of one another.
bool IsReachingHole(const std::vector<double>& areas, int32_t outer, int32_t inner)
{
  return IsLarger(areas, outer, inner) && (areas[outer] < 0.0) != (areas[inner] < 0.0);
}

// Whether the inner contour lies inside the outer one. Its vertices not on the outer contour
// decide, or else the first of its edge midpoints that is not, so contours that touch (a hole
// meeting the outline, holes meeting each other) are told apart; two along the same outline are
// told by their areas, the larger holding the other and the first listed when they are equal.
// Contours that cross (vertices of the one on both sides of the other, or outside it and on it
// with the middle of an edge inside it) are told whichever vertex they begin at: by IsReachingHole.
bool Contains(const GRPSHAPE& shape, const std::vector<double>& areas, int32_t outer, int32_t inner,
              const BANDS* bands)
{
  const GRPSPLINE& container = *shape.contours.Get(static_cast<uint32_t>(outer));
  const XVECTOR<GRPANCHORPOINT*>& anchors = shape.contours.Get(static_cast<uint32_t>(inner))->GetAnchors();
  const uint32_t count = anchors.GetSize();
  bool inside = false, outside = false;
  for (uint32_t a = 0; a < count && !(inside && outside); a++)
  {
    const PLACE place = Locate(anchors.Get(a)->point.x, anchors.Get(a)->point.y, container, bands);
    inside = inside || place == PLACE_INSIDE;
    outside = outside || place == PLACE_OUTSIDE;
  }
  if (inside)
  {
    return !outside || IsReachingHole(areas, outer, inner);
  }
  for (uint32_t a = 0; a < count; a++)
  {
    const GRPPOINT& p = anchors.Get(a)->point;
    const GRPPOINT& q = anchors.Get((a + 1) % count)->point;
    const PLACE place = Locate((double(p.x) + q.x) / 2.0, (double(p.y) + q.y) / 2.0, container, bands);
    // With vertices outside, an edge through the inside crosses the container: a hole that reaches
    // out of its outline by a hair at one point lies on it everywhere else.
    if (outside ? place == PLACE_INSIDE : place != PLACE_BOUNDARY)
    {
      return outside ? IsReachingHole(areas, outer, inner) : place == PLACE_INSIDE;
    }
  }
  return !outside && IsLarger(areas, outer, inner);
}

// Whether the outer contour may hold the inner one: the inner one's box lies within the outer
// one's, or the boxes overlap and the inner one may be a hole reaching out of it.
bool MayContain(const std::vector<BOX>& boxes, const std::vector<double>& areas, int32_t outer, int32_t inner)
{
  const BOX& o = boxes[outer];
  const BOX& i = boxes[inner];
  if (o.empty || i.empty)
  {
    return false;
  }
  if (i.minx >= o.minx && i.maxx <= o.maxx && i.miny >= o.miny && i.maxy <= o.maxy)
  {
    return true;
  }
  return i.minx <= o.maxx && i.maxx >= o.minx && i.miny <= o.maxy && i.maxy >= o.miny &&
         IsReachingHole(areas, outer, inner);
}

// Boxes and twice the signed areas of the shape's contours.
void Measure(const GRPSHAPE& shape, std::vector<BOX>& boxes, std::vector<double>& areas)
{
  for (uint32_t c = 0; c < shape.contours.GetSize(); c++)
  {
    boxes.push_back(GetBox(*shape.contours.Get(c)));
    areas.push_back(GetDoubleArea(*shape.contours.Get(c)));
  }
}

// Position of the anchor object in the contour, searched from the end: equal coordinates never mix
// up two anchors.
int32_t IndexOf(const GRPSPLINE& contour, const GRPANCHORPOINT* anchor)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  for (uint32_t a = anchors.GetSize(); a > 0; a--)
  {
    if (anchors.Get(a - 1) == anchor)
    {
      return static_cast<int32_t>(a - 1);
    }
  }
  return -1;
}
} // namespace

std::vector<int32_t> GRPHOLEBRIDGER::GetContainers(const GRPSHAPE& shape)
{
  const int32_t count = static_cast<int32_t>(shape.contours.GetSize());
  std::vector<BOX> boxes;
  std::vector<double> areas;
  Measure(shape, boxes, areas);
  std::vector<std::vector<int32_t>> holders(static_cast<size_t>(count));
  // Contours of many anchors are given bands when first asked whether they hold another.
  std::vector<BANDS> bands(static_cast<size_t>(count));
  for (int32_t inner = 0; inner < count; inner++)
  {
    for (int32_t outer = 0; outer < count; outer++)
    {
      if (outer == inner || !MayContain(boxes, areas, outer, inner))
      {
        continue;
      }
      BANDS& own = bands[static_cast<size_t>(outer)];
      const GRPSPLINE& container = *shape.contours.Get(static_cast<uint32_t>(outer));
      if (own.start.empty() && container.GetAnchors().GetSize() >= BANDED)
      {
        own.Build(container, boxes[static_cast<size_t>(outer)]);
      }
      if (Contains(shape, areas, outer, inner, own.start.empty() ? nullptr : &own))
      {
        holders[static_cast<size_t>(inner)].push_back(outer);
      }
    }
  }
  std::vector<int32_t> containers(static_cast<size_t>(count), -1);
  for (int32_t c = 0; c < count; c++)
  {
    const std::vector<int32_t>& own = holders[static_cast<size_t>(c)];
    if (own.size() % 2 == 0)
    {
      continue;
    }
    // The innermost holder lies inside all the others; among equals the highest-indexed. It lies
    // inside an even number of contours, so it is an outer contour itself.
    size_t depth = 0;
    for (int32_t holder : own)
    {
      if (holders[static_cast<size_t>(holder)].size() >= depth)
      {
        depth = holders[static_cast<size_t>(holder)].size();
        containers[static_cast<size_t>(c)] = holder;
      }
    }
  }
  return containers;
}

int32_t GRPHOLEBRIDGER::GetContainer(const GRPSHAPE& shape, int32_t contour)
{
  const int32_t count = static_cast<int32_t>(shape.contours.GetSize());
  if (contour < 0 || contour >= count)
  {
    return -1;
  }
  std::vector<BOX> boxes;
  std::vector<double> areas;
  Measure(shape, boxes, areas);
  std::vector<int32_t> holders;
  for (int32_t outer = 0; outer < count; outer++)
  {
    if (outer != contour && MayContain(boxes, areas, outer, contour) &&
        Contains(shape, areas, outer, contour, nullptr))
    {
      holders.push_back(outer);
    }
  }
  if (holders.size() % 2 == 0)
  {
    return -1;
  }
  int32_t best = -1;
  size_t bestdepth = 0;
  for (int32_t holder : holders)
  {
    size_t depth = 0;
    for (int32_t other = 0; other < count; other++)
    {
      depth += other != holder && MayContain(boxes, areas, other, holder) &&
                       Contains(shape, areas, other, holder, nullptr)
                   ? 1
                   : 0;
    }
    if (best < 0 || depth >= bestdepth)
    {
      best = holder;
      bestdepth = depth;
    }
  }
  return best;
}

bool GRPHOLEBRIDGER::Plan(GRPOBJECTBUILDER& builder, const GRPSHAPE& source, int32_t outer,
                          const std::vector<int32_t>& holes, XVECTOR<GRPSEAM*>& seams)
{
  shape = &source;
  rings.clear();
  points.clear();
  xs.clear();
  ys.clear();
  ringof.clear();
  bridges.clear();
  longedges.clear();

  // The outer contour is taken for clockwise: when it runs the other way, y is mirrored.
  const GRPSPLINE& outline = *source.contours.Get(static_cast<uint32_t>(outer));
  const float mirror = GetDoubleArea(outline) > 0.0 ? -1.0f : 1.0f;
  std::vector<int32_t> family = {outer};
  for (int32_t hole : holes)
  {
    if (!source.contours.Get(static_cast<uint32_t>(hole))->GetAnchors().IsEmpty())
    {
      family.push_back(hole);
    }
  }
  for (int32_t contour : family)
  {
    const GRPSPLINE& spline = *source.contours.Get(static_cast<uint32_t>(contour));
    const XVECTOR<GRPANCHORPOINT*>& anchors = spline.GetAnchors();
    const BOX box = GetBox(spline);
    const double diagonal = (box.maxx - box.minx) * (box.maxx - box.minx) + (box.maxy - box.miny) * (box.maxy - box.miny);
    rings.push_back({contour, static_cast<uint32_t>(points.size()), anchors.GetSize(),
                     std::fabs(GetDoubleArea(spline)) <= NOAREA * diagonal, NONE});
    for (uint32_t a = 0; a < anchors.GetSize(); a++)
    {
      const GRPPOINT& p = anchors.Get(a)->point;
      points.emplace_back(p.x, p.y * mirror, 0.0f);
      xs.push_back(p.x);
      ys.push_back(p.y * mirror);
      ringof.push_back(static_cast<uint32_t>(rings.size() - 1));
    }
  }
  if (rings[0].size == 0)
  {
    return true;
  }
  targets.assign(points.size(), 0);
  std::vector<uint32_t> ids(points.size());
  for (uint32_t v = 0; v < ids.size(); v++)
  {
    ids[v] = v;
  }
  grid.Build(ids, xs, ys, 1.0);
  std::fill(targets.begin(), targets.begin() + rings[0].size, 1);
  shortedge = 2.0 * grid.GetCellSize();
  touching.assign(points.size(), 0);
  grid.VisitCoincident(
      [&](uint32_t a, uint32_t b)
      {
        if (ringof[a] != ringof[b])
        {
          touching[a] = touching[b] = 1;
        }
        return false;
      });
  for (uint32_t v = 0; v < points.size(); v++)
  {
    const GRPPOINT& a = points[v];
    const GRPPOINT& b = points[Next(v)];
    if (std::hypot(double(b.x) - a.x, double(b.y) - a.y) > shortedge)
    {
      longedges.push_back(v);
    }
  }

  // The shortest bridge where nothing is in the way. It is sought pair by pair, so only for holes
  // of outlines of glyph size; larger ones go straight to the search from the left.
  std::vector<uint32_t> blocked;
  for (uint32_t r = 1; r < rings.size(); r++)
  {
    uint32_t outervertex = NONE, holevertex = NONE;
    // A hole that meets another contour must be joined to the contours it meets where they meet:
    // that is left to the search below.
    const bool meets = std::any_of(touching.begin() + rings[r].first,
                                   touching.begin() + rings[r].first + rings[r].size, [](uint8_t t) { return t != 0; });
    const bool small = !meets && uint64_t(rings[0].size) * rings[r].size <= SMALLPAIRS;
    if (small)
    {
      GetNearestPair(builder, r, &outervertex, &holevertex);
    }
    if (small && IsBridge(outervertex, holevertex))
    {
      if (!Accept(r, holevertex, outervertex, seams))
      {
        return false;
      }
    }
    else
    {
      blocked.push_back(r);
    }
  }

  // The other holes from the left: the leftmost vertex of a hole always sees a vertex to its left
  // on the outer contour or on a hole bridged before it.
  auto leftmost = [this](uint32_t r)
  {
    uint32_t best = rings[r].first;
    for (uint32_t v = rings[r].first; v < rings[r].first + rings[r].size; v++)
    {
      if (points[v].x < points[best].x || (points[v].x == points[best].x && points[v].y < points[best].y))
      {
        best = v;
      }
    }
    return best;
  };
  std::vector<std::pair<uint32_t, uint32_t>> order;
  for (uint32_t r : blocked)
  {
    order.emplace_back(leftmost(r), r);
  }
  std::stable_sort(order.begin(), order.end(),
                   [this](const std::pair<uint32_t, uint32_t>& a, const std::pair<uint32_t, uint32_t>& b)
                   {
                     const GRPPOINT& p = points[a.first];
                     const GRPPOINT& q = points[b.first];
                     return p.x != q.x ? p.x < q.x : p.y < q.y;
                   });
  std::vector<bool> done(order.size(), false);
  size_t left = order.size();
  while (left)
  {
    // Holes meeting a contour bridged already join it where they meet, for as long as any does, so
    // that contours meeting each other are joined along the places where they meet.
    for (bool joined = true; joined && left;)
    {
      joined = false;
      for (size_t i = 0; i < order.size(); i++)
      {
        uint32_t holevertex = NONE;
        const uint32_t target = done[i] ? NONE : FindMeetingTarget(order[i].second, &holevertex);
        if (target != NONE)
        {
          if (!Accept(order[i].second, holevertex, target, seams))
          {
            return false;
          }
          done[i] = joined = true;
          left--;
        }
      }
    }
    // Then the leftmost hole left, from its leftmost vertex.
    const size_t i = static_cast<size_t>(std::find(done.begin(), done.end(), false) - done.begin());
    if (i == done.size())
    {
      break;
    }
    const uint32_t r = order[i].second;
    uint32_t holevertex = order[i].first;
    uint32_t target = FindVisibleTarget(holevertex);
    if (target == NONE)
    {
      // Nothing in sight (an outline that crosses itself): the shortest bridge all the same.
      GetNearestPair(builder, r, &target, &holevertex);
    }
    if (!Accept(r, holevertex, target, seams))
    {
      return false;
    }
    done[i] = true;
    left--;
  }
  return true;
}

bool GRPHOLEBRIDGER::Accept(uint32_t hole, uint32_t holevertex, uint32_t target, XVECTOR<GRPSEAM*>& seams)
{
  GRPSEAM* seam = new (std::nothrow) GRPSEAM();
  if (!seam || !seams.Add(seam))
  {
    delete seam;
    return false;
  }
  const RING& from = rings[ringof[target]];
  const RING& to = rings[hole];
  GRPSPLINE* holecontour = shape->contours.Get(static_cast<uint32_t>(to.contour));
  GRPSPLINE* outercontour = shape->contours.Get(static_cast<uint32_t>(from.contour));
  seam->hole = holecontour;
  seam->outer = outercontour;
  seam->holecontour = to.contour;
  seam->outercontour = from.contour;
  seam->holevertex = static_cast<int32_t>(holevertex - to.first);
  seam->outervertex = static_cast<int32_t>(target - from.first);
  seam->holeanchor = holecontour->GetAnchors().Get(static_cast<uint32_t>(seam->holevertex));
  seam->outeranchor = outercontour->GetAnchors().Get(static_cast<uint32_t>(seam->outervertex));
  double dx = 0.0, dy = 0.0;
  GetBridgeDirection(target, holevertex, &dx, &dy);
  seam->angle = static_cast<float>(GetAngle(target, dx, dy));
  seam->holeangle = static_cast<float>(GetAngle(holevertex, -dx, -dy));
  if (SamePlace(points[target], points[holevertex]))
  {
    // A hole met at one point has no way back to tell: everything bridged to that vertex later
    // comes after its walk.
    seam->holeangle = static_cast<float>(2.0 * M_PI);
  }
  rings[hole].bridgevertex = holevertex;
  std::fill(targets.begin() + to.first, targets.begin() + to.first + to.size, 1);
  bridges.push_back(target);
  bridges.push_back(holevertex);
  return true;
}

uint32_t GRPHOLEBRIDGER::FindMeetingTarget(uint32_t hole, uint32_t* holevertex) const
{
  uint32_t found = NONE;
  for (uint32_t v = rings[hole].first; v < rings[hole].first + rings[hole].size && found == NONE; v++)
  {
    if (!touching[v])
    {
      continue;
    }
    grid.Visit(points[v].x, points[v].y, points[v].x, points[v].y,
               [&](uint32_t target, float x, float y)
               {
                 if (!targets[target] || ringof[target] == hole || x != points[v].x || y != points[v].y ||
                     !IsBridge(target, v))
                 {
                   return false;
                 }
                 found = target;
                 *holevertex = v;
                 return true;
               });
  }
  return found == NONE ? NONE : Normalise(found);
}

uint32_t GRPHOLEBRIDGER::FindVisibleTarget(uint32_t vertex) const
{
  uint32_t found = NONE;
  grid.VisitNearest(points[vertex].x, points[vertex].y,
                    [&](uint32_t target, double)
                    {
                      if (!targets[target] || !IsBridge(target, vertex))
                      {
                        return false;
                      }
                      found = target;
                      return true;
                    });
  return found == NONE ? NONE : Normalise(found);
}

uint32_t GRPHOLEBRIDGER::Normalise(uint32_t target) const
{
  // At a hole's own bridge vertex, the bridge starts from that vertex, whose two passes the walk
  // tells apart by angle; elsewhere, of a run of vertices at one place, from the first.
  const RING& ring = rings[ringof[target]];
  if (ringof[target] != 0 && SamePlace(points[target], points[ring.bridgevertex]))
  {
    return ring.bridgevertex;
  }
  for (uint32_t step = 0; step < ring.size && SamePlace(points[Previous(target)], points[target]); step++)
  {
    target = Previous(target);
  }
  return target;
}

void GRPHOLEBRIDGER::GetNearestPair(GRPOBJECTBUILDER& builder, uint32_t hole, uint32_t* outervertex,
                                   uint32_t* holevertex) const
{
  GRPSPLINE* outer = shape->contours.Get(static_cast<uint32_t>(rings[0].contour));
  GRPSPLINE* holecontour = shape->contours.Get(static_cast<uint32_t>(rings[hole].contour));
  GRPANCHORPOINT* outeranchor = nullptr;
  GRPANCHORPOINT* holeanchor = builder.GetNearestVertexPair(holecontour, outer, &outeranchor);
  *outervertex = rings[0].first + static_cast<uint32_t>(IndexOf(*outer, outeranchor));
  *holevertex = rings[hole].first + static_cast<uint32_t>(IndexOf(*holecontour, holeanchor));
}

bool GRPHOLEBRIDGER::IsBridge(uint32_t target, uint32_t holevertex) const
{
  const GRPPOINT& t = points[target];
  const GRPPOINT& h = points[holevertex];
  // Where contours meet, the walk passes more than once: only bridges of no length join there.
  if (!SamePlace(t, h) && (touching[target] || touching[holevertex]))
  {
    return false;
  }
  if (SamePlace(t, h))
  {
    // The hole meets the vertex: the hole must lie within the room the vertex, and every other
    // contour through that place, leaves.
    double dx = 0.0, dy = 0.0;
    GetBridgeDirection(target, holevertex, &dx, &dy);
    return IsLocallyInside(target, t.x + dx, t.y + dy) && !IsBlockedAtPlace(target, t.x + dx, t.y + dy, ringof[holevertex]);
  }
  return IsLocallyInside(target, h.x, h.y) && IsLocallyInside(holevertex, t.x, t.y) &&
         !IsBlockedAtPlace(target, h.x, h.y, NONE) && !IsBlockedAtPlace(holevertex, t.x, t.y, NONE) &&
         IsClear(target, holevertex);
}

bool GRPHOLEBRIDGER::IsBlockedAtPlace(uint32_t vertex, double x, double y, uint32_t skipring) const
{
  const GRPPOINT& v = points[vertex];
  return grid.Visit(v.x, v.y, v.x, v.y,
                    [&](uint32_t other, float ox, float oy)
                    {
                      if (other == vertex || ox != v.x || oy != v.y || ringof[other] == skipring ||
                          rings[ringof[other]].flat)
                      {
                        return false;
                      }
                      const uint32_t before = DistinctPrevious(other), after = DistinctNext(other);
                      if (before == NONE || after == NONE)
                      {
                        return false;
                      }
                      const double ux = double(points[before].x) - v.x, uy = double(points[before].y) - v.y;
                      const double wedge =
                          TurnAngle(ux, uy, double(points[after].x) - v.x, double(points[after].y) - v.y);
                      const double direction = TurnAngle(ux, uy, x - v.x, y - v.y);
                      return !(direction > 0.0 && direction < wedge);
                    });
}

bool GRPHOLEBRIDGER::IsClear(uint32_t from, uint32_t to) const
{
  const GRPPOINT& a = points[from];
  const GRPPOINT& b = points[to];
  auto blocks = [&](const GRPPOINT& e0, const GRPPOINT& e1) { return Blocks(a, b, e0, e1); };
  const double minx = std::min(a.x, b.x) - shortedge, maxx = std::max(a.x, b.x) + shortedge;
  const double miny = std::min(a.y, b.y) - shortedge, maxy = std::max(a.y, b.y) + shortedge;
  if (grid.Visit(minx, miny, maxx, maxy, [&](uint32_t v, float, float) { return blocks(points[v], points[Next(v)]); }))
  {
    return false;
  }
  for (uint32_t v : longedges)
  {
    if (blocks(points[v], points[Next(v)]))
    {
      return false;
    }
  }
  for (size_t bridge = 0; bridge + 1 < bridges.size(); bridge += 2)
  {
    if (blocks(points[bridges[bridge]], points[bridges[bridge + 1]]))
    {
      return false;
    }
  }
  return true;
}

bool GRPHOLEBRIDGER::IsLocallyInside(uint32_t vertex, double x, double y) const
{
  if (rings[ringof[vertex]].flat)
  {
    return true;
  }
  const uint32_t before = DistinctPrevious(vertex), after = DistinctNext(vertex);
  if (before == NONE || after == NONE)
  {
    return true;
  }
  const GRPPOINT& v = points[vertex];
  const double ux = double(points[before].x) - v.x, uy = double(points[before].y) - v.y;
  // The filled side of a clockwise outer contour and of a counter-clockwise hole lies
  // counter-clockwise from the edge back to the vertex before, up to the edge on to the vertex after.
  const double wedge = TurnAngle(ux, uy, double(points[after].x) - v.x, double(points[after].y) - v.y);
  const double direction = TurnAngle(ux, uy, x - v.x, y - v.y);
  return direction > 0.0 && direction < wedge;
}

void GRPHOLEBRIDGER::GetBridgeDirection(uint32_t from, uint32_t to, double* dx, double* dy) const
{
  const GRPPOINT& a = points[from];
  const GRPPOINT& b = points[to];
  if (!SamePlace(a, b))
  {
    *dx = double(b.x) - a.x;
    *dy = double(b.y) - a.y;
    return;
  }
  // A bridge of no length: the direction into the hole, halfway round the part of the vertex's
  // surroundings that the hole takes.
  const uint32_t before = DistinctPrevious(to), after = DistinctNext(to);
  if (before == NONE || after == NONE)
  {
    *dx = 1.0;
    *dy = 0.0;
    return;
  }
  const double ux = double(points[before].x) - b.x, uy = double(points[before].y) - b.y;
  const double filled = TurnAngle(ux, uy, double(points[after].x) - b.x, double(points[after].y) - b.y);
  const double turn = filled + (2.0 * M_PI - filled) / 2.0;
  *dx = ux * std::cos(turn) - uy * std::sin(turn);
  *dy = ux * std::sin(turn) + uy * std::cos(turn);
}

double GRPHOLEBRIDGER::GetAngle(uint32_t vertex, double dx, double dy) const
{
  const uint32_t before = DistinctPrevious(vertex);
  if (before == NONE)
  {
    return 0.0;
  }
  const GRPPOINT& v = points[vertex];
  return TurnAngle(double(points[before].x) - v.x, double(points[before].y) - v.y, dx, dy);
}

uint32_t GRPHOLEBRIDGER::DistinctPrevious(uint32_t vertex) const
{
  uint32_t other = Previous(vertex);
  for (uint32_t step = 0; other != vertex && SamePlace(points[other], points[vertex]) && step < rings[ringof[vertex]].size;
       step++)
  {
    other = Previous(other);
  }
  return SamePlace(points[other], points[vertex]) ? NONE : other;
}

uint32_t GRPHOLEBRIDGER::DistinctNext(uint32_t vertex) const
{
  uint32_t other = Next(vertex);
  for (uint32_t step = 0; other != vertex && SamePlace(points[other], points[vertex]) && step < rings[ringof[vertex]].size;
       step++)
  {
    other = Next(other);
  }
  return SamePlace(points[other], points[vertex]) ? NONE : other;
}

uint32_t GRPHOLEBRIDGER::Previous(uint32_t vertex) const
{
  const RING& ring = rings[ringof[vertex]];
  return vertex == ring.first ? ring.first + ring.size - 1 : vertex - 1;
}

uint32_t GRPHOLEBRIDGER::Next(uint32_t vertex) const
{
  const RING& ring = rings[ringof[vertex]];
  return vertex + 1 == ring.first + ring.size ? ring.first : vertex + 1;
}
