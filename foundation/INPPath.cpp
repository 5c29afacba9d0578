/*
 * Builds and measures lists of pointer points. The generators trace a line, circle or ellipse,
 * append each kept position through AddPoint behind whatever the path already holds, and stop with
 * false at the first failed allocation, leaving the earlier points in place. Line and circle ask
 * GetStep how many positions to skip between kept ones. The angle and length look at the first and
 * last point alone, the rectangle test goes through the whole list.
 */
#include "INPPath.h"

#include "XString.h"
#include "XTrace.h"

#include <cmath>   // Required for: atan2(), cos(), sin(), floor(), trunc()
#include <cstdlib> // Required for: llabs()
#include <new>     // Required for: std::nothrow

namespace
{
// The generators count positions by 64-bit integers and store coordinates as floats.
int32_t ClampToInt32(int64_t value)
{
  if (value > INT32_MAX)
  {
    return INT32_MAX;
  }
  if (value < INT32_MIN)
  {
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}

// Truncation toward zero, held at the 32-bit limits (a plain conversion of a larger float is undefined).
int64_t TruncateToInt32(double value)
{
  // NaN fails both limit comparisons and would reach the cast, where converting it is undefined.
  if (std::isnan(value))
  {
    return 0;
  }
  if (value >= 2147483647.0)
  {
    return INT32_MAX;
  }
  if (value <= -2147483648.0)
  {
    return INT32_MIN;
  }
  return static_cast<int64_t>(std::trunc(value));
}
} // namespace

INPPATH::~INPPATH()
{
  points.DeleteContents();
}

INPPATHPOINT* INPPATH::GetFirstPoint() const
{
  return points.IsEmpty() ? nullptr : points.Get(0);
}

INPPATHPOINT* INPPATH::GetLastPoint() const
{
  return points.GetLast();
}

bool INPPATH::AddPoint(float x, float y, float z, bool)
{
  INPPATHPOINT* point = new (std::nothrow) INPPATHPOINT();
  if (!point)
  {
    return false;
  }
  point->Set(x, y, z);
  // Ownership passes to the list only when Add succeeds; otherwise the point is deleted here.
  if (!points.Add(point))
  {
    delete point;
    return false;
  }
  return true;
}

bool INPPATH::DeleteAllPoints()
{
  if (points.IsEmpty())
  {
    return false;
  }
  // The points are freed while the list still holds their pointers; clearing the list first would
  // lose them.
  points.DeleteContents();
  points.DeleteAll();
  return true;
}

float INPPATH::GetAngle() const
{
  if (points.GetSize() < 2)
  {
    return 0.0f;
  }
  const INPPATHPOINT* first = GetFirstPoint();
  const INPPATHPOINT* last = GetLastPoint();
  const float dy = last->GetY() - first->GetY();
  const float dx = last->GetX() - first->GetX();
  double angle =
      std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / static_cast<double>(3.1415927f);
  // From (0, 0) to (0, -5) atan2 gives -90 degrees, which becomes 270.
  if (angle < 0.0)
  {
    angle += 360.0;
  }
  const float result = static_cast<float>(angle);
  // A tiny negative angle plus 360 rounds to 360 itself, which lies outside the range.
  return result >= 360.0f ? 0.0f : result;
}

int32_t INPPATH::GetLength() const
{
  if (points.GetSize() < 2)
  {
    return 0;
  }
  const INPPATHPOINT* first = GetFirstPoint();
  const INPPATHPOINT* last = GetLastPoint();
  const int64_t dx = TruncateToInt32(static_cast<double>(last->GetX() - first->GetX()));
  const int64_t dy = TruncateToInt32(static_cast<double>(last->GetY() - first->GetY()));
  // Both squares fit 63 bits, their sum does not: hold each square at the limit first.
  const int64_t square = dx * dx > INT32_MAX ? INT32_MAX : dx * dx;
  // dy * dy is at most 2^62, so adding the held square stays within 64 bits. Differences of 3.9
  // and 4.2 truncate to 3 and 4 and give 25.
  return ClampToInt32(square + dy * dy);
}

bool INPPATH::IsInRect(int32_t x, int32_t y, int32_t width, int32_t height) const
{
  if (points.IsEmpty())
  {
    return false;
  }
  const float left = static_cast<float>(x);
  const float bottom = static_cast<float>(y);
  // Summed in 64 bits so that x + width cannot wrap.
  const float right = static_cast<float>(static_cast<int64_t>(x) + width);
  const float top = static_cast<float>(static_cast<int64_t>(y) + height);
  for (uint32_t index = 0; index < points.GetSize(); index++)
  {
    const INPPATHPOINT* point = points.FastGet(index);
    if (point->GetX() < left || point->GetX() > right || point->GetY() < bottom || point->GetY() > top)
    {
      return false;
    }
  }
  return true;
}

int32_t INPPATH::GetStep(int32_t mode, int32_t value, int32_t count)
{
  switch (mode)
  {
  case 1:
    return value;
  case 2:
    if (value == 0)
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("INPPATH::GetStep: a step of count / 0 is refused"));
      return 0;
    }
    // Integer division: 100 positions with value 30 give 3. A positive value above count gives 0,
    // which keeps every position.
    return ClampToInt32(static_cast<int64_t>(count) / value);
  case 3:
    // Multiplied before dividing so that small percentages survive: 10 percent of 1280 is 128.
    return ClampToInt32(static_cast<int64_t>(value) * count / 100);
  default:
    return 0;
  }
}

// Adds a half and takes the floor: 2.5 gives 3, -2.5 gives -2 and -1.2 gives -1.
int32_t INPPATH::RoundValue(double value)
{
  // The floor, not a truncation toward zero: truncating would move every negative value in
  // (-1.5, -0.5) to 0 and flatten the negative halves of a circle.
  return static_cast<int32_t>(TruncateToInt32(std::floor(value + 0.5)));
}

bool INPPATH::GenerateLine(int32_t mode, int32_t value, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
  const int64_t dx = std::llabs(static_cast<int64_t>(x2) - x1);
  const int64_t dy = std::llabs(static_cast<int64_t>(y2) - y1);
  const bool steep = dx < dy;
  // The longer axis moves by one on every position, so its span plus one counts both ends.
  const int64_t positions = (steep ? dy : dx) + 1;
  const int64_t sx = x1 > x2 ? -1 : 1;
  const int64_t sy = y1 > y2 ? -1 : 1;
  const int64_t step = GetStep(mode, value, ClampToInt32(positions));

  int64_t x = x1;
  int64_t y = y1;
  // The sign of decision tells whether the shorter axis moves too. From (0, 0) to (4, 2) it starts
  // at 0 and alternates with -4, giving (0, 0), (1, 1), (2, 1), (3, 2), (4, 2) at step 0.
  int64_t decision = steep ? 2 * dx - dy : 2 * dy - dx;
  // Starting at step keeps the first position. After a kept one the counter climbs from 0 back to
  // step, so one position in step + 1 is kept: step 2 keeps positions 0, 3, 6. A negative step is
  // not reached again, so the first point stays alone.
  int64_t counter = step;
  for (int64_t position = 0; position < positions; position++)
  {
    if (counter == step)
    {
      if (!AddPoint(static_cast<float>(x), static_cast<float>(y), 0.0f, false))
      {
        return false;
      }
      counter = 0;
    }
    else
    {
      counter++;
    }
    if (steep)
    {
      if (decision < 0)
      {
        decision += 2 * dx;
        y += sy;
      }
      else
      {
        decision += 2 * (dx - dy);
        x += sx;
        y += sy;
      }
    }
    else
    {
      if (decision < 0)
      {
        decision += 2 * dy;
        x += sx;
      }
      else
      {
        decision += 2 * (dy - dx);
        x += sx;
        y += sy;
      }
    }
  }
  return true;
}

bool INPPATH::GenerateCircle(int32_t mode, int32_t value, int32_t centerX, int32_t centerY, int32_t radius)
{
  // The angles advance in single precision, as the positions are counted.
  constexpr float angleStep = 0.005f;
  int32_t positions = 0;
  // This dry run must advance exactly like the loop below, because modes 2 and 3 of GetStep derive
  // the step from the position count. The bound lies a little past 2 pi, so the end overlaps the
  // start.
  for (float angle = 0.0f; static_cast<double>(angle) <= 6.4; angle += angleStep)
  {
    positions++;
  }
  const int32_t step = GetStep(mode, value, positions);

  int32_t counter = step;
  for (float angle = 0.0f; static_cast<double>(angle) <= 6.4; angle += angleStep)
  {
    if (counter != step)
    {
      counter++;
      continue;
    }
    counter = 0;
    const double h = static_cast<double>(angle);
    const int64_t x = static_cast<int64_t>(centerX) + RoundValue(radius * std::cos(h));
    const int64_t y = static_cast<int64_t>(centerY) + RoundValue(radius * std::sin(h));
    if (!AddPoint(static_cast<float>(x), static_cast<float>(y), 1.0f, false))
    {
      return false;
    }
  }
  return true;
}

bool INPPATH::GenerateEllipse(int32_t, int32_t, int32_t centerX, int32_t centerY, int32_t radiusX,
                              int32_t radiusY)
{
  // Fixed point with 6 fractional bits; divisions truncate.
  const int64_t rx = radiusX < 1 ? 1 : radiusX;
  const int64_t ry = radiusY < 1 ? 1 : radiusY;
  const bool wide = rx > ry;
  const int64_t major = wide ? rx : ry;
  const int64_t minor = wide ? ry : rx;

  // Seeds for the previous values: the first pass finds h and j at 0, sees a change and plots the
  // four axis points.
  int64_t h = 65535;
  int64_t i = 65535;
  int64_t j = 65535;
  int64_t k = 65535;
  int64_t a = 0;
  int64_t b = major * 64;
  // a and b turn along a circle of radius major, h and i are their rounded whole parts, and j and
  // k are those scaled to the minor radius. A pass plots up to one point on either side of the
  // circle's 45-degree line, so the loop ends when h reaches i. With radii 10 and 5 the first pass
  // gives (0, 5) and (10, 0), the second (1, 5).
  do
  {
    const int64_t oh = h;
    const int64_t oi = i;
    const int64_t oj = j;
    const int64_t ok = k;
    h = (a + 32) >> 6;
    i = (b + 32) >> 6;
    j = h * minor / major;
    k = i * minor / major;
    bool plotted = true;
    if (wide)
    {
      if ((h != oh || k != ok) && h < oi)
      {
        plotted = PlotEllipseGroup(centerX, centerY, h, k);
      }
      if (plotted && (i != oi || (j != oj && h < i)))
      {
        plotted = PlotEllipseGroup(centerX, centerY, i, j);
      }
    }
    else
    {
      if ((j != oj || i != oi) && h < i)
      {
        plotted = PlotEllipseGroup(centerX, centerY, j, i);
      }
      if (plotted && (k != ok || h != oh) && h < oi)
      {
        plotted = PlotEllipseGroup(centerX, centerY, k, h);
      }
    }
    if (!plotted)
    {
      return false;
    }
    a += b / major;
    b -= a / major;
  } while (i > h);
  return true;
}

// A zero offset is its own mirror image, so the duplicate is skipped: (0, 5) gives two points, (1,
// 5) gives four.
bool INPPATH::PlotEllipseGroup(int64_t centerX, int64_t centerY, int64_t u, int64_t v)
{
  if (!AddPoint(static_cast<float>(centerX + u), static_cast<float>(centerY + v), 1.0f, false))
  {
    return false;
  }
  if (u != 0 && !AddPoint(static_cast<float>(centerX - u), static_cast<float>(centerY + v), 1.0f, false))
  {
    return false;
  }
  if (v != 0)
  {
    if (!AddPoint(static_cast<float>(centerX + u), static_cast<float>(centerY - v), 1.0f, false))
    {
      return false;
    }
    if (u != 0 && !AddPoint(static_cast<float>(centerX - u), static_cast<float>(centerY - v), 1.0f, false))
    {
      return false;
    }
  }
  return true;
}
