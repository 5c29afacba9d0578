// Uniform grid over a fixed set of points in the plane, so that the geometry algorithms look only at
// the points near the place they ask about: box queries and nearest-first searches over outlines of
// many thousand points without a pass over all of them. Only the cells that hold points are stored,
// so the cells may be many more than the points: outline points crowd along curves, and fine cells
// keep few of them together.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

class GRPPOINTGRID
{
public:
  // Indexes the points named by ids, whose coordinates are x[id] and y[id], with about the given
  // number of cells a point over their box. Coordinates that are not finite all go to the first
  // cell, which stays correct, only slower.
  void Build(const std::vector<uint32_t>& ids, const std::vector<float>& x, const std::vector<float>& y,
             double cellsperpoint);

  // Calls visit(id, x, y) for every point in the cells the box overlaps, a superset of the points in
  // the box; stops early when visit returns true. Answers whether it was stopped.
  template <typename VISIT> bool Visit(double minx, double miny, double maxx, double maxy, VISIT&& visit) const
  {
    if (itemids.empty() || !(minx <= maxx) || !(miny <= maxy))
    {
      return false;
    }
    const uint32_t cx0 = Column(minx), cx1 = Column(maxx);
    const uint32_t cy0 = Row(miny), cy1 = Row(maxy);
    // Along the box's shorter side, each line of cells giving only its cells that hold points: a
    // long thin box costs about its length in points, not in cells.
    if (cx1 - cx0 <= cy1 - cy0)
    {
      for (uint32_t column = cx0; column <= cx1; column++)
      {
        if (VisitLine(columnstart, columncells, column, cy0, cy1, visit))
        {
          return true;
        }
      }
      return false;
    }
    for (uint32_t row = cy0; row <= cy1; row++)
    {
      if (VisitLine(rowstart, rowcells, row, cx0, cx1, visit))
      {
        return true;
      }
    }
    return false;
  }

  // Calls visit(id, squared distance) for the points in order of growing distance from (x, y), in
  // double precision; stops when visit returns true. Answers whether it was stopped.
  template <typename VISIT> bool VisitNearest(double x, double y, VISIT&& visit) const
  {
    if (itemids.empty())
    {
      return false;
    }
    std::vector<CANDIDATE> heap;
    const uint32_t cx = Column(x), cy = Row(y);
    const uint32_t rings = std::max(columns, rows);
    // Calls out to nothing: the visits are the triangulation's own arithmetic.
    for (uint32_t ring = 0; ring <= rings; ring++)
    {
      AddRing(cx, cy, ring, x, y, heap);
      // Every point not yet in the heap lies beyond this ring: at least this far away.
      const double reach = RingReach(cx, cy, ring, x, y);
      while (!heap.empty() && (ring == rings || heap.front().distance <= reach * reach))
      {
        const CANDIDATE nearest = PopNearest(heap);
        if (visit(nearest.id, nearest.distance))
        {
          return true;
        }
      }
      if (heap.empty() && reach == INFINITE)
      {
        break;
      }
    }
    return false;
  }

  // Calls visit(a, b) for every pair of points at exactly the same place; stops when visit returns
  // true. Answers whether it was stopped.
  template <typename VISIT> bool VisitCoincident(VISIT&& visit) const
  {
    // Calls out to nothing: the visits are the triangulation's own arithmetic.
    for (const LINECELL& cell : rowcells)
    {
      for (uint32_t a = cell.first; a + 1 < cell.end; a++)
      {
        for (uint32_t b = a + 1; b < cell.end; b++)
        {
          if (itemx[a] == itemx[b] && itemy[a] == itemy[b] && visit(itemids[a], itemids[b]))
          {
            return true;
          }
        }
      }
    }
    return false;
  }

  bool IsEmpty() const { return itemids.empty(); }
  // The larger side of a cell.
  double GetCellSize() const { return cellwidth > cellheight ? cellwidth : cellheight; }

private:
  static constexpr double INFINITE = std::numeric_limits<double>::infinity();

  struct CANDIDATE
  {
    double distance;
    uint32_t id;
  };
  // A cell that holds points, by its place along its row or column, with its points.
  struct LINECELL
  {
    uint32_t position;
    uint32_t first;
    uint32_t end;
  };

  // The points of the cells of one row or column between two places along it.
  template <typename VISIT>
  bool VisitLine(const std::vector<uint32_t>& start, const std::vector<LINECELL>& cells, uint32_t line, uint32_t from,
                 uint32_t to, VISIT& visit) const
  {
    auto cell = std::lower_bound(cells.begin() + start[line], cells.begin() + start[line + 1], from,
                                 [](const LINECELL& c, uint32_t position) { return c.position < position; });
    // Calls out to nothing: the visits are the triangulation's own arithmetic.
    for (; cell != cells.begin() + start[line + 1] && cell->position <= to; ++cell)
    {
      for (uint32_t item = cell->first; item < cell->end; item++)
      {
        if (visit(itemids[item], itemx[item], itemy[item]))
        {
          return true;
        }
      }
    }
    return false;
  }

  uint32_t Column(double x) const;
  uint32_t Row(double y) const;
  void AddRing(uint32_t cx, uint32_t cy, uint32_t ring, double x, double y, std::vector<CANDIDATE>& heap) const;
  double RingReach(uint32_t cx, uint32_t cy, uint32_t ring, double x, double y) const;
  static CANDIDATE PopNearest(std::vector<CANDIDATE>& heap);

  double originx = 0.0, originy = 0.0;
  double cellwidth = 1.0, cellheight = 1.0;
  uint32_t columns = 0, rows = 0;
  // The points, row after row and in each row column after column.
  std::vector<uint32_t> itemids;
  std::vector<float> itemx, itemy;
  // The cells holding points, row by row in column order and column by column in row order: row r
  // has rowcells[rowstart[r]] to rowcells[rowstart[r + 1] - 1].
  std::vector<uint32_t> rowstart, columnstart;
  std::vector<LINECELL> rowcells, columncells;
  // Working storage of Build, kept for the next one.
  std::vector<std::pair<uint64_t, uint32_t>> keyed;
  std::vector<uint32_t> fill;
};
