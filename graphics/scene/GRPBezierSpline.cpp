/*
 * Cuts an outline into runs of control points and evaluates each run as one Bezier curve whose
 * degree is its point count less one. Create keeps the runs in the object and makes the first
 * current for the calls that take only t. CreateFromOutline works on a local set of runs instead,
 * which it deletes on every way out once splitting has begun.
 */
#include "GRPBezierSpline.h"

#include <cmath>
#include <new>

namespace
{
// C(m, k) by the multiplicative formula in double precision, which stays finite for long runs
// where products of factorials overflow.
double Binomial(int m, int k)
{
  if (k < 0 || k > m)
  {
    return 0.0;
  }
  double result = 1.0;
  for (int index = 1; index <= k; index++)
  {
    // Each step yields a smaller binomial, so the division leaves no remainder: C(4, 2) goes 1, 3,
    // 6.
    result = result * (m - k + index) / index;
  }
  return result;
}
} // namespace

GRPBEZIERSPLINE::GRPBEZIERSPLINE()
{
  Clean();
}

GRPBEZIERSPLINE::~GRPBEZIERSPLINE()
{
  DeleteRuns(runs);
}

GRPPOINT GRPBEZIERSPLINE::GetPoint(const XVECTOR<GRPPOINT*>* run, float t)
{
  GRPPOINT result;
  if (!run)
  {
    return result;
  }
  const int count = static_cast<int>(run->GetSize());
  double x = 0.0;
  double y = 0.0;
  for (int index = 0; index < count; index++)
  {
    const GRPPOINT* point = run->Get(static_cast<uint32_t>(index));
    if (!point)
    {
      continue;
    }
    // At t = 0 and t = 1 one power is pow(0, 0), which is 1, so the curve meets its end points
    // exactly.
    const double weight = Binomial(count - 1, index) * std::pow(1.0 - t, count - 1 - index) *
                          std::pow(static_cast<double>(t), index);
    x += point->x * weight;
    y += point->y * weight;
  }
  result.x = static_cast<float>(x);
  result.y = static_cast<float>(y);
  return result;
}

GRPPOINT GRPBEZIERSPLINE::GetPoint(float t)
{
  if (!current)
  {
    return GRPPOINT();
  }
  return GetPoint(current, t);
}

float GRPBEZIERSPLINE::GetY(float t)
{
  return GetPoint(t).y;
}

XVECTOR<GRPPOINT*>* GRPBEZIERSPLINE::Create(const GRPSPLINE& outline)
{
  // The previous runs go first, so a pointer returned by an earlier call is no longer valid.
  DeleteRuns(runs);
  current = nullptr;
  if (!Split(outline, runs))
  {
    DeleteRuns(runs);
    return nullptr;
  }
  current = runs.Get(0);
  return current;
}

GRPSPLINE* GRPBEZIERSPLINE::CreateFromOutline(const GRPSPLINE& outline, int steps)
{
  GRPSPLINE* sampled = new (std::nothrow) GRPSPLINE;
  if (!sampled)
  {
    return nullptr;
  }
  XVECTOR<XVECTOR<GRPPOINT*>*> pieces;
  if (!Split(outline, pieces))
  {
    DeleteRuns(pieces);
    delete sampled;
    return nullptr;
  }
  // Five steps make four segments and t = 0, 0.25, 0.5, 0.75, 1; a count below 2 still samples
  // both ends.
  const int segments = steps > 1 ? steps - 1 : 1;
  for (uint32_t index = 0; index < pieces.GetSize(); index++)
  {
    // t from the sample count, so that the last sample is exactly t = 1 whatever the step.
    for (int sample = 0; sample <= segments; sample++)
    {
      const float t = sample == segments ? 1.0f : static_cast<float>(sample) / static_cast<float>(segments);
      // A virtual call, so a derived curve samples the pieces with its own evaluation. Where two
      // runs meet, the shared position is added twice, as the end of one and the start of the
      // next.
      const GRPPOINT point = GetPoint(pieces.Get(index), t);
      if (!sampled->Add(0, GRPPOINT(point.x, point.y, point.z)))
      {
        DeleteRuns(pieces);
        delete sampled;
        return nullptr;
      }
    }
  }
  DeleteRuns(pieces);
  return sampled;
}

bool GRPBEZIERSPLINE::Split(const GRPSPLINE& outline, XVECTOR<XVECTOR<GRPPOINT*>*>& target)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = outline.GetAnchors();
  XVECTOR<GRPPOINT*>* run = nullptr;
  for (uint32_t index = 0; index < anchors.GetSize(); index++)
  {
    const GRPANCHORPOINT* anchor = anchors.Get(index);
    if (!run)
    {
      run = new (std::nothrow) XVECTOR<GRPPOINT*>;
      // The run joins the target before it is filled, so after a failure the caller frees
      // everything through DeleteRuns; only what was not yet listed is deleted here.
      if (!run || !target.Add(run))
      {
        delete run;
        return false;
      }
    }
    GRPPOINT* point = new (std::nothrow) GRPPOINT(anchor->point.x, anchor->point.y, anchor->point.z);
    if (!point || !run->Add(point))
    {
      delete point;
      return false;
    }
    // The first and last anchors never cut, as that would leave a run of one point. Seven anchors
    // with a cut at index 3 give runs 0 to 3 and 3 to 6.
    if (index && anchor->type == GRPANCHORPOINT_CUBIC && index + 1 < anchors.GetSize())
    {
      // The next run starts at the same position with a point of its own.
      run = new (std::nothrow) XVECTOR<GRPPOINT*>;
      if (!run || !target.Add(run))
      {
        delete run;
        return false;
      }
      // A copy, because DeleteRuns deletes the points of each run and a shared one would be
      // deleted twice.
      GRPPOINT* junction = new (std::nothrow) GRPPOINT(*point);
      if (!junction || !run->Add(junction))
      {
        delete junction;
        return false;
      }
    }
  }
  return true;
}

void GRPBEZIERSPLINE::DeleteRuns(XVECTOR<XVECTOR<GRPPOINT*>*>& target)
{
  for (uint32_t index = 0; index < target.GetSize(); index++)
  {
    XVECTOR<GRPPOINT*>* run = target.Get(index);
    run->DeleteContents();
    run->DeleteAll();
  }
  target.DeleteContents();
  target.DeleteAll();
}

GRPPOINT GRPBEZIERSPLINE::Lerp(const GRPPOINT& a, const GRPPOINT& b, float t)
{
  // Only x and y are blended; z is set to 0 whatever the inputs hold.
  return GRPPOINT(t * b.x + (1.0f - t) * a.x, t * b.y + (1.0f - t) * a.y, 0.0f);
}

void GRPBEZIERSPLINE::Clean()
{
  current = nullptr;
}
