/*
 * Compiles an animation channel's keys into segments and evaluates them at a tick. Compile needs
 * the key vectors filled first; it records an interpolation kind for each segment it reaches and
 * builds Beziers for the cubic ones from the slopes and weights in the key attributes. Update
 * clamps outside the keyed range; inside it, the search for the segment holding the tick starts
 * from the one used last, and Evaluate computes the value. The result stays in the curve as its
 * current value.
 */
#include "GRPAnimationCurve.h"

#include "GRPAnimationTime.h"
#include "GRPBezierCurve.h"
#include "GRPSpline.h"
#include "XTrace.h"

#include <cstring> // Required for: memcpy()
#include <limits>
#include <new>

namespace
{
// The ticks per second as the single-precision control-point arithmetic holds them.
constexpr float TICKSPERSECONDFLOAT = 46186156032.0f;
constexpr float FRAMESPERSECOND = 30.0f;
// Share of the segment's length that each automatic tangent spans; its slope is 0, so the curve
// leaves and reaches the keys flat.
constexpr float AUTOWEIGHT = 0.33f;

// The 32-bit float whose bit pattern is the low half of a slope word.
float SlopeFromWord(int64_t word)
{
  const uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(word) & 0xFFFFFFFFu);
  float slope;
  memcpy(&slope, &bits, sizeof(slope));
  return slope;
}
} // namespace

GRPANIMATIONCURVE::GRPANIMATIONCURVE()
{
  Clean();
  SetClassTag(GRPNAMEDCLASSTAG_ANIMATIONCURVE);
}

GRPANIMATIONCURVE::~GRPANIMATIONCURVE()
{
  beziers.DeleteContents();
}

// Resets the scalar state only; the key vectors and the built segments stay. The inverted first
// and last key times mark an empty range, so a curve whose times were never set does not widen a
// layer's range in AddCurve.
void GRPANIMATIONCURVE::Clean()
{
  enabled = true;
  value = 0.0f;
  cachedSegment = 0;
  firstKeyTime = std::numeric_limits<int64_t>::max();
  lastKeyTime = std::numeric_limits<int64_t>::min();
  firstValue = 0.0f;
  lastValue = 0.0f;
  valueCount = 0;
  bezierCount = 0;
  attributeCount = 0;
  segmentStart = 0.0;
  segmentEnd = 0.0;
}

uint32_t GRPANIMATIONCURVE::GetKeyCount() const
{
  const uint32_t times = keyTimes.GetSize();
  const uint32_t values = keyValues.GetSize();
  return times < values ? times : values;
}

// Consecutive keys share an attribute by count. With counts 2 and 3, keys 0 and 1 take attribute 0
// and keys 2 to 4 take attribute 1, whose data begins at index 4. Missing counts, a first count of
// 0 or missing flags give flags 0, which Compile refuses as an unknown type.
void GRPANIMATIONCURVE::GetKeyAttribute(uint32_t key, int64_t& flags, uint32_t& dataIndex) const
{
  flags = 0;
  dataIndex = 0;
  if (keyAttrRefCount.IsEmpty() || keyAttrRefCount.Get(0) == 0 || keyAttrFlags.IsEmpty())
  {
    return;
  }
  uint32_t attribute = 0;
  uint64_t covered = keyAttrRefCount.Get(0);
  while (key >= covered && attribute + 1 < keyAttrRefCount.GetSize())
  {
    attribute++;
    covered += keyAttrRefCount.Get(attribute);
  }
  // Keys beyond what the counts or the flags cover take the last attribute.
  if (attribute >= keyAttrFlags.GetSize())
  {
    attribute = keyAttrFlags.GetSize() - 1;
  }
  flags = keyAttrFlags.Get(attribute);
  dataIndex = attribute * 4;
}

bool GRPANIMATIONCURVE::Compile()
{
  beziers.DeleteContents();
  segmentBeziers.DeleteAll();
  linearSlopes.DeleteAll();
  segmentInterpolations.DeleteAll();
  cachedSegment = 0;

  const uint32_t keys = GetKeyCount();
  // Set before the checks below, so that Update can still clamp to the first and last key when
  // compiling stops early.
  firstKeyTime = keyTimes.IsEmpty() ? 0 : keyTimes.Get(0);
  lastKeyTime = keyTimes.IsEmpty() ? 0 : keyTimes.GetLast();
  if (!keyValues.IsEmpty())
  {
    firstValue = static_cast<float>(keyValues.Get(0));
    lastValue = static_cast<float>(keyValues.GetLast());
  }
  valueCount = static_cast<int32_t>(keyValues.GetSize());
  attributeCount = static_cast<int32_t>(keyAttrFlags.GetSize());
  bezierCount = 0;

  if (keyTimes.GetSize() != keyValues.GetSize())
  {
    XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                       XT("GRPANIMATIONCURVE::Compile: %d key times but %d key values on curve %lld:%s"),
                       static_cast<int32_t>(keyTimes.GetSize()), valueCount, static_cast<int64_t>(GetGUID()),
                       GetName()->Get());
    return false;
  }

  if (keys == 1)
  {
    if (!keyAttrFlags.IsEmpty())
    {
      keyAttrFlags.Set(0, GRPANIMATIONCURVE_CONSTANT);
    }
    return true;
  }

  for (uint32_t segment = 0; segment + 1 < keys; segment++)
  {
    int64_t flags;
    uint32_t data;
    GetKeyAttribute(segment, flags, data);
    // Both entries are added before the checks that may leave the loop, so the two vectors stay
    // the same length and a segment without a Bezier keeps -1.
    segmentInterpolations.Add(static_cast<int32_t>(flags & 0xE));
    segmentBeziers.Add(-1);

    const int64_t t0 = keyTimes.Get(segment);
    const int64_t t1 = keyTimes.Get(segment + 1);
    const int64_t dt = GRPANIMATION_SubTicks(t1, t0);
    const double y0 = keyValues.Get(segment);
    const double y1 = keyValues.Get(segment + 1);

    if (flags & GRPANIMATIONCURVE_CONSTANT)
    {
      continue;
    }
    if (flags & GRPANIMATIONCURVE_LINEAR)
    {
      const double span = static_cast<double>(static_cast<float>(dt));
      linearSlopes.Add((t1 == t0 || y1 == y0) ? 0.0 : (y1 - y0) / span);
      continue;
    }

    // An automatic tangent wins when both bits are set, and then no attribute data is read. A user
    // tangent needs three words: the slope at this key, the slope at the next key and the packed
    // weights.
    const bool usesData = (flags & (GRPANIMATIONCURVE_TANGENTAUTO | GRPANIMATIONCURVE_TANGENTUSER)) ==
                          GRPANIMATIONCURVE_TANGENTUSER;
    if (usesData && static_cast<uint64_t>(data) + 3 > keyAttrData.GetSize())
    {
      XTRACE::PrintLevel(
          XTRACELEVEL_WARNING,
          XT("GRPANIMATIONCURVE::Compile: attribute data too short for key %d on curve %lld:%s"),
          static_cast<int32_t>(segment), static_cast<int64_t>(GetGUID()), GetName()->Get());
      return false;
    }

    float s0;
    float w0;
    int64_t weights = 0;
    if (flags & GRPANIMATIONCURVE_TANGENTAUTO)
    {
      s0 = 0.0f;
      w0 = AUTOWEIGHT;
    }
    else if (flags & GRPANIMATIONCURVE_TANGENTUSER)
    {
      s0 = SlopeFromWord(keyAttrData.Get(data));
      if (flags & GRPANIMATIONCURVE_WEIGHTED)
      {
        weights = keyAttrData.Get(data + 2);
      }
      // A weight is 16 bits in units of 1/10000: a word of 0x0D050D05 holds 3333 twice, so both
      // tangents span 0.3333 of the segment. The low half belongs to this key, the next 16 bits to
      // the next key.
      w0 = static_cast<float>(weights & 0xFFFF) / 10000.0f;
    }
    else if (flags & GRPANIMATIONCURVE_TANGENTTCB)
    {
      XTRACE::PrintLevel(
          XTRACELEVEL_WARNING,
          XT("GRPANIMATIONCURVE:: Warning! Unsupported TCB Curve detected on node %lld %s on index %lld"),
          static_cast<int64_t>(GetGUID()), GetName()->Get(), static_cast<int64_t>(segment));
      return false;
    }
    else
    {
      XTRACE::PrintLevel(
          XTRACELEVEL_WARNING,
          XT("GRPANIMATIONCURVE:: Warning! unknown flag type %lld on curve  %lld:%s on index %lld"), flags,
          static_cast<int64_t>(GetGUID()), GetName()->Get(), static_cast<int64_t>(segment));
      return false;
    }

    float s1;
    float w1;
    if (flags & GRPANIMATIONCURVE_TANGENTAUTO)
    {
      s1 = 0.0f;
      w1 = AUTOWEIGHT;
    }
    else
    {
      // Only a user tangent gets here: the left tangent refused every other kind.
      s1 = SlopeFromWord(keyAttrData.Get(data + 1));
      w1 = static_cast<float>((static_cast<uint64_t>(weights) >> 16) & 0xFFFF) / 10000.0f;
    }

    // Control points in (frame, value) space at 30 frames per second; the slopes are values per
    // second and the weights stretch the tangents over the segment's length.
    const float span = static_cast<float>(dt);
    const float x0 = static_cast<float>(t0) / TICKSPERSECONDFLOAT * FRAMESPERSECOND;
    const float x3 = static_cast<float>(t1) / TICKSPERSECONDFLOAT * FRAMESPERSECOND;
    const float p0y = static_cast<float>(y0);
    const float p3y = static_cast<float>(y1);
    const double frames = static_cast<double>(dt) / GRPANIMATION_TICKSPERSECOND * FRAMESPERSECOND;
    // Keys at 0 and 1 second with automatic tangents span 30 frames: x1 is 0 + 30 * 0.33 = 9.9 and
    // x2 is 30 - 9.9 = 20.1.
    const float x1 = static_cast<float>(x0 + frames * w0);
    // The slope per second times the tangent's length in seconds: slope 3 with weight 0.3333 over
    // one second lifts the point by about 1.
    const float y1c = p0y + span * w0 * s0 / TICKSPERSECONDFLOAT;
    const float x2 = static_cast<float>(x3 - frames * w1);
    const float y2c = p3y - span * w1 * s1 / TICKSPERSECONDFLOAT;
    if (!AddBezier(segment, x0, p0y, x1, y1c, x2, y2c, x3, p3y))
    {
      XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                         XT("GRPANIMATIONCURVE::Compile: out of memory on curve %lld:%s"),
                         static_cast<int64_t>(GetGUID()), GetName()->Get());
      return false;
    }
  }
  bezierCount = static_cast<int32_t>(beziers.GetSize());
  return true;
}

// Builds the Bezier from a four-point outline and hands it to beziers, which owns it from then on;
// if that fails, it is deleted here. Compile must already have added the segment's -1 entry,
// because Set replaces it.
bool GRPANIMATIONCURVE::AddBezier(uint32_t segment, float x0, float y0, float x1, float y1, float x2,
                                  float y2, float x3, float y3)
{
  GRPSPLINE outline;
  if (!outline.Add(2, GRPPOINT(x0, y0, 0.0f)) || !outline.Add(2, GRPPOINT(x1, y1, 0.0f)) ||
      !outline.Add(2, GRPPOINT(x2, y2, 0.0f)) || !outline.Add(2, GRPPOINT(x3, y3, 0.0f)))
  {
    return false;
  }
  GRPBEZIERCURVE* bezier = new (std::nothrow) GRPBEZIERCURVE;
  if (!bezier)
  {
    return false;
  }
  if (!bezier->Create(outline) || !beziers.Add(bezier))
  {
    delete bezier;
    return false;
  }
  segmentBeziers.Set(segment, static_cast<int32_t>(beziers.GetSize() - 1));
  return true;
}

bool GRPANIMATIONCURVE::Update(int64_t ticks)
{
  if (!enabled)
  {
    return false;
  }
  const uint32_t keys = GetKeyCount();
  if (keys == 0)
  {
    return true;
  }
  if (ticks >= lastKeyTime)
  {
    value = lastValue;
    // A single value cannot change with time: later calls return false at the check above and
    // leave the value as it is, until SetEnabled turns the curve on again.
    if (valueCount == 1)
    {
      enabled = false;
    }
    return true;
  }
  if (ticks <= firstKeyTime)
  {
    value = firstValue;
    if (valueCount == 1)
    {
      enabled = false;
    }
    return true;
  }

  const uint32_t segments = keys - 1;
  const uint32_t cached = cachedSegment >= 0 ? static_cast<uint32_t>(cachedSegment) : 0;
  for (uint32_t segment = cached; segment < segments; segment++)
  {
    bool done = false;
    if (IsSegmentCandidate(segment, ticks, done))
    {
      Evaluate(segment, ticks, true);
      return true;
    }
    if (done)
    {
      return true;
    }
  }
  // The tick may lie before the cached segment, as after a loop back to the start: the earlier
  // segments are tried, with their key times not rounded to float.
  for (uint32_t segment = 0; segment < cached && segment < segments; segment++)
  {
    bool done = false;
    if (IsSegmentCandidate(segment, ticks, done))
    {
      Evaluate(segment, ticks, false);
      return true;
    }
    if (done)
    {
      return true;
    }
  }
  cachedSegment = 0;
  return true;
}

// A segment holds its start but not its end: with keys at 0, 100 and 200, tick 100 belongs to
// segment 1. If segment 0 is constant and tried first, key 1's value is stored here and done tells
// the caller to return without Evaluate, so the cached segment does not move.
bool GRPANIMATIONCURVE::IsSegmentCandidate(uint32_t segment, int64_t ticks, bool& done)
{
  const int64_t start = keyTimes.Get(segment);
  const int64_t end = keyTimes.Get(segment + 1);
  if (start <= ticks && end == ticks && (segmentInterpolations.Get(segment) & GRPANIMATIONCURVE_CONSTANT))
  {
    // A constant segment takes the next key's value exactly at that key.
    value = static_cast<float>(keyValues.Get(segment + 1));
    done = true;
    return false;
  }
  return start <= ticks && ticks < end;
}

void GRPANIMATIONCURVE::Evaluate(uint32_t segment, int64_t ticks, bool rounded)
{
  const int64_t start = keyTimes.Get(segment);
  const int64_t end = keyTimes.Get(segment + 1);
  // Around one second of ticks, neighbouring floats are 4096 ticks apart, so two close keys can
  // round to the same time; the divisions below are guarded against that.
  segmentStart = rounded ? static_cast<double>(static_cast<float>(start)) : static_cast<double>(start);
  segmentEnd = rounded ? static_cast<double>(static_cast<float>(end)) : static_cast<double>(end);

  const int32_t interpolation = segmentInterpolations.Get(segment);
  const double time = static_cast<double>(ticks);
  if (interpolation & GRPANIMATIONCURVE_CUBIC)
  {
    GRPBEZIERCURVE* bezier = nullptr;
    if (segment < segmentBeziers.GetSize() && segmentBeziers.Get(segment) >= 0)
    {
      bezier = beziers.Get(static_cast<uint32_t>(segmentBeziers.Get(segment)));
    }
    if (bezier && segmentEnd != segmentStart)
    {
      const float u = static_cast<float>(time - segmentStart) / static_cast<float>(segmentEnd - segmentStart);
      value = bezier->GetPoint(u).y;
    }
  }
  else if (interpolation & GRPANIMATIONCURVE_LINEAR)
  {
    // Times a tick apart can round to one float: such a segment keeps the value.
    if (segmentEnd == segmentStart)
    {
      cachedSegment = static_cast<int32_t>(segment);
      return;
    }
    const double y0 = keyValues.Get(segment);
    const double y1 = keyValues.Get(segment + 1);
    // Keys 10 at tick 0 and 20 at tick 100 give 10 + 25 * 10 / 100 = 12.5 at tick 25.
    value = static_cast<float>(y0 + (time - segmentStart) * (y1 - y0) / (segmentEnd - segmentStart));
  }
  else if (interpolation & GRPANIMATIONCURVE_CONSTANT)
  {
    value = static_cast<float>(keyValues.Get(segment));
  }
  cachedSegment = static_cast<int32_t>(segment);
}
