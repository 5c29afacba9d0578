#include "GRPEarClipper.h"

#include "GRPObjectBuilder.h"
#include "GRPPlaneTests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace grpplane;

namespace
{
constexpr float EPSILON = 1e-11f;
// A point counts as lying on the line of its two neighbours when its distance from that line is
// below this fraction of its longer edge: rounding leaves spikes and folds of no width (a flattened
// curve that overshoots its end by a hair, a side of no length), and leaving such a point out
// changes the area by as little.
constexpr double FLAT = 1e-5;
// A point farther outside an edge of a triangle than this fraction of the coordinates' size, times
// the edge's length, is outside it by any test: rounding in single precision stays far below.
constexpr double OUTSIDE = 1e-5;
// A loop no longer than this fraction of the polygon's size is left by rounding of its coordinates.
constexpr double ROUNDING = 1e-5;
// Outline points crowd along curves: a fine grid keeps few of them in a cell.
constexpr double CELLSPERPOINT = 16.0;
// Rings of up to this many points are searched through for a diagonal when the nearest points give
// none; larger ones are given up rather than searched pair by pair.
constexpr uint32_t SEARCHED = 4096;
// Nearest points tried as the far end of a diagonal from each point before the search takes them all.
constexpr int NEARDIAGONALS = 16;

// Whether the point lies off the line of its neighbours by no more than rounding leaves.
bool IsFlat(const GRPPOINT& previous, const GRPPOINT& point, const GRPPOINT& next)
{
  const double ax = double(point.x) - previous.x, ay = double(point.y) - previous.y;
  const double bx = double(next.x) - point.x, by = double(next.y) - point.y;
  return std::fabs(ax * by - ay * bx) <= FLAT * std::max(ax * ax + ay * ay, bx * bx + by * by);
}
} // namespace

void GRPEARCLIPPER::BITSET::Reset(size_t size)
{
  words.assign((size + 63) / 64, 0);
  summary.assign((words.size() + 63) / 64, 0);
}

void GRPEARCLIPPER::BITSET::Set(uint32_t bit, bool on)
{
  const uint32_t word = bit >> 6;
  const uint64_t mask = uint64_t(1) << (bit & 63);
  if (on)
  {
    words[word] |= mask;
    summary[word >> 6] |= uint64_t(1) << (word & 63);
  }
  else
  {
    words[word] &= ~mask;
    if (!words[word])
    {
      summary[word >> 6] &= ~(uint64_t(1) << (word & 63));
    }
  }
}

uint32_t GRPEARCLIPPER::BITSET::FindPrevious(uint32_t bit) const
{
  if (words.empty())
  {
    return NONE;
  }
  bit = std::min<uint64_t>(bit, words.size() * 64 - 1);
  uint32_t word = bit >> 6;
  const uint64_t below = (bit & 63) == 63 ? ~uint64_t(0) : (uint64_t(1) << ((bit & 63) + 1)) - 1;
  if (const uint64_t bits = words[word] & below)
  {
    return (word << 6) + 63 - uint32_t(__builtin_clzll(bits));
  }
  // The nearest lower word with a bit set, through the summary.
  while (word > 0)
  {
    const uint32_t target = word - 1;
    const uint32_t block = target >> 6;
    const uint64_t upto = (target & 63) == 63 ? ~uint64_t(0) : (uint64_t(1) << ((target & 63) + 1)) - 1;
    if (const uint64_t blocks = summary[block] & upto)
    {
      word = (block << 6) + 63 - uint32_t(__builtin_clzll(blocks));
      return (word << 6) + 63 - uint32_t(__builtin_clzll(words[word]));
    }
    word = block << 6;
  }
  return NONE;
}

GRPEARCLIPPER::RESULT GRPEARCLIPPER::Clip(std::vector<GRPPOINT>& polygon, std::vector<uint32_t>& triangles)
{
  points = &polygon;
  unfilledloops = 0;
  unfilled = 0;
  const uint32_t n = static_cast<uint32_t>(polygon.size());
  original = n;
  if (n < 3)
  {
    return GRPEARCLIPPER_FILLED;
  }
  previous.resize(n);
  next.resize(n);
  removed.assign(n, 0);
  xs.resize(n);
  ys.resize(n);
  nexttag = 0;
  for (uint32_t i = 0; i < n; i++)
  {
    // Coordinates that are not numbers have no place in any ordering or test.
    if (!std::isfinite(polygon[i].x) || !std::isfinite(polygon[i].y))
    {
      unfilledloops = 1;
      unfilled = n;
      return GRPEARCLIPPER_UNFILLED;
    }
    previous[i] = (i + n - 1) % n;
    next[i] = (i + 1) % n;
    xs[i] = polygon[i].x;
    ys[i] = polygon[i].y;
    nexttag = std::max(nexttag, polygon[i].tag + 1);
  }
  double minx = xs[0], maxx = xs[0], miny = ys[0], maxy = ys[0];
  for (uint32_t i = 1; i < n; i++)
  {
    minx = std::min<double>(minx, xs[i]);
    maxx = std::max<double>(maxx, xs[i]);
    miny = std::min<double>(miny, ys[i]);
    maxy = std::max<double>(maxy, ys[i]);
  }
  size = std::max(maxx - minx, maxy - miny);
  const uint32_t start = MergeRepeated();
  // A contour that runs counter-clockwise has no ear: it is a hole, refused as a whole.
  if (RingArea(start) > EPSILON)
  {
    return GRPEARCLIPPER_REFUSED;
  }
  // A loop that cannot be filled is left out, and the other loops are filled all the same.
  std::vector<PENDING> pending = {{start, false}};
  while (!pending.empty())
  {
    const PENDING ring = pending.back();
    pending.pop_back();
    ClipRing(ring, pending, triangles);
  }
  return unfilledloops ? GRPEARCLIPPER_UNFILLED : GRPEARCLIPPER_FILLED;
}

uint32_t GRPEARCLIPPER::MergeRepeated()
{
  // A point at the same place as the one after it adds nothing to the outline: of a run of them
  // the last stays, as clipping them one by one as ears without a triangle would leave it. Merged
  // first, a run costs nothing later; a place the outline passes many times over in a row would
  // otherwise make every test there walk the whole run.
  const std::vector<GRPPOINT>& p = *points;
  count = original;
  for (uint32_t v = 0; v < original && count > 1; v++)
  {
    if (SamePlace(p[v], p[next[v]]))
    {
      next[previous[v]] = next[v];
      previous[next[v]] = previous[v];
      removed[v] = 1;
      count--;
    }
  }
  return static_cast<uint32_t>(std::find(removed.begin(), removed.end(), 0) - removed.begin());
}

void GRPEARCLIPPER::ClipRing(const PENDING& pendingring, std::vector<PENDING>& pending,
                             std::vector<uint32_t>& triangles)
{
  Prepare(pendingring.start);
  // A loop the cures cut off that runs the wrong way is a twist of the outline: one of no width or
  // of the size of rounding goes; anything larger cannot be filled and is left out.
  if (pendingring.cured && count >= 3 && RingArea(pendingring.start) > 0.0)
  {
    if (!IsFlatRing(pendingring.start))
    {
      LeaveOut();
    }
    return;
  }
  // A twist of the outline (an edge crossing the edge after next) would let ears be cut across
  // it: one larger than rounding leaves is cut open first. So is a place the outline passes twice
  // where each pass takes in the other's side, as a figure eight does, or a hole meeting the outline
  // at two places: apart, each loop has its own side.
  if (CutTwist(pending, false) || SplitPinch(pending))
  {
    return;
  }
  int stage = 0;
  // A loop, not a recursion: outlines of many thousand points must not use up the stack.
  while (count >= 3)
  {
    const uint32_t ear = FindEar();
    if (ear != NONE)
    {
      // Only an ear that turns right covers any of the polygon. One of no area (on top of a
      // neighbour, on the line between its neighbours, the tip of a spur running out and back) or
      // one turning left by less than the tolerance goes without a triangle: taking it away leaves
      // the rest of the polygon covering what it covered, and a triangle of no area or turned over
      // would only cost vertices and have no normal of its own.
      if (Turn(ear) < 0.0)
      {
        triangles.insert(triangles.end(), {ear, previous[ear], next[ear]});
      }
      Remove(ear);
      continue;
    }
    // No ear: cure the polygon step by step, each step only once the one before has not helped.
    if (stage == 0)
    {
      stage = 1;
      if (DropFlat())
      {
        continue;
      }
    }
    if (stage == 1)
    {
      stage = 2;
      if (CutTwist(pending, true))
      {
        return;
      }
    }
    if (!Split(pending))
    {
      LeaveOut();
    }
    return;
  }
}

void GRPEARCLIPPER::LeaveOut()
{
  unfilledloops++;
  for (uint32_t v : ring)
  {
    unfilled += !removed[v] && v < original ? 1 : 0;
  }
}

void GRPEARCLIPPER::Prepare(uint32_t start)
{
  ring.clear();
  uint32_t vertex = start;
  do
  {
    ring.push_back(vertex);
    vertex = next[vertex];
  } while (vertex != start && ring.size() <= points->size());
  count = static_cast<uint32_t>(ring.size());
  grid.Build(ring, xs, ys, CELLSPERPOINT);
  blocker.assign(points->size(), {NONE, NONE, NONE});

  // The orders of the extreme points are sorted when first asked for: most outlines never ask
  // beyond the first.
  for (int which = 0; which < 4; which++)
  {
    extremes[which].clear();
    cursors[which] = 0;
  }
  convex.Reset(points->size());
  for (uint32_t v : ring)
  {
    UpdateConvex(v);
  }
}

uint32_t GRPEARCLIPPER::NextExtreme(int which)
{
  std::vector<uint32_t>& sorted = extremes[which];
  size_t& cursor = cursors[which];
  if (sorted.empty())
  {
    // By coordinate, least first (least x, least y) or greatest first (greatest x, greatest y),
    // ties in list order, as a scan that replaces its pick only by a strictly more extreme point
    // keeps the first: one sort of keys holding the coordinate's order and the point's number.
    const bool greatest = which == 1 || which == 2;
    keys.clear();
    for (uint32_t v : ring)
    {
      if (!removed[v])
      {
        const float value = (which < 2 ? (*points)[v].x : (*points)[v].y) + 0.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        bits = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
        keys.push_back(uint64_t(greatest ? ~bits : bits) << 32 | v);
      }
    }
    std::sort(keys.begin(), keys.end());
    for (uint64_t key : keys)
    {
      sorted.push_back(static_cast<uint32_t>(key));
    }
  }
  while (cursor < sorted.size() && removed[sorted[cursor]])
  {
    cursor++;
  }
  return cursor < sorted.size() ? sorted[cursor] : NONE;
}

uint32_t GRPEARCLIPPER::FindEar()
{
  // The points of least x, greatest x, greatest y and least y first, in that order.
  uint32_t tried[4];
  int triedcount = 0;
  for (int which = 0; which < 4; which++)
  {
    const uint32_t candidate = NextExtreme(which);
    if (candidate == NONE || std::find(tried, tried + triedcount, candidate) != tried + triedcount)
    {
      continue;
    }
    tried[triedcount++] = candidate;
    if (IsConvex(candidate) && !IsBlocked(candidate))
    {
      return candidate;
    }
  }
  // Then the last ear in list order: the first found going backwards over the convex points.
  uint32_t vertex = convex.FindPrevious(static_cast<uint32_t>(points->size() - 1));
  while (vertex != NONE)
  {
    if (!IsBlocked(vertex))
    {
      return vertex;
    }
    vertex = vertex ? convex.FindPrevious(vertex - 1) : NONE;
  }
  return NONE;
}

double GRPEARCLIPPER::Turn(uint32_t vertex) const
{
  const GRPPOINT& c = (*points)[vertex];
  const GRPPOINT& n = (*points)[next[vertex]];
  const GRPPOINT& r = (*points)[previous[vertex]];
  return (double(c.x) - r.x) * (double(n.y) - r.y) - (double(c.y) - r.y) * (double(n.x) - r.x);
}

bool GRPEARCLIPPER::IsConvex(uint32_t vertex) const
{
  // A right turn (convex, the polygon running clockwise) or a nearly straight run. A point on the
  // line between its neighbours waits until one of them has gone: cut now, it would leave no
  // triangle, and the triangle across its neighbours would meet the edges on either side of it end
  // to end, a crack where the fill meets anything built on the outline's edges.
  const double turn = Turn(vertex);
  return turn < EPSILON &&
         (turn != 0.0 || !Between((*points)[previous[vertex]], (*points)[next[vertex]], (*points)[vertex]));
}

bool GRPEARCLIPPER::IsBlocked(uint32_t vertex)
{
  const std::vector<GRPPOINT>& p = *points;
  const uint32_t before = previous[vertex], after = next[vertex];
  // The point that blocked this triangle last time blocks it still while it is there and the
  // triangle is the same.
  BLOCKER& known = blocker[vertex];
  if (known.point != NONE && !removed[known.point] && known.previous == before && known.next == after)
  {
    return true;
  }
  const GRPPOINT& c = p[vertex];
  const GRPPOINT& n = p[after];
  const GRPPOINT& r = p[before];
  // Points outside the triangle's box can be neither inside it nor on its edges.
  const float minx = std::min({c.x, n.x, r.x}) - EPSILON, maxx = std::max({c.x, n.x, r.x}) + EPSILON;
  const float miny = std::min({c.y, n.y, r.y}) - EPSILON, maxy = std::max({c.y, n.y, r.y}) + EPSILON;
  // A point well outside one of the triangle's edges, farther than any rounding of the edge test,
  // is outside whatever the full test would find: most points of the box are told by three turns.
  const int side = Side(c, n, r);
  const double scale = std::max({std::fabs(double(c.x)), std::fabs(double(c.y)), std::fabs(double(n.x)),
                                 std::fabs(double(n.y)), std::fabs(double(r.x)), std::fabs(double(r.y))});
  const double margin = OUTSIDE * scale;
  const GRPPOINT* edges[3][2] = {{&c, &n}, {&n, &r}, {&r, &c}};
  double reach[3];
  for (int k = 0; k < 3; k++)
  {
    const double dx = double(edges[k][1]->x) - edges[k][0]->x, dy = double(edges[k][1]->y) - edges[k][0]->y;
    reach[k] = margin * margin * (dx * dx + dy * dy);
  }
  auto clearlyoutside = [&](const GRPPOINT& q)
  {
    for (int k = 0; k < 3; k++)
    {
      const double turn = Cross(*edges[k][0], *edges[k][1], q) * side;
      if (turn < 0.0 && turn * turn > reach[k])
      {
        return true;
      }
    }
    return false;
  };
  uint32_t found = NONE;
  grid.Visit(minx, miny, maxx, maxy,
             [&](uint32_t id, float x, float y)
             {
               if (removed[id] || id == vertex || id == before || id == after || x < minx || x > maxx || y < miny ||
                   y > maxy || (side != 0 && clearlyoutside(p[id])))
               {
                 return false;
               }
               if (!GRPOBJECTBUILDER::IsPointInTriangle(p[id], c, n, r) && !EntersAtCorner(id, c, n, r))
               {
                 return false;
               }
               found = id;
               return true;
             });
  known = {found, before, after};
  return found != NONE;
}

bool GRPEARCLIPPER::EntersAtCorner(uint32_t point, const GRPPOINT& c, const GRPPOINT& n, const GRPPOINT& r) const
{
  const std::vector<GRPPOINT>& p = *points;
  const uint32_t before = DistinctPrevious(point), after = DistinctNext(point);
  if (before == NONE || after == NONE)
  {
    return false;
  }
  const GRPPOINT& place = p[point];
  const GRPPOINT* corners[3] = {&c, &n, &r};
  for (int k = 0; k < 3; k++)
  {
    if (SamePlace(place, *corners[k]) &&
        EntersCorner(*corners[k], *corners[(k + 1) % 3], *corners[(k + 2) % 3], p[before], p[after]))
    {
      return true;
    }
  }
  return false;
}

bool GRPEARCLIPPER::EntersCorner(const GRPPOINT& corner, const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& before,
                                 const GRPPOINT& after)
{
  const int side = Side(corner, a, b);
  if (side == 0)
  {
    return false;
  }
  auto inside = [&](const GRPPOINT& towards)
  { return Side(corner, a, towards) == side && Side(corner, towards, b) == side; };
  return inside(before) || inside(after);
}

void GRPEARCLIPPER::Remove(uint32_t vertex)
{
  const uint32_t before = previous[vertex], after = next[vertex];
  next[before] = after;
  previous[after] = before;
  removed[vertex] = 1;
  count--;
  convex.Set(vertex, false);
  UpdateConvex(before);
  UpdateConvex(after);
}

void GRPEARCLIPPER::UpdateConvex(uint32_t vertex)
{
  convex.Set(vertex, IsConvex(vertex));
}

bool GRPEARCLIPPER::DropFlat()
{
  bool dropped = false;
  std::vector<uint32_t> work;
  for (uint32_t v : ring)
  {
    if (!removed[v])
    {
      work.push_back(v);
    }
  }
  while (!work.empty() && count >= 3)
  {
    const uint32_t v = work.back();
    work.pop_back();
    if (removed[v])
    {
      continue;
    }
    const std::vector<GRPPOINT>& p = *points;
    const uint32_t before = previous[v], after = next[v];
    if (SamePlace(p[v], p[after]) || IsFlat(p[before], p[v], p[after]))
    {
      Remove(v);
      dropped = true;
      // Its neighbours may have become flat now.
      work.push_back(before);
      work.push_back(after);
    }
  }
  return dropped;
}

bool GRPEARCLIPPER::CutTwist(std::vector<PENDING>& pending, bool small)
{
  if (count < 4)
  {
    return false;
  }
  for (uint32_t v : ring)
  {
    if (removed[v])
    {
      continue;
    }
    const uint32_t a = previous[v], q = next[v], b = next[q];
    const GRPPOINT pa = (*points)[a], pv = (*points)[v], pq = (*points)[q], pb = (*points)[b];
    // The edge into the point crosses the edge after next: a twist of the outline, often left by
    // rounding where two curves meet.
    if (SamePlace(pa, pb) || Side(pa, pv, pq) * Side(pa, pv, pb) >= 0 || Side(pq, pb, pa) * Side(pq, pb, pv) >= 0)
    {
      continue;
    }
    const double denominator = Cross(0, 0, double(pv.x) - pa.x, double(pv.y) - pa.y, double(pb.x) - pq.x,
                                     double(pb.y) - pq.y);
    const double t =
        Cross(0, 0, double(pq.x) - pa.x, double(pq.y) - pa.y, double(pb.x) - pq.x, double(pb.y) - pq.y) / denominator;
    GRPPOINT crossing(static_cast<float>(pa.x + t * (double(pv.x) - pa.x)),
                      static_cast<float>(pa.y + t * (double(pv.y) - pa.y)),
                      static_cast<float>(pa.z + t * (double(pv.z) - pa.z)), nexttag);
    // Twists of the size of rounding (where the flattened curves of a rounded outline meet) do no
    // harm to ears cut across them, and are left unless nothing else is left to cure.
    const double reach = std::max({std::hypot(double(pv.x) - crossing.x, double(pv.y) - crossing.y),
                                   std::hypot(double(pq.x) - crossing.x, double(pq.y) - crossing.y),
                                   std::hypot(double(pq.x) - pv.x, double(pq.y) - pv.y)});
    if (!small && reach <= ROUNDING * size)
    {
      continue;
    }
    nexttag++;
    // The twist is cut at the crossing into the loop it makes and the rest of the outline, each
    // through its own copy of the crossing.
    const uint32_t x1 = AddPoint(crossing);
    const uint32_t x2 = AddPoint(crossing);
    next[x1] = v;
    previous[v] = x1;
    next[q] = x1;
    previous[x1] = q;
    next[a] = x2;
    previous[x2] = a;
    next[x2] = b;
    previous[b] = x2;
    pending.push_back({x1, true});
    pending.push_back({x2, true});
    return true;
  }
  return false;
}

bool GRPEARCLIPPER::Split(std::vector<PENDING>& pending)
{
  const std::vector<GRPPOINT>& p = *points;
  if (SplitPinch(pending))
  {
    return true;
  }
  std::vector<uint32_t> places;
  for (uint32_t v : ring)
  {
    if (!removed[v])
    {
      places.push_back(v);
    }
  }
  // Then along a diagonal: the nearest points first, then, for rings not too large to search
  // through, all of them. Edges are found through the grid by their first point, the long ones
  // listed apart.
  shortedge = 2.0 * grid.GetCellSize();
  longedges.clear();
  for (uint32_t v : places)
  {
    if (std::hypot(double(p[next[v]].x) - p[v].x, double(p[next[v]].y) - p[v].y) > shortedge)
    {
      longedges.push_back(v);
    }
  }
  for (int pass = 0; pass < (count <= SEARCHED ? 2 : 1); pass++)
  {
    for (uint32_t a : places)
    {
      uint32_t found = NONE;
      int tried = 0;
      grid.VisitNearest(p[a].x, p[a].y,
                        [&](uint32_t b, double)
                        {
                          if (removed[b] || b == a || b == previous[a] || b == next[a] || SamePlace(p[a], p[b]))
                          {
                            return false;
                          }
                          if (pass == 0 && ++tried > NEARDIAGONALS)
                          {
                            return true;
                          }
                          if (IsDiagonal(a, b))
                          {
                            found = b;
                            return true;
                          }
                          return false;
                        });
      if (found != NONE)
      {
        SplitRing(a, found, pending);
        return true;
      }
    }
  }
  return false;
}

bool GRPEARCLIPPER::SplitPinch(std::vector<PENDING>& pending)
{
  uint32_t first = NONE, second = NONE;
  grid.VisitCoincident(
      [&](uint32_t a, uint32_t b)
      {
        if (removed[a] || removed[b])
        {
          return false;
        }
        first = IsPinchSplit(a, b) ? a : IsPinchSplit(b, a) ? b : NONE;
        second = first == a ? b : a;
        return first != NONE;
      });
  if (first == NONE)
  {
    return false;
  }
  SplitRing(first, second, pending);
  return true;
}

bool GRPEARCLIPPER::IsPinchSplit(uint32_t a, uint32_t b) const
{
  const uint32_t abefore = DistinctPrevious(a), aafter = DistinctNext(a);
  const uint32_t bbefore = DistinctPrevious(b), bafter = DistinctNext(b);
  if (abefore == NONE || aafter == NONE || bbefore == NONE || bafter == NONE)
  {
    return false;
  }
  const std::vector<GRPPOINT>& p = *points;
  const GRPPOINT& place = p[a];
  const double ux = double(p[abefore].x) - place.x, uy = double(p[abefore].y) - place.y;
  auto turn = [&](uint32_t v) { return TurnAngle(ux, uy, double(p[v].x) - place.x, double(p[v].y) - place.y); };
  // Cut apart, the two loops keep the sectors from a's previous point to b's next one and from b's
  // previous point to a's next one: they must not overlap.
  const double bnext = turn(bafter), bprevious = turn(bbefore), anext = turn(aafter);
  return bnext > 0.0 && bnext <= bprevious && bprevious < anext;
}

bool GRPEARCLIPPER::IsDiagonal(uint32_t a, uint32_t b) const
{
  const std::vector<GRPPOINT>& p = *points;
  if (!IsLocallyInside(a, p[b].x, p[b].y) || !IsLocallyInside(b, p[a].x, p[a].y) ||
      LeavesAtPlace(a, p[b].x, p[b].y) || LeavesAtPlace(b, p[a].x, p[a].y))
  {
    return false;
  }
  auto blocks = [&](uint32_t v) { return !removed[v] && Blocks(p[a], p[b], p[v], p[next[v]]); };
  const double minx = std::min(p[a].x, p[b].x) - shortedge, maxx = std::max(p[a].x, p[b].x) + shortedge;
  const double miny = std::min(p[a].y, p[b].y) - shortedge, maxy = std::max(p[a].y, p[b].y) + shortedge;
  if (grid.Visit(minx, miny, maxx, maxy, [&](uint32_t v, float, float) { return blocks(v); }) ||
      std::any_of(longedges.begin(), longedges.end(), blocks))
  {
    return false;
  }
  return IsInsideRing(a, (double(p[a].x) + p[b].x) / 2.0, (double(p[a].y) + p[b].y) / 2.0);
}

bool GRPEARCLIPPER::LeavesAtPlace(uint32_t vertex, double x, double y) const
{
  const std::vector<GRPPOINT>& p = *points;
  const GRPPOINT& v = p[vertex];
  return grid.Visit(v.x, v.y, v.x, v.y,
                    [&](uint32_t other, float ox, float oy)
                    {
                      if (other == vertex || removed[other] || ox != v.x || oy != v.y)
                      {
                        return false;
                      }
                      const uint32_t before = DistinctPrevious(other), after = DistinctNext(other);
                      if (before == NONE || after == NONE)
                      {
                        return false;
                      }
                      const double ux = double(p[before].x) - v.x, uy = double(p[before].y) - v.y;
                      const double wedge = TurnAngle(ux, uy, double(p[after].x) - v.x, double(p[after].y) - v.y);
                      const double direction = TurnAngle(ux, uy, x - v.x, y - v.y);
                      return !(direction > 0.0 && direction < wedge);
                    });
}

void GRPEARCLIPPER::SplitRing(uint32_t a, uint32_t b, std::vector<PENDING>& pending)
{
  const uint32_t a2 = AddPoint((*points)[a]);
  const uint32_t b2 = AddPoint((*points)[b]);
  const uint32_t anext = next[a], bprevious = previous[b];
  next[a] = b;
  previous[b] = a;
  next[a2] = anext;
  previous[anext] = a2;
  next[b2] = a2;
  previous[a2] = b2;
  next[bprevious] = b2;
  previous[b2] = bprevious;
  pending.push_back({a, true});
  pending.push_back({a2, true});
}

uint32_t GRPEARCLIPPER::AddPoint(const GRPPOINT& point)
{
  const GRPPOINT copy = point;
  points->push_back(copy);
  xs.push_back(copy.x);
  ys.push_back(copy.y);
  previous.push_back(NONE);
  next.push_back(NONE);
  removed.push_back(0);
  return static_cast<uint32_t>(points->size() - 1);
}

uint32_t GRPEARCLIPPER::DistinctPrevious(uint32_t vertex) const
{
  const std::vector<GRPPOINT>& p = *points;
  uint32_t other = previous[vertex];
  for (uint32_t step = 0; other != vertex && SamePlace(p[other], p[vertex]) && step < count; step++)
  {
    other = previous[other];
  }
  return SamePlace(p[other], p[vertex]) ? NONE : other;
}

uint32_t GRPEARCLIPPER::DistinctNext(uint32_t vertex) const
{
  const std::vector<GRPPOINT>& p = *points;
  uint32_t other = next[vertex];
  for (uint32_t step = 0; other != vertex && SamePlace(p[other], p[vertex]) && step < count; step++)
  {
    other = next[other];
  }
  return SamePlace(p[other], p[vertex]) ? NONE : other;
}

bool GRPEARCLIPPER::IsLocallyInside(uint32_t vertex, double x, double y) const
{
  const uint32_t before = DistinctPrevious(vertex), after = DistinctNext(vertex);
  if (before == NONE || after == NONE)
  {
    return false;
  }
  const std::vector<GRPPOINT>& p = *points;
  const GRPPOINT& v = p[vertex];
  const double ux = double(p[before].x) - v.x, uy = double(p[before].y) - v.y;
  // The inside of a clockwise outline lies counter-clockwise from the edge back to the point
  // before, up to the edge on to the point after.
  const double wedge = TurnAngle(ux, uy, double(p[after].x) - v.x, double(p[after].y) - v.y);
  const double direction = TurnAngle(ux, uy, x - v.x, y - v.y);
  return direction > 0.0 && direction < wedge;
}

bool GRPEARCLIPPER::IsInsideRing(uint32_t start, double x, double y) const
{
  const std::vector<GRPPOINT>& p = *points;
  bool inside = false;
  uint32_t v = start;
  do
  {
    const GRPPOINT& a = p[v];
    const GRPPOINT& b = p[next[v]];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y))
    {
      inside = !inside;
    }
    v = next[v];
  } while (v != start);
  return inside;
}

double GRPEARCLIPPER::RingArea(uint32_t start) const
{
  // Relative to the first point, so that large coordinates lose no precision.
  const std::vector<GRPPOINT>& p = *points;
  const double ox = p[start].x, oy = p[start].y;
  double area = 0.0;
  uint32_t v = start;
  do
  {
    const uint32_t w = next[v];
    area += (p[v].x - ox) * (p[w].y - oy) - (p[w].x - ox) * (p[v].y - oy);
    v = w;
  } while (v != start);
  return area;
}

bool GRPEARCLIPPER::IsFlatRing(uint32_t start) const
{
  const std::vector<GRPPOINT>& p = *points;
  double longest = 0.0;
  uint32_t v = start;
  do
  {
    const uint32_t w = next[v];
    const double dx = double(p[w].x) - p[v].x, dy = double(p[w].y) - p[v].y;
    longest = std::max(longest, dx * dx + dy * dy);
    v = w;
  } while (v != start);
  return std::fabs(RingArea(start)) <= FLAT * longest || longest <= (ROUNDING * size) * (ROUNDING * size);
}
