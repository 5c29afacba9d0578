// The working state of the ear clipping of one contour: the polygon as a ring of points, a grid of
// its points so that an ear test looks only at the points near the ear, the points in order of
// their extreme coordinates, and the convex points in list order. Runs of points at one place are
// merged first. When no ear is left it cures the polygon (drops flat points, cuts local
// self-intersections, splits it along a diagonal) and goes on; a loop that cannot be filled at all
// (one running the wrong way) is left out, and the rest of the polygon is filled all the same.
#pragma once

#include "GRPPoint.h"
#include "GRPPointGrid.h"

#include <cstdint>
#include <vector>

class GRPEARCLIPPER
{
public:
  enum RESULT
  {
    // Every point clipped away: the triangles tile the polygon.
    GRPEARCLIPPER_FILLED,
    // The polygon runs counter-clockwise (a hole): nothing is clipped.
    GRPEARCLIPPER_REFUSED,
    // Loops of the polygon were left out; the triangles fill the rest.
    GRPEARCLIPPER_UNFILLED,
  };

  // Clips the closed polygon of the points (clockwise with y up, its first point not repeated at
  // its end) into triangles, appending three point numbers a triangle: the ear, the point before it
  // and the point after it. Curing may append new points (crossings of edges) to the points; their
  // tags number them after the others. Ears of no area, or turning left within the tolerance,
  // leave no triangle.
  RESULT Clip(std::vector<GRPPOINT>& points, std::vector<uint32_t>& triangles);
  // Of the last Clip: the loops left out, and how many of the polygon's own points they held.
  uint32_t GetUnfilledLoops() const { return unfilledloops; }
  uint32_t GetUnfilled() const { return unfilled; }

  // Whether an edge from the corner of a triangle (corner, a, b) to either of the points before and
  // after it starts into the triangle: an outline that passes again through a corner of an ear and
  // runs into it makes that ear no ear, though no point lies inside it.
  static bool EntersCorner(const GRPPOINT& corner, const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& before,
                           const GRPPOINT& after);

private:
  // Convex points by number, for finding the last one in list order below a given number.
  class BITSET
  {
  public:
    void Reset(size_t size);
    void Set(uint32_t bit, bool on);
    // The highest set bit at or below the given one, or NONE.
    uint32_t FindPrevious(uint32_t bit) const;

  private:
    std::vector<uint64_t> words;
    // Bit w is set while word w has a bit set.
    std::vector<uint64_t> summary;
  };

  // A ring still to clip, from one of its points; cured when a cure made it.
  struct PENDING
  {
    uint32_t start;
    bool cured;
  };

  static constexpr uint32_t NONE = UINT32_MAX;

  // The point found in a point's triangle, and the neighbours the triangle had then.
  struct BLOCKER
  {
    uint32_t point;
    uint32_t previous;
    uint32_t next;
  };

  void ClipRing(const PENDING& ring, std::vector<PENDING>& pending, std::vector<uint32_t>& triangles);
  // Counts the points of the ring being clipped as a loop left unfilled.
  void LeaveOut();
  // Drops the points at the same place as the point after them; answers a point left.
  uint32_t MergeRepeated();
  void Prepare(uint32_t start);
  uint32_t FindEar();
  uint32_t NextExtreme(int which);
  // Twice the signed area of the point's triangle with its neighbours, from the point before it:
  // negative for a right turn.
  double Turn(uint32_t vertex) const;
  bool IsConvex(uint32_t vertex) const;
  bool IsBlocked(uint32_t vertex);
  bool EntersAtCorner(uint32_t point, const GRPPOINT& c, const GRPPOINT& n, const GRPPOINT& r) const;
  void Remove(uint32_t vertex);
  void UpdateConvex(uint32_t vertex);
  bool DropFlat();
  // Cuts the first twist of the ring open; twists of the size of rounding only when small is set.
  bool CutTwist(std::vector<PENDING>& pending, bool small);
  bool Split(std::vector<PENDING>& pending);
  // Splits the ring at a place it passes twice where the two loops apart are each sound.
  bool SplitPinch(std::vector<PENDING>& pending);
  bool IsPinchSplit(uint32_t a, uint32_t b) const;
  bool IsDiagonal(uint32_t a, uint32_t b) const;
  // Whether the direction from the point towards (x, y) leaves the polygon where the outline passes
  // through the point's place a second time.
  bool LeavesAtPlace(uint32_t vertex, double x, double y) const;
  void SplitRing(uint32_t a, uint32_t b, std::vector<PENDING>& pending);
  uint32_t AddPoint(const GRPPOINT& point);
  uint32_t DistinctPrevious(uint32_t vertex) const;
  uint32_t DistinctNext(uint32_t vertex) const;
  bool IsLocallyInside(uint32_t vertex, double x, double y) const;
  bool IsInsideRing(uint32_t start, double x, double y) const;
  double RingArea(uint32_t start) const;
  // Whether a ring has no width to speak of, or is no larger than rounding makes.
  bool IsFlatRing(uint32_t start) const;

  std::vector<GRPPOINT>* points = nullptr;
  std::vector<uint32_t> previous, next;
  std::vector<uint8_t> removed;
  // Coordinates by point number, as the grid reads them.
  std::vector<float> xs, ys;
  int32_t nexttag = 0;
  // The polygon's own points, before cures add to them.
  uint32_t original = 0;
  // The larger side of the polygon's box.
  double size = 0.0;

  // The ring being clipped.
  std::vector<uint32_t> ring;
  uint32_t count = 0;
  GRPPOINTGRID grid;
  // The ring's points by least x, greatest x, greatest y and least y, ties in list order, with a
  // cursor each past the points already clipped.
  std::vector<uint32_t> extremes[4];
  size_t cursors[4] = {0, 0, 0, 0};
  std::vector<uint64_t> keys;
  BITSET convex;
  // Edges longer than this are tested one by one by the diagonal search; the shorter ones are found
  // through the grid by their first point.
  double shortedge = 0.0;
  std::vector<uint32_t> longedges;
  std::vector<BLOCKER> blocker;
  uint32_t unfilledloops = 0;
  uint32_t unfilled = 0;
};
