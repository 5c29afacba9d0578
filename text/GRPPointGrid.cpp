#include "GRPPointGrid.h"

#include <cmath>
#include <utility>

namespace
{
// Cells along one side at most.
constexpr double MAXSIDE = 65536.0;

// The greater-distance-first order that makes a binary heap give its nearest candidate first.
struct FARTHER
{
  template <typename T> bool operator()(const T& a, const T& b) const { return a.distance > b.distance; }
};
} // namespace

void GRPPOINTGRID::Build(const std::vector<uint32_t>& ids, const std::vector<float>& x, const std::vector<float>& y,
                         double cellsperpoint)
{
  double minx = INFINITE, miny = INFINITE, maxx = -INFINITE, maxy = -INFINITE;
  for (uint32_t id : ids)
  {
    if (std::isfinite(x[id]) && std::isfinite(y[id]))
    {
      minx = std::min(minx, double(x[id]));
      maxx = std::max(maxx, double(x[id]));
      miny = std::min(miny, double(y[id]));
      maxy = std::max(maxy, double(y[id]));
    }
  }
  const double width = maxx > minx ? maxx - minx : 0.0;
  const double height = maxy > miny ? maxy - miny : 0.0;
  const double cells = std::max(1.0, double(ids.size()) * cellsperpoint);
  if (width > 0.0 && height > 0.0)
  {
    const double across = std::clamp(std::round(std::sqrt(cells * width / height)), 1.0, MAXSIDE);
    columns = static_cast<uint32_t>(across);
    rows = static_cast<uint32_t>(std::clamp(std::ceil(cells / across), 1.0, MAXSIDE));
  }
  else
  {
    // A line of points, or a single place: one row or one column.
    const uint32_t along = static_cast<uint32_t>(std::min(cells, MAXSIDE));
    columns = width > 0.0 ? along : 1;
    rows = height > 0.0 ? along : 1;
  }
  originx = std::isfinite(minx) ? minx : 0.0;
  originy = std::isfinite(miny) ? miny : 0.0;
  cellwidth = width > 0.0 ? width / columns : 1.0;
  cellheight = height > 0.0 ? height / rows : 1.0;

  // The points in the order of their cells, row after row: counted into their rows, then each
  // row's few sorted by column.
  fill.assign(rows + 1, 0);
  for (uint32_t id : ids)
  {
    fill[Row(y[id]) + 1]++;
  }
  for (uint32_t row = 1; row <= rows; row++)
  {
    fill[row] += fill[row - 1];
  }
  keyed.resize(ids.size());
  for (uint32_t id : ids)
  {
    const uint32_t row = Row(y[id]);
    keyed[fill[row]++] = {uint64_t(row) * columns + Column(x[id]), id};
  }
  for (size_t first = 0; first < keyed.size();)
  {
    size_t end = first + 1;
    while (end < keyed.size() && keyed[end].first / columns == keyed[first].first / columns)
    {
      end++;
    }
    std::sort(keyed.begin() + first, keyed.begin() + end);
    first = end;
  }
  itemids.resize(ids.size());
  itemx.resize(ids.size());
  itemy.resize(ids.size());
  rowstart.assign(rows + 1, 0);
  columnstart.assign(columns + 1, 0);
  rowcells.clear();
  for (size_t i = 0; i < keyed.size(); i++)
  {
    itemids[i] = keyed[i].second;
    itemx[i] = x[keyed[i].second];
    itemy[i] = y[keyed[i].second];
    if (i == 0 || keyed[i].first != keyed[i - 1].first)
    {
      const uint32_t row = static_cast<uint32_t>(keyed[i].first / columns);
      const uint32_t column = static_cast<uint32_t>(keyed[i].first % columns);
      rowcells.push_back({column, static_cast<uint32_t>(i), static_cast<uint32_t>(i)});
      rowstart[row + 1]++;
      columnstart[column + 1]++;
    }
    rowcells.back().end = static_cast<uint32_t>(i + 1);
  }
  for (uint32_t row = 1; row <= rows; row++)
  {
    rowstart[row] += rowstart[row - 1];
  }
  for (uint32_t column = 1; column <= columns; column++)
  {
    columnstart[column] += columnstart[column - 1];
  }
  // Column by column: the cells taken row after row arrive in row order.
  columncells.resize(rowcells.size());
  fill.assign(columnstart.begin(), columnstart.end() - 1);
  for (uint32_t row = 0; row < rows; row++)
  {
    for (uint32_t c = rowstart[row]; c < rowstart[row + 1]; c++)
    {
      const LINECELL& cell = rowcells[c];
      columncells[fill[cell.position]++] = {row, cell.first, cell.end};
    }
  }
}

uint32_t GRPPOINTGRID::Column(double x) const
{
  const double cell = (x - originx) / cellwidth;
  // Negative and NaN go to the first column, everything past the end to the last.
  if (!(cell >= 1.0))
  {
    return 0;
  }
  return cell >= columns ? columns - 1 : static_cast<uint32_t>(cell);
}

uint32_t GRPPOINTGRID::Row(double y) const
{
  const double cell = (y - originy) / cellheight;
  if (!(cell >= 1.0))
  {
    return 0;
  }
  return cell >= rows ? rows - 1 : static_cast<uint32_t>(cell);
}

void GRPPOINTGRID::AddRing(uint32_t cx, uint32_t cy, uint32_t ring, double x, double y,
                           std::vector<CANDIDATE>& heap) const
{
  auto add = [&](uint32_t id, float px, float py)
  {
    const double dx = px - x, dy = py - y;
    heap.push_back({dx * dx + dy * dy, id});
    std::push_heap(heap.begin(), heap.end(), FARTHER());
    return false;
  };
  const int64_t r = ring;
  const uint32_t left = uint32_t(std::max<int64_t>(0, int64_t(cx) - r));
  const uint32_t right = uint32_t(std::min<int64_t>(int64_t(columns) - 1, int64_t(cx) + r));
  const uint32_t bottom = uint32_t(std::max<int64_t>(0, int64_t(cy) - r));
  const uint32_t top = uint32_t(std::min<int64_t>(int64_t(rows) - 1, int64_t(cy) + r));
  // The ring's bottom and top rows whole, then its left and right columns between them.
  if (int64_t(cy) - r >= 0)
  {
    VisitLine(rowstart, rowcells, uint32_t(int64_t(cy) - r), left, right, add);
  }
  if (r > 0 && int64_t(cy) + r < int64_t(rows))
  {
    VisitLine(rowstart, rowcells, uint32_t(int64_t(cy) + r), left, right, add);
  }
  if (r == 0)
  {
    return;
  }
  const uint32_t from = uint32_t(std::max<int64_t>(int64_t(bottom), int64_t(cy) - r + 1));
  const uint32_t to = uint32_t(std::min<int64_t>(int64_t(top), int64_t(cy) + r - 1));
  if (from > to)
  {
    return;
  }
  if (int64_t(cx) - r >= 0)
  {
    VisitLine(columnstart, columncells, uint32_t(int64_t(cx) - r), from, to, add);
  }
  if (int64_t(cx) + r < int64_t(columns))
  {
    VisitLine(columnstart, columncells, uint32_t(int64_t(cx) + r), from, to, add);
  }
}

double GRPPOINTGRID::RingReach(uint32_t cx, uint32_t cy, uint32_t ring, double x, double y) const
{
  const int64_t r = ring;
  double reach = INFINITE;
  // Each side of the square of cells searched so far bounds what lies beyond it, unless the grid
  // ends there.
  if (int64_t(cx) - r > 0)
  {
    reach = std::min(reach, x - (originx + double(int64_t(cx) - r) * cellwidth));
  }
  if (int64_t(cx) + r + 1 < int64_t(columns))
  {
    reach = std::min(reach, originx + double(int64_t(cx) + r + 1) * cellwidth - x);
  }
  if (int64_t(cy) - r > 0)
  {
    reach = std::min(reach, y - (originy + double(int64_t(cy) - r) * cellheight));
  }
  if (int64_t(cy) + r + 1 < int64_t(rows))
  {
    reach = std::min(reach, originy + double(int64_t(cy) + r + 1) * cellheight - y);
  }
  // A point rounded into the next cell may lie a hair inside the square.
  return reach == INFINITE ? reach : std::max(0.0, reach * (1.0 - 1e-9));
}

GRPPOINTGRID::CANDIDATE GRPPOINTGRID::PopNearest(std::vector<CANDIDATE>& heap)
{
  std::pop_heap(heap.begin(), heap.end(), FARTHER());
  const CANDIDATE nearest = heap.back();
  heap.pop_back();
  return nearest;
}
