// An outline that crosses, touches or runs back along itself, cut into loops that do none of that:
// a point is put where two edges cross and where a point lies on an edge, edges running back along
// one another cancel (a hole's bridge, holes sharing an edge), and at every place the outline
// passes more than once the passes are joined anew so that no loop crosses another. The loops then
// nest, and the winding number of a region is the sum of the loops around it, each clockwise one
// adding one and each other one taking one away: the loops that part the regions wound clockwise at
// least once from the others are the outline of what the polygon fills.
#pragma once

#include "GRPPoint.h"

#include <cstdint>
#include <vector>

class GRPOUTLINEUNTANGLER
{
public:
  // Whether the closed polygon of the points crosses itself: two of its edges cross (but for edges
  // next but one to each other, a twist the clipping cuts open itself), a point lies on an edge that
  // its path crosses, it passes one place twice, the passes crossing there, or two of its edges run
  // the same way along one line. Touching, and edges running back along one another (a hole's
  // bridge), are no crossing. False too when edges crowd one place so that the search would cost
  // more than clipping them as they are.
  bool IsTangled(const std::vector<GRPPOINT>& polygon);
  // The loops bounding the regions the closed polygon of the points (its first point not repeated
  // at its end) winds around clockwise at least once, each such region once: outer loops clockwise
  // and holes counter-clockwise (y up). Points keep their tag and z; a crossing takes a tag after
  // the greatest. False, with no loops, for a polygon with a point that is not a number, or one that
  // crosses or touches itself at more than a few thousand places.
  bool Untangle(const std::vector<GRPPOINT>& polygon, std::vector<std::vector<GRPPOINT>>& loops);
  // Of the last Untangle: the loops around regions wound the other way, which cannot be filled,
  // and how many of the polygon's own points lie on them.
  uint32_t GetWrongLoops() const { return wrongloops; }
  uint32_t GetWrongPoints() const { return wrongpoints; }

private:
  static constexpr uint32_t NONE = UINT32_MAX;

  // An edge between two places, by the point it starts from.
  struct EDGE
  {
    uint32_t from;
    uint32_t to;
    uint32_t start;
  };

  // Links the polygon's points into a ring, each run of points at one place down to its last, and
  // files its edges by the cells of a grid they pass through; false for a point that is not a
  // number.
  bool Prepare(const std::vector<GRPPOINT>& polygon);
  // Calls meet(v, u) for each pair of edges (by their first points) passing through one cell, until
  // it answers true or too many pairs were met (overrun is then set); answers whether it stopped.
  template <typename MEET> bool VisitPairs(MEET&& meet);
  // Puts a point where edges cross and where a point lies on an edge; false when there are too many.
  bool Meet();
  bool EdgesCross(uint32_t v, uint32_t u) const;
  GRPPOINT Crossing(uint32_t v, uint32_t u) const;
  // Whether the point lies on the edge from v but for rounding, away from its ends.
  bool LiesOnEdge(uint32_t point, uint32_t v) const;
  // Whether two edges (by their first points) run the same way along a stretch of one line: there
  // the outline passes twice over.
  bool RunAlong(uint32_t v, uint32_t u) const;
  // Whether the paths through two points at one place cross there.
  bool PassesCross(uint32_t a, uint32_t b) const;
  // Numbers the places and makes the edges between them, those running back along another dropped.
  void MakeEdges();
  // Joins each edge into a place to an edge out of it, so that the joins through a place nest.
  void Join(uint32_t place, std::vector<uint32_t>& ins, std::vector<uint32_t>& outs);
  // Whether the loop holds the other, told by the first midpoint of the other's edges off its own.
  bool Holds(uint32_t loop, uint32_t other) const;

  std::vector<GRPPOINT> points;
  std::vector<uint32_t> next, previous;
  // Whether a point is one of the polygon's own, not put in by the cutting.
  std::vector<uint8_t> own;
  std::vector<uint32_t> ring;
  uint32_t start = 0;
  // The larger side of the polygon's box, and the distance within which rounding may have put a point
  // off a line it lies on.
  double size = 0.0;
  double snap = 0.0;
  // The edge grid: for each cell an edge passes through, the cell's row, its column and the edge in
  // 16, 16 and 32 bits, sorted.
  std::vector<uint64_t> filed;
  bool overrun = false;

  std::vector<uint32_t> placeof;
  std::vector<GRPPOINT> places;
  std::vector<EDGE> edges;
  std::vector<uint8_t> cancelled;
  // The edge out of a place that follows each edge into it.
  std::vector<uint32_t> follows;

  // Loops as lists of points, with twice their signed area and their box.
  std::vector<std::vector<uint32_t>> rings;
  std::vector<double> areas;
  std::vector<float> boxes;

  uint32_t wrongloops = 0;
  uint32_t wrongpoints = 0;
};
