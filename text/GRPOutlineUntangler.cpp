#include "GRPOutlineUntangler.h"

#include "GRPPlaneTests.h"

#include <algorithm>
#include <cmath>

using namespace grpplane;

namespace
{
// Crossings and points on edges taken at most: the loops are nested in one another by a search
// over pairs of them, and an outline crossing itself everywhere has no inside worth the time.
constexpr size_t MOSTMEETINGS = 4096;
// Pairs of edges tested at most, a polygon point: more in one cell (a place passed over and over)
// and the crossings are not sought.
constexpr size_t PAIRSPERPOINT = 256;
// Cells along one side of the edge grid at most.
constexpr double MAXSIDE = 65536.0;
// A loop running the wrong way is left by rounding when its area is below this fraction of its
// longest edge squared, or when it is no longer than this fraction of the polygon's size: where the
// flattened curves of an outline meet, or where a crossing is rounded to the nearest float.
constexpr double FLAT = 1e-5;
constexpr double ROUNDING = 1e-5;
// Crossings and points this near (a fraction of the coordinates' size) an edge or its ends are
// taken to lie on it: farther than rounding of single precision reaches, nearer than any feature.
constexpr double SNAP = 1e-6;

// The half turn a direction lies in, counter-clockwise from the direction of growing x: 0 for the
// first, angles from 0 up to pi, 1 for the second.
int Half(double x, double y)
{
  return y > 0.0 || (y == 0.0 && x > 0.0) ? 0 : 1;
}
} // namespace

template <typename MEET> bool GRPOUTLINEUNTANGLER::VisitPairs(MEET&& meet)
{
  size_t tests = 0;
  const size_t most = PAIRSPERPOINT * ring.size() + MOSTMEETINGS;
  // Calls out to nothing: each meeting is the untangler's own arithmetic.
  for (size_t first = 0, last = 0; first < filed.size(); first = last)
  {
    for (last = first + 1; last < filed.size() && filed[last] >> 32 == filed[first] >> 32; last++)
    {
    }
    for (size_t i = first; i < last; i++)
    {
      for (size_t j = i + 1; j < last; j++)
      {
        if (++tests > most)
        {
          overrun = true;
          return true;
        }
        if (meet(static_cast<uint32_t>(filed[i]), static_cast<uint32_t>(filed[j])))
        {
          return true;
        }
      }
    }
  }
  return false;
}

bool GRPOUTLINEUNTANGLER::IsTangled(const std::vector<GRPPOINT>& polygon)
{
  if (!Prepare(polygon))
  {
    return false;
  }
  return VisitPairs(
             [&](uint32_t v, uint32_t u)
             {
               const uint32_t w = next[v], x = next[u];
               // Edges one after the other, most of those sharing a cell, meet only at their point.
               if (w == u || x == v)
               {
                 return false;
               }
               auto crossesline = [&](uint32_t point, uint32_t edge)
               {
                 const GRPPOINT &a = points[edge], &b = points[next[edge]];
                 return Side(a, b, points[previous[point]]) * Side(a, b, points[next[point]]) < 0;
               };
               return (next[w] != u && next[x] != v && EdgesCross(v, u)) ||
                      (LiesOnEdge(u, v) && crossesline(u, v)) || (LiesOnEdge(v, u) && crossesline(v, u)) ||
                      (SamePlace(points[v], points[u]) && PassesCross(v, u)) || RunAlong(v, u);
             }) &&
         !overrun;
}

bool GRPOUTLINEUNTANGLER::Untangle(const std::vector<GRPPOINT>& polygon,
                                   std::vector<std::vector<GRPPOINT>>& loops)
{
  loops.clear();
  wrongloops = 0;
  wrongpoints = 0;
  if (!Prepare(polygon))
  {
    return false;
  }
  if (ring.size() < 3)
  {
    return true;
  }
  if (!Meet())
  {
    return false;
  }
  MakeEdges();

  // The loops, as the joins lead from edge to edge.
  rings.clear();
  std::vector<uint8_t> used(edges.size(), 0);
  for (uint32_t e = 0; e < edges.size(); e++)
  {
    if (cancelled[e] || used[e])
    {
      continue;
    }
    std::vector<uint32_t> loop;
    for (uint32_t f = e; f != NONE && !used[f]; f = follows[f])
    {
      used[f] = 1;
      loop.push_back(edges[f].start);
    }
    rings.push_back(std::move(loop));
  }
  areas.assign(rings.size(), 0.0);
  boxes.assign(4 * rings.size(), 0.0f);
  std::vector<double> longest(rings.size(), 0.0);
  std::vector<uint32_t> order;
  for (uint32_t l = 0; l < rings.size(); l++)
  {
    const std::vector<uint32_t>& loop = rings[l];
    const GRPPOINT& origin = points[loop[0]];
    float* box = &boxes[4 * l];
    box[0] = box[2] = origin.x;
    box[1] = box[3] = origin.y;
    for (size_t k = 0; k < loop.size(); k++)
    {
      const GRPPOINT& a = points[loop[k]];
      const GRPPOINT& b = points[loop[(k + 1) % loop.size()]];
      areas[l] += Cross(origin, a, b);
      longest[l] = std::max(longest[l], (double(b.x) - a.x) * (double(b.x) - a.x) +
                                            (double(b.y) - a.y) * (double(b.y) - a.y));
      box[0] = std::min(box[0], a.x);
      box[1] = std::min(box[1], a.y);
      box[2] = std::max(box[2], a.x);
      box[3] = std::max(box[3], a.y);
    }
    // A loop without area bounds nothing.
    if (loop.size() >= 3 && areas[l] != 0.0)
    {
      order.push_back(l);
    }
  }

  // Loops cross nowhere, so those holding a loop nest one in another: the smallest is its parent.
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return std::fabs(areas[a]) < std::fabs(areas[b]); });
  std::vector<uint32_t> parent(rings.size(), NONE);
  for (size_t k = 0; k < order.size(); k++)
  {
    const uint32_t l = order[k];
    const float* box = &boxes[4 * l];
    for (size_t j = k + 1; j < order.size() && parent[l] == NONE; j++)
    {
      const float* outer = &boxes[4 * order[j]];
      if (outer[0] <= box[0] && outer[1] <= box[1] && outer[2] >= box[2] && outer[3] >= box[3] &&
          Holds(order[j], l))
      {
        parent[l] = order[j];
      }
    }
  }
  // The winding number inside each loop, parents first; a loop is part of the filled outline where
  // it parts a region wound clockwise at least once from one that is not.
  std::vector<int32_t> winding(rings.size(), 0);
  for (size_t k = order.size(); k > 0; k--)
  {
    const uint32_t l = order[k - 1];
    const int32_t outside = parent[l] == NONE ? 0 : winding[parent[l]];
    winding[l] = outside + (areas[l] < 0.0 ? 1 : -1);
    if ((winding[l] >= 1) != (outside >= 1))
    {
      std::vector<GRPPOINT> loop;
      for (uint32_t point : rings[l])
      {
        loop.push_back(points[point]);
      }
      loops.push_back(std::move(loop));
    }
    else if (winding[l] < 0 && outside >= 0 && std::fabs(areas[l]) > FLAT * longest[l] &&
             longest[l] > (ROUNDING * size) * (ROUNDING * size))
    {
      wrongloops++;
      for (uint32_t point : rings[l])
      {
        wrongpoints += own[point];
      }
    }
  }
  return true;
}

bool GRPOUTLINEUNTANGLER::Prepare(const std::vector<GRPPOINT>& polygon)
{
  const uint32_t n = static_cast<uint32_t>(polygon.size());
  ring.clear();
  filed.clear();
  overrun = false;
  for (const GRPPOINT& point : polygon)
  {
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
    {
      return false;
    }
  }
  points = polygon;
  own.assign(n, 1);
  next.assign(n, NONE);
  previous.assign(n, NONE);
  for (uint32_t i = 0; i < n; i++)
  {
    if (!SamePlace(polygon[i], polygon[(i + 1) % n]))
    {
      ring.push_back(i);
    }
  }
  if (ring.size() < 3)
  {
    ring.clear();
    return true;
  }
  for (size_t r = 0; r < ring.size(); r++)
  {
    next[ring[r]] = ring[(r + 1) % ring.size()];
    previous[ring[(r + 1) % ring.size()]] = ring[r];
  }
  start = ring[0];

  // Cells as large as the edges are long on average: a curve passes a few edges through each, and
  // all the edges together are filed in about twice as many cells as there are edges.
  double minx = points[start].x, miny = points[start].y, maxx = minx, maxy = miny;
  double length = 0.0;
  for (uint32_t v : ring)
  {
    const GRPPOINT &a = points[v], &b = points[next[v]];
    minx = std::min<double>(minx, a.x);
    miny = std::min<double>(miny, a.y);
    maxx = std::max<double>(maxx, a.x);
    maxy = std::max<double>(maxy, a.y);
    length += std::max(std::fabs(double(b.x) - a.x), std::fabs(double(b.y) - a.y));
  }
  size = std::max(maxx - minx, maxy - miny);
  snap = SNAP * std::max({size, std::fabs(minx), std::fabs(maxx), std::fabs(miny), std::fabs(maxy)});
  const double cell = std::max({length / double(ring.size()), size / (MAXSIDE - 1.0), 1e-30});
  const uint64_t columns = static_cast<uint64_t>(std::min(MAXSIDE, std::floor((maxx - minx) / cell) + 1.0));
  const uint64_t rows = static_cast<uint64_t>(std::min(MAXSIDE, std::floor((maxy - miny) / cell) + 1.0));
  auto column = [&](double x)
  { return std::min<uint64_t>(columns - 1, static_cast<uint64_t>(std::max(0.0, x))); };
  auto row = [&](double y) { return std::min<uint64_t>(rows - 1, static_cast<uint64_t>(std::max(0.0, y))); };
  // A crossing's cell may be missed by rounding at a cell's side: each edge takes a hair more.
  const double hair = 1e-6, scale = 1.0 / cell;
  for (uint32_t v : ring)
  {
    const GRPPOINT &a = points[v], &b = points[next[v]];
    const double ax = (a.x - minx) * scale, ay = (a.y - miny) * scale, bx = (b.x - minx) * scale,
                 by = (b.y - miny) * scale;
    const uint64_t c0 = column(std::min(ax, bx) - hair), c1 = column(std::max(ax, bx) + hair);
    const uint64_t r0 = row(std::min(ay, by) - hair), r1 = row(std::max(ay, by) + hair);
    for (uint64_t c = c0; c <= c1; c++)
    {
      // Over each column, the rows the edge passes there; within one column or row, those of its box.
      uint64_t low = r0, high = r1;
      if (c0 != c1 && r0 != r1 && bx != ax)
      {
        const double from = std::max(std::min(ax, bx), double(c)),
                     to = std::min(std::max(ax, bx), double(c + 1));
        const double yfrom = ay + (from - ax) * (by - ay) / (bx - ax),
                     yto = ay + (to - ax) * (by - ay) / (bx - ax);
        low = std::max(r0, row(std::min(yfrom, yto) - hair));
        high = std::min(r1, row(std::max(yfrom, yto) + hair));
      }
      for (uint64_t r = low; r <= high; r++)
      {
        filed.push_back(r << 48 | c << 32 | v);
      }
    }
  }
  std::sort(filed.begin(), filed.end());
  return true;
}

bool GRPOUTLINEUNTANGLER::Meet()
{
  // Pairs of crossing edges by their first points, and points with the edges they lie on; each may
  // be met in more than one cell, so the search goes on to a few times the most taken.
  std::vector<std::pair<uint32_t, uint32_t>> crossings, touches;
  VisitPairs(
      [&](uint32_t v, uint32_t u)
      {
        if (EdgesCross(v, u))
        {
          // A crossing as near an end of either edge as rounding goes is the edge passing through
          // that end: rounded anew, it would sit apart from the end and cut the loops wrongly.
          const GRPPOINT crossing = Crossing(v, u);
          const uint32_t ends[4] = {v, next[v], u, next[u]};
          uint32_t end = 0;
          while (end < 4 && !(std::fabs(double(crossing.x) - points[ends[end]].x) <= snap &&
                              std::fabs(double(crossing.y) - points[ends[end]].y) <= snap))
          {
            end++;
          }
          if (end == 4)
          {
            crossings.emplace_back(std::min(u, v), std::max(u, v));
          }
          else
          {
            touches.emplace_back(end < 2 ? u : v, ends[end]);
          }
        }
        if (LiesOnEdge(u, v))
        {
          touches.emplace_back(v, u);
        }
        if (LiesOnEdge(v, u))
        {
          touches.emplace_back(u, v);
        }
        return crossings.size() + touches.size() > 4 * MOSTMEETINGS;
      });
  for (auto* found : {&crossings, &touches})
  {
    std::sort(found->begin(), found->end());
    found->erase(std::unique(found->begin(), found->end()), found->end());
  }
  if (overrun || crossings.size() + touches.size() > MOSTMEETINGS)
  {
    return false;
  }

  // Each crossing becomes a point on both its edges, each point on an edge a copy on that edge:
  // inserted along each edge in order from its first point.
  struct INSERTION
  {
    uint32_t edge;
    double along;
    GRPPOINT point;
  };
  std::vector<INSERTION> insertions;
  auto along = [&](uint32_t v, const GRPPOINT& q)
  {
    const GRPPOINT &a = points[v], &b = points[next[v]];
    return (double(q.x) - a.x) * (double(b.x) - a.x) + (double(q.y) - a.y) * (double(b.y) - a.y);
  };
  int32_t tag = 0;
  for (const GRPPOINT& point : points)
  {
    tag = std::max(tag, point.tag + 1);
  }
  // Where three edges cross at one point, or an edge crosses another at a point of a third, the
  // crossings, each rounded on its own, would fall a hair apart and make a tangle of their own: a
  // crossing within rounding of a point takes its place, and crossings within rounding of one
  // another, met in order of x, take the place of the first.
  std::vector<GRPPOINT> crossingpoints;
  std::vector<uint8_t> atpoint;
  std::vector<uint32_t> byx = ring;
  std::sort(byx.begin(), byx.end(), [&](uint32_t a, uint32_t b) { return points[a].x < points[b].x; });
  auto near = [&](const GRPPOINT& place, const GRPPOINT& crossing)
  {
    return std::fabs(double(place.x) - crossing.x) <= snap && std::fabs(double(place.y) - crossing.y) <= snap;
  };
  for (const auto& [v, u] : crossings)
  {
    GRPPOINT crossing = Crossing(v, u);
    auto first = std::lower_bound(byx.begin(), byx.end(), double(crossing.x) - snap,
                                  [&](uint32_t point, double x) { return points[point].x < x; });
    for (; first != byx.end() && points[*first].x <= double(crossing.x) + snap &&
           !near(points[*first], crossing);
         ++first)
    {
    }
    const bool found = first != byx.end() && points[*first].x <= double(crossing.x) + snap;
    if (found)
    {
      crossing.x = points[*first].x;
      crossing.y = points[*first].y;
    }
    crossing.tag = tag++;
    crossingpoints.push_back(crossing);
    atpoint.push_back(found ? 1 : 0);
  }
  std::vector<uint32_t> order(crossingpoints.size()), firsts;
  for (uint32_t c = 0; c < order.size(); c++)
  {
    order[c] = c;
  }
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return crossingpoints[a].x < crossingpoints[b].x; });
  size_t window = 0;
  for (uint32_t c : order)
  {
    GRPPOINT& crossing = crossingpoints[c];
    if (atpoint[c])
    {
      continue;
    }
    while (window < firsts.size() && double(crossingpoints[firsts[window]].x) < double(crossing.x) - snap)
    {
      window++;
    }
    const auto met = std::find_if(firsts.begin() + static_cast<std::ptrdiff_t>(window), firsts.end(),
                                  [&](uint32_t other) { return near(crossingpoints[other], crossing); });
    if (met == firsts.end())
    {
      firsts.push_back(c);
    }
    else
    {
      crossing.x = crossingpoints[*met].x;
      crossing.y = crossingpoints[*met].y;
    }
  }
  for (size_t c = 0; c < crossings.size(); c++)
  {
    insertions.push_back(
        {crossings[c].first, along(crossings[c].first, crossingpoints[c]), crossingpoints[c]});
    insertions.push_back(
        {crossings[c].second, along(crossings[c].second, crossingpoints[c]), crossingpoints[c]});
  }
  for (const auto& [v, u] : touches)
  {
    insertions.push_back({v, along(v, points[u]), points[u]});
  }
  std::sort(insertions.begin(), insertions.end(),
            [](const INSERTION& a, const INSERTION& b)
            { return a.edge != b.edge ? a.edge < b.edge : a.along < b.along; });
  for (size_t i = 0; i < insertions.size(); i++)
  {
    const uint32_t after = i == 0 || insertions[i - 1].edge != insertions[i].edge
                               ? insertions[i].edge
                               : static_cast<uint32_t>(points.size() - 1);
    points.push_back(insertions[i].point);
    own.push_back(0);
    next.push_back(next[after]);
    next[after] = static_cast<uint32_t>(points.size() - 1);
  }
  return true;
}

GRPPOINT GRPOUTLINEUNTANGLER::Crossing(uint32_t v, uint32_t u) const
{
  const GRPPOINT &a = points[v], &b = points[next[v]], &c = points[u], &d = points[next[u]];
  const double t = Cross(0, 0, double(c.x) - a.x, double(c.y) - a.y, double(d.x) - c.x, double(d.y) - c.y) /
                   Cross(0, 0, double(b.x) - a.x, double(b.y) - a.y, double(d.x) - c.x, double(d.y) - c.y);
  return GRPPOINT(static_cast<float>(a.x + t * (double(b.x) - a.x)),
                  static_cast<float>(a.y + t * (double(b.y) - a.y)),
                  static_cast<float>(a.z + t * (double(b.z) - a.z)));
}

bool GRPOUTLINEUNTANGLER::EdgesCross(uint32_t v, uint32_t u) const
{
  const uint32_t w = next[v], x = next[u];
  // Edges meeting at a point do not cross.
  if (u == v || u == w || x == v)
  {
    return false;
  }
  const GRPPOINT &pv = points[v], &pw = points[w], &pu = points[u], &px = points[x];
  if (std::max(pu.x, px.x) < std::min(pv.x, pw.x) || std::min(pu.x, px.x) > std::max(pv.x, pw.x) ||
      std::max(pu.y, px.y) < std::min(pv.y, pw.y) || std::min(pu.y, px.y) > std::max(pv.y, pw.y))
  {
    return false;
  }
  return Side(pv, pw, pu) * Side(pv, pw, px) < 0 && Side(pu, px, pv) * Side(pu, px, pw) < 0;
}

bool GRPOUTLINEUNTANGLER::LiesOnEdge(uint32_t point, uint32_t v) const
{
  const GRPPOINT &a = points[v], &b = points[next[v]], &q = points[point];
  if (q.x < std::min(a.x, b.x) - snap || q.x > std::max(a.x, b.x) + snap || q.y < std::min(a.y, b.y) - snap ||
      q.y > std::max(a.y, b.y) + snap || SamePlace(q, a) || SamePlace(q, b))
  {
    return false;
  }
  // Within rounding of the edge's line, and farther than that from both its ends.
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, length = std::hypot(dx, dy);
  const double along = ((double(q.x) - a.x) * dx + (double(q.y) - a.y) * dy) / length;
  return std::fabs(Cross(a, b, q)) <= snap * length && along > snap && along < length - snap;
}

bool GRPOUTLINEUNTANGLER::RunAlong(uint32_t v, uint32_t u) const
{
  const GRPPOINT &a = points[v], &b = points[next[v]], &c = points[u], &d = points[next[u]];
  if (std::max(c.x, d.x) < std::min(a.x, b.x) || std::min(c.x, d.x) > std::max(a.x, b.x) ||
      std::max(c.y, d.y) < std::min(a.y, b.y) || std::min(c.y, d.y) > std::max(a.y, b.y) ||
      Side(a, b, c) != 0 || Side(a, b, d) != 0)
  {
    return false;
  }
  // Both on one line: how far along the first each end of the second lies.
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double along = dx * dx + dy * dy;
  const double from = (double(c.x) - a.x) * dx + (double(c.y) - a.y) * dy;
  const double to = (double(d.x) - a.x) * dx + (double(d.y) - a.y) * dy;
  return to > from && std::max(0.0, from) < std::min(along, to);
}

bool GRPOUTLINEUNTANGLER::PassesCross(uint32_t a, uint32_t b) const
{
  const GRPPOINT& place = points[a];
  const GRPPOINT* ends[4] = {&points[previous[a]], &points[next[a]], &points[previous[b]], &points[next[b]]};
  // Paths leaving along one another leave their order around the place undecided: no crossing is
  // told there.
  for (int i = 0; i < 4; i++)
  {
    for (int j = i + 1; j < 4; j++)
    {
      if (Side(place, *ends[i], *ends[j]) == 0 &&
          (double(ends[i]->x) - place.x) * (double(ends[j]->x) - place.x) +
                  (double(ends[i]->y) - place.y) * (double(ends[j]->y) - place.y) >
              0.0)
      {
        return false;
      }
    }
  }
  const double ux = double(ends[0]->x) - place.x, uy = double(ends[0]->y) - place.y;
  auto turn = [&](const GRPPOINT* end)
  { return TurnAngle(ux, uy, double(end->x) - place.x, double(end->y) - place.y); };
  // They cross when one of b's two directions lies within a's turn and the other outside it.
  const double out = turn(ends[1]);
  return (turn(ends[2]) < out) != (turn(ends[3]) < out);
}

void GRPOUTLINEUNTANGLER::MakeEdges()
{
  std::vector<uint32_t> all;
  for (uint32_t v = start; all.size() < points.size(); v = next[v])
  {
    all.push_back(v);
    if (next[v] == start)
    {
      break;
    }
  }
  // Places by their coordinates; an edge of no length (a crossing rounded onto a point) is none.
  std::vector<uint32_t> sorted = all;
  std::sort(sorted.begin(), sorted.end(),
            [&](uint32_t a, uint32_t b)
            { return points[a].x != points[b].x ? points[a].x < points[b].x : points[a].y < points[b].y; });
  placeof.assign(points.size(), NONE);
  places.clear();
  for (size_t k = 0; k < sorted.size(); k++)
  {
    if (k == 0 || !SamePlace(points[sorted[k]], points[sorted[k - 1]]))
    {
      places.push_back(points[sorted[k]]);
    }
    placeof[sorted[k]] = static_cast<uint32_t>(places.size() - 1);
  }
  edges.clear();
  for (uint32_t v : all)
  {
    if (placeof[v] != placeof[next[v]])
    {
      edges.push_back({placeof[v], placeof[next[v]], v});
    }
  }

  // An edge and one running back along it bound nothing between them: a bridge into a hole, or
  // holes sharing a side. Both go.
  cancelled.assign(edges.size(), 0);
  std::vector<uint32_t> byends(edges.size());
  for (uint32_t e = 0; e < edges.size(); e++)
  {
    byends[e] = e;
  }
  auto ends = [&](uint32_t e)
  { return std::make_pair(std::min(edges[e].from, edges[e].to), std::max(edges[e].from, edges[e].to)); };
  std::sort(byends.begin(), byends.end(), [&](uint32_t a, uint32_t b) { return ends(a) < ends(b); });
  for (size_t first = 0, last = 0; first < byends.size(); first = last)
  {
    std::vector<uint32_t> forwards, backwards;
    for (last = first; last < byends.size() && ends(byends[last]) == ends(byends[first]); last++)
    {
      (edges[byends[last]].from < edges[byends[last]].to ? forwards : backwards).push_back(byends[last]);
    }
    for (size_t k = 0; k < std::min(forwards.size(), backwards.size()); k++)
    {
      cancelled[forwards[k]] = cancelled[backwards[k]] = 1;
    }
  }

  // The edges into and out of every place, and the joins through it.
  std::vector<uint32_t> instart(places.size() + 1, 0), outstart(places.size() + 1, 0);
  for (uint32_t e = 0; e < edges.size(); e++)
  {
    if (!cancelled[e])
    {
      instart[edges[e].to + 1]++;
      outstart[edges[e].from + 1]++;
    }
  }
  for (size_t place = 1; place <= places.size(); place++)
  {
    instart[place] += instart[place - 1];
    outstart[place] += outstart[place - 1];
  }
  std::vector<uint32_t> ins(instart.back()), outs(outstart.back());
  std::vector<uint32_t> infill(instart.begin(), instart.end() - 1),
      outfill(outstart.begin(), outstart.end() - 1);
  for (uint32_t e = 0; e < edges.size(); e++)
  {
    if (!cancelled[e])
    {
      ins[infill[edges[e].to]++] = e;
      outs[outfill[edges[e].from]++] = e;
    }
  }
  follows.assign(edges.size(), NONE);
  std::vector<uint32_t> placeins, placeouts;
  for (uint32_t place = 0; place < places.size(); place++)
  {
    placeins.assign(ins.begin() + instart[place], ins.begin() + instart[place + 1]);
    placeouts.assign(outs.begin() + outstart[place], outs.begin() + outstart[place + 1]);
    Join(place, placeins, placeouts);
  }
}

void GRPOUTLINEUNTANGLER::Join(uint32_t place, std::vector<uint32_t>& ins, std::vector<uint32_t>& outs)
{
  if (ins.size() == 1 && outs.size() == 1)
  {
    follows[ins[0]] = outs[0];
    return;
  }
  // The edges as rays from the place towards their other ends, in the order of their angles.
  struct RAY
  {
    double x, y;
    uint32_t edge;
    bool in;
  };
  std::vector<RAY> rays;
  const GRPPOINT& at = places[place];
  for (const bool in : {true, false})
  {
    for (uint32_t e : in ? ins : outs)
    {
      const GRPPOINT& other = places[in ? edges[e].from : edges[e].to];
      rays.push_back({double(other.x) - at.x, double(other.y) - at.y, e, in});
    }
  }
  std::sort(rays.begin(), rays.end(),
            [](const RAY& a, const RAY& b)
            {
              const int ha = Half(a.x, a.y), hb = Half(b.x, b.y);
              if (ha != hb)
              {
                return ha < hb;
              }
              const double turn = a.x * b.y - a.y * b.x;
              if (turn != 0.0)
              {
                return turn > 0.0;
              }
              // Edges along one another are taken as moved apart, each to its right by an amount
              // growing with its number, the same at both its ends so that they do not cross on the
              // way: to the right of an edge out lies clockwise, to the right of an edge in
              // counter-clockwise.
              if (a.in != b.in)
              {
                return !a.in;
              }
              return a.in ? a.edge < b.edge : a.edge > b.edge;
            });
  // A pass through the place keeps the turn from its edge in, counter-clockwise, to its edge out on
  // its filled side. Passes that nest like brackets (an edge in opening, an edge out closing) cross
  // nowhere: counted from the ray after which the edges in never fall behind the edges out.
  int depth = 0, lowest = 0;
  size_t begin = 0;
  for (size_t r = 0; r < rays.size(); r++)
  {
    depth += rays[r].in ? 1 : -1;
    if (depth < lowest)
    {
      lowest = depth;
      begin = r + 1;
    }
  }
  std::vector<uint32_t> open;
  for (size_t k = 0; k < rays.size(); k++)
  {
    const RAY& ray = rays[(begin + k) % rays.size()];
    if (ray.in)
    {
      open.push_back(ray.edge);
    }
    else if (!open.empty())
    {
      follows[open.back()] = ray.edge;
      open.pop_back();
    }
  }
}

bool GRPOUTLINEUNTANGLER::Holds(uint32_t loop, uint32_t other) const
{
  const std::vector<uint32_t>& outer = rings[loop];
  const std::vector<uint32_t>& inner = rings[other];
  for (size_t k = 0; k < inner.size(); k++)
  {
    const GRPPOINT& p = points[inner[k]];
    const GRPPOINT& q = points[inner[(k + 1) % inner.size()]];
    const double x = (double(p.x) + q.x) / 2.0, y = (double(p.y) + q.y) / 2.0;
    bool inside = false, boundary = false;
    for (size_t e = 0; e < outer.size() && !boundary; e++)
    {
      const GRPPOINT& a = points[outer[e]];
      const GRPPOINT& b = points[outer[(e + 1) % outer.size()]];
      if ((a.y > y && b.y > y) || (a.y < y && b.y < y))
      {
        continue;
      }
      const double cross = Cross(a.x, a.y, b.x, b.y, x, y);
      boundary = cross == 0.0 && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x);
      // The ray to growing x crosses an upward edge with the point on its left, a downward one with
      // the point on its right.
      if ((a.y > y) != (b.y > y) && (b.y > a.y ? cross > 0.0 : cross < 0.0))
      {
        inside = !inside;
      }
    }
    // A midpoint on the loop's own outline (the loops meet there) tells nothing: the next one does.
    if (!boundary)
    {
      return inside;
    }
  }
  return false;
}
