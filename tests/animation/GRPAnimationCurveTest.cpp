/*
 * Checks how a keyed curve is compiled and evaluated. Helpers fill the curve's vectors of key
 * times, key values, attribute flags, attribute data and reference counts; Compile turns
 * neighbouring keys into linear, constant or Bezier segments, and Update then sets the value that
 * GetValue returns. A false result from Compile does not end a test: several go on to play the
 * curve and pin down what it gives then. The curve keeps its value and a cached segment between
 * updates, so the order of the Update calls is part of what is tested.
 */
#include "GRPAnimationCurve.h"

#include "../foundation/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
// One second in ticks. It divides evenly by 2 and 4, so T / 2 = 23093079000 and T / 4 =
// 11546539500 are whole ticks.
constexpr int64_t T = 46186158000LL;

struct SAMPLE
{
  int64_t ticks;
  double value;
};

// Printed by tests/animation/curve_reference.py from the same keys (before, on, between and after
// them).
const SAMPLE referenceSamples[] = {
    {-11546539500LL, 0},
    {0LL, 0},
    {2309307900LL, 1},
    {5773269750LL, 2.5},
    {11546539500LL, 5},
    {17319809250LL, 7.5},
    {20783771100LL, 9},
    {23093078999LL, 10},
    {23093079000LL, 10},
    {25402386900LL, 9.832},
    {28866348750LL, 9.0625},
    {34639618500LL, 7},
    {40412888250LL, 4.9375},
    {43876850100LL, 4.168},
    {46186157999LL, 4},
    {46186158000LL, 4},
    {48495465900LL, 4},
    {51959427750LL, 4},
    {57732697500LL, 4},
    {63505967250LL, 4},
    {66969929100LL, 4},
    {69279236999LL, 4},
    {69279237000LL, -3},
    {71588544900LL, -2.3079125},
    {75052506750LL, -0.609570313},
    {80825776500LL, 3.0359375},
    {86599046250LL, 6.16347656},
    {90063008100LL, 7.0537875},
    {92372315999LL, 7},
    {92372316000LL, 7},
    {96990931800LL, 6.832},
    {103918855500LL, 6.0625},
    {115465395000LL, 4},
    {127011934500LL, 1.9375},
    {133939858200LL, 1.168},
    {138558473999LL, 1},
    {138558474000LL, 1},
    {161651553000LL, 1},
};

// Stores the float's bit pattern, not its numeric value. Going through uint32_t keeps the upper 32
// bits zero even for a negative slope such as -6.
int64_t SlopeWord(float slope)
{
  uint32_t bits;
  memcpy(&bits, &slope, sizeof(bits));
  return bits;
}

// Packs two weights as ten-thousandths, rounded to nearest, the first in the low 16 bits: 0.25 and
// 0.4 give 2500 | 4000 << 16 = 262146500. The first must be non-negative and stay below 6.5535, or
// it spills into the second.
int64_t WeightWord(double right, double nextLeft)
{
  return static_cast<int64_t>(right * 10000.0 + 0.5) | (static_cast<int64_t>(nextLeft * 10000.0 + 0.5) << 16);
}

// Appends one flags entry, its four data words and the number of consecutive keys that share it.
// Entry n therefore starts at data word 4n, which is why the fourth word is written even though it
// is 0.
void AddAttribute(GRPANIMATIONCURVE& curve, int64_t flags, float slope, float nextSlope, double weight,
                  double nextWeight, uint32_t keys)
{
  curve.GetKeyAttrFlags().Add(flags);
  curve.GetKeyAttrData().Add(SlopeWord(slope));
  curve.GetKeyAttrData().Add(SlopeWord(nextSlope));
  curve.GetKeyAttrData().Add(WeightWord(weight, nextWeight));
  curve.GetKeyAttrData().Add(0);
  curve.GetKeyAttrRefCount().Add(keys);
}

void AddKey(GRPANIMATIONCURVE& curve, int64_t ticks, double value)
{
  curve.GetKeyTimes().Add(ticks);
  curve.GetKeyValues().Add(value);
}

// The keys of curve_reference.py: linear, automatic cubic, constant, weighted user cubic and
// unweighted user cubic segments.
void FillReferenceCurve(GRPANIMATIONCURVE& curve)
{
  AddKey(curve, 0, 0.0);
  AddKey(curve, T / 2, 10.0);
  AddKey(curve, T, 4.0);
  AddKey(curve, 3 * T / 2, -3.0);
  AddKey(curve, 2 * T, 7.0);
  AddKey(curve, 3 * T, 1.0);
  // Six keys make five segments. The reference counts add up to 1 + 1 + 1 + 1 + 2 = 6, the last
  // entry also covering the final key, which starts no segment.
  AddAttribute(curve, GRPANIMATIONCURVE_LINEAR, 0, 0, 0, 0, 1);
  AddAttribute(curve, GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTAUTO, 0, 0, 0, 0, 1);
  AddAttribute(curve, GRPANIMATIONCURVE_CONSTANT, 0, 0, 0, 0, 1);
  // The inner ordinates are key value plus or minus slope * seconds * weight: -3 + 12.5 * 0.5 *
  // 0.25 = -1.4375 and 7 + 6 * 0.5 * 0.4 = 8.2. The Bezier parameter is the plain time fraction,
  // so halfway gives (-3 + 3 * -1.4375 + 3 * 8.2 + 7) / 8 = 3.0359375, as in the samples.
  AddAttribute(curve, GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTUSER | GRPANIMATIONCURVE_WEIGHTED,
               12.5f, -6.0f, 0.25, 0.4, 1);
  // Without the weighted flag neither slopes nor weights show in the samples: a tenth of the way
  // from 7 to 1 gives 7 - 6 * 0.028 = 6.832, the curve with flat ends.
  AddAttribute(curve, GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTUSER, 30.0f, -30.0f, 0.25, 0.4, 2);
}

void FillTwoKeys(GRPANIMATIONCURVE& curve, int64_t flags)
{
  AddKey(curve, 0, 0.0);
  AddKey(curve, T, 10.0);
  AddAttribute(curve, flags, 0, 0, 0, 0, 2);
}
} // namespace

TEST(GRPAnimationCurveTest, EvaluationMatchesTheReferenceInBothDirections)
{
  GRPANIMATIONCURVE curve;
  FillReferenceCurve(curve);
  ASSERT_TRUE(curve.Compile());
  // The automatic, the weighted and the unweighted user segments; the linear and constant ones add
  // no Bezier.
  EXPECT_EQ(3, curve.GetBezierCount());
  EXPECT_EQ(0, curve.GetFirstKeyTime());
  EXPECT_EQ(3 * T, curve.GetLastKeyTime());
  ASSERT_EQ(1u, curve.GetLinearSlopes().GetSize());
  // The slope is per tick, over a length rounded to single precision: 23093079000 becomes
  // 23093078016. That difference is far larger than EXPECT_DOUBLE_EQ tolerates, so the cast has to
  // stay.
  EXPECT_DOUBLE_EQ(10.0 / static_cast<float>(T / 2), curve.GetLinearSlopes().Get(0));

  // Forward playback finds each segment from the cached one; backward playback searches again from
  // the first segment.
  for (const SAMPLE& sample : referenceSamples)
  {
    ASSERT_TRUE(curve.Update(sample.ticks));
    EXPECT_NEAR(sample.value, curve.GetValue(), 1e-4) << "forward at " << sample.ticks;
  }
  // The index is signed so that the loop can end below 0.
  for (int index = static_cast<int>(std::size(referenceSamples)) - 1; index >= 0; index--)
  {
    ASSERT_TRUE(curve.Update(referenceSamples[index].ticks));
    EXPECT_NEAR(referenceSamples[index].value, curve.GetValue(), 1e-4)
        << "backward at " << referenceSamples[index].ticks;
  }
  // Times before the first key and after the last have been played by now; with several keys that
  // does not disable the curve.
  EXPECT_TRUE(curve.IsEnabled());
}

TEST(GRPAnimationCurveTest, TwoKeySegmentsAtHalfAndAQuarterSecond)
{
  struct CASE
  {
    int64_t flags;
    float atQuarter;
  };
  // Linear runs straight. Automatic tangents and user tangents without weights both have flat ends:
  // the inner Bezier ordinates equal the key values, 10 (3(1 - u)u^2 + u^3) = 1.5625 at u = 1/4.
  const CASE cases[] = {
      {GRPANIMATIONCURVE_LINEAR, 2.5f},
      {GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTAUTO, 1.5625f},
      {GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTUSER, 1.5625f},
  };
  for (const CASE& item : cases)
  {
    GRPANIMATIONCURVE curve;
    FillTwoKeys(curve, item.flags);
    ASSERT_TRUE(curve.Compile());
    // Halfway is 5 for all three kinds by symmetry, so only the quarter tells linear from cubic.
    // Asking for it second also makes the time run backward.
    ASSERT_TRUE(curve.Update(T / 2));
    EXPECT_NEAR(5.0f, curve.GetValue(), 1e-5) << item.flags;
    ASSERT_TRUE(curve.Update(T / 4));
    EXPECT_NEAR(item.atQuarter, curve.GetValue(), 1e-5) << item.flags;
  }
}

TEST(GRPAnimationCurveTest, OneKeyGivesItsValueOnceAndDisablesTheCurve)
{
  GRPANIMATIONCURVE curve;
  AddKey(curve, T, 3.5);
  AddAttribute(curve, GRPANIMATIONCURVE_LINEAR, 0, 0, 0, 0, 1);
  ASSERT_TRUE(curve.Compile());
  // Compile rewrites the flags of a lone key: it was added as linear.
  EXPECT_EQ(GRPANIMATIONCURVE_CONSTANT, curve.GetKeyAttrFlags().Get(0));
  EXPECT_TRUE(curve.Update(0));
  EXPECT_FLOAT_EQ(3.5f, curve.GetValue());
  EXPECT_FALSE(curve.IsEnabled());
  // Overwrites the 3.5 so that a disabled curve writing its value again would be noticed.
  curve.SetValue(0.0f);
  EXPECT_FALSE(curve.Update(2 * T));
  EXPECT_FLOAT_EQ(0.0f, curve.GetValue());
}

TEST(GRPAnimationCurveTest, NoKeysKeepTheValue)
{
  GRPANIMATIONCURVE curve;
  EXPECT_TRUE(curve.Compile());
  // A value no key could have supplied; Update reports success and leaves it alone.
  curve.SetValue(2.0f);
  EXPECT_TRUE(curve.Update(T));
  EXPECT_FLOAT_EQ(2.0f, curve.GetValue());
}

TEST(GRPAnimationCurveTest, TangentsItCannotBuildStopCompilingAndHoldTheRest)
{
  struct CASE
  {
    int64_t flags;
    const char* trace;
  };
  const CASE cases[] = {
      {GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTTCB,
       "GRPANIMATIONCURVE:: Warning! Unsupported TCB Curve detected on node 77 Bend on index 1"},
      {GRPANIMATIONCURVE_CUBIC,
       "GRPANIMATIONCURVE:: Warning! unknown flag type 8 on curve  77:Bend on index 1"},
  };
  for (const CASE& item : cases)
  {
    GRPANIMATIONCURVE curve;
    curve.SetGUID(77);
    curve.SetName(XT("Bend"));
    AddKey(curve, 0, 0.0);
    AddKey(curve, T, 10.0);
    AddKey(curve, 2 * T, 20.0);
    AddKey(curve, 3 * T, 30.0);
    AddAttribute(curve, GRPANIMATIONCURVE_LINEAR, 0, 0, 0, 0, 1);
    AddAttribute(curve, item.flags, 0, 0, 0, 0, 1);
    // These keys are valid linear ones, so the checks below show that a refused segment also stops
    // those after it.
    AddAttribute(curve, GRPANIMATIONCURVE_LINEAR, 0, 0, 0, 0, 2);
    tracecapture::StartCapture();
    EXPECT_FALSE(curve.Compile());
    XTRACE::SetSink(nullptr);
    EXPECT_TRUE(tracecapture::Traced(item.trace)) << tracecapture::TracedText();
    EXPECT_EQ(0, curve.GetBezierCount());

    // The linear segment before the stop plays; the segments from it on hold the value.
    ASSERT_TRUE(curve.Update(T / 2));
    EXPECT_FLOAT_EQ(5.0f, curve.GetValue());
    // The 5 is left over from the previous update. The refused segment falls back neither to its
    // start key (10) nor to a straight line (15).
    ASSERT_TRUE(curve.Update(3 * T / 2));
    EXPECT_FLOAT_EQ(5.0f, curve.GetValue());
    // A playing linear segment would give 25 here.
    ASSERT_TRUE(curve.Update(5 * T / 2));
    EXPECT_FLOAT_EQ(5.0f, curve.GetValue());
    ASSERT_TRUE(curve.Update(3 * T));
    EXPECT_FLOAT_EQ(30.0f, curve.GetValue());
  }
}

TEST(GRPAnimationCurveTest, MissingAttributesFreezeTheCurveUntilItsLastKey)
{
  // Without reference counts every key has flags 0, which no segment kind accepts.
  GRPANIMATIONCURVE curve;
  AddKey(curve, 0, 1.0);
  AddKey(curve, T, 9.0);
  curve.GetKeyAttrFlags().Add(GRPANIMATIONCURVE_LINEAR);
  tracecapture::StartCapture();
  EXPECT_FALSE(curve.Compile());
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(tracecapture::Traced("unknown flag type 0"));
  ASSERT_TRUE(curve.Update(T / 2));
  // The value is still the one the new curve started with, not the first key's 1 nor the linear
  // midpoint 5.
  EXPECT_FLOAT_EQ(0.0f, curve.GetValue());
  ASSERT_TRUE(curve.Update(T));
  EXPECT_FLOAT_EQ(9.0f, curve.GetValue());
}

TEST(GRPAnimationCurveTest, ConstantSegmentTakesTheNextValueAtTheNextKey)
{
  GRPANIMATIONCURVE curve;
  AddKey(curve, 0, 1.0);
  AddKey(curve, T, 2.0);
  AddKey(curve, 2 * T, 3.0);
  AddAttribute(curve, GRPANIMATIONCURVE_CONSTANT, 0, 0, 0, 0, 3);
  ASSERT_TRUE(curve.Compile());
  // A segment includes its start key and excludes its end key: one tick before T the value is
  // still 1, at T it is 2.
  const SAMPLE samples[] = {{T / 2, 1.0},     {T - 1, 1.0},     {T, 2.0},
                            {3 * T / 2, 2.0}, {2 * T - 1, 2.0}, {2 * T, 3.0}};
  for (const SAMPLE& sample : samples)
  {
    ASSERT_TRUE(curve.Update(sample.ticks));
    EXPECT_FLOAT_EQ(static_cast<float>(sample.value), curve.GetValue()) << sample.ticks;
  }
}

TEST(GRPAnimationCurveTest, HostileKeyVectorsFailCompilingWithoutReadingPastThem)
{
  {
    // A user tangent whose attribute data stops after the slopes.
    GRPANIMATIONCURVE curve;
    AddKey(curve, 0, 0.0);
    AddKey(curve, T, 10.0);
    curve.GetKeyAttrFlags().Add(GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTUSER |
                                GRPANIMATIONCURVE_WEIGHTED);
    curve.GetKeyAttrData().Add(SlopeWord(1.0f));
    curve.GetKeyAttrData().Add(SlopeWord(1.0f));
    // The count covers both keys, so the short data is the only thing wrong: two words where a
    // full entry has four.
    curve.GetKeyAttrRefCount().Add(2);
    tracecapture::StartCapture();
    EXPECT_FALSE(curve.Compile());
    XTRACE::SetSink(nullptr);
    EXPECT_TRUE(tracecapture::Traced("GRPANIMATIONCURVE::Compile"));
    ASSERT_TRUE(curve.Update(T / 2));
    EXPECT_FLOAT_EQ(0.0f, curve.GetValue());
  }
  {
    // Fewer values than times: only the keys that have both take part.
    GRPANIMATIONCURVE curve;
    AddKey(curve, 0, 0.0);
    AddKey(curve, T, 10.0);
    curve.GetKeyTimes().Add(2 * T);
    AddAttribute(curve, GRPANIMATIONCURVE_LINEAR, 0, 0, 0, 0, 3);
    tracecapture::StartCapture();
    EXPECT_FALSE(curve.Compile());
    XTRACE::SetSink(nullptr);
    EXPECT_TRUE(tracecapture::Traced("GRPANIMATIONCURVE::Compile"));
    ASSERT_TRUE(curve.Update(3 * T / 2));
    // The third time has no value, so the key at T is the last usable one and its 10 holds from
    // there on.
    ASSERT_TRUE(curve.Update(3 * T));
    EXPECT_FLOAT_EQ(10.0f, curve.GetValue());
  }
  {
    // Reference counts for more keys than there are flags: the later keys take the last flags.
    GRPANIMATIONCURVE curve;
    AddKey(curve, 0, 0.0);
    AddKey(curve, T, 10.0);
    AddKey(curve, 2 * T, 0.0);
    curve.GetKeyAttrFlags().Add(GRPANIMATIONCURVE_LINEAR);
    curve.GetKeyAttrRefCount().Add(1);
    // The counts claim 1 + 5 = 6 keys where three exist. Keys two and three reuse the only flags
    // entry, so 10 to 0 runs linearly and gives 5 halfway.
    curve.GetKeyAttrRefCount().Add(5);
    ASSERT_TRUE(curve.Compile());
    ASSERT_TRUE(curve.Update(3 * T / 2));
    EXPECT_FLOAT_EQ(5.0f, curve.GetValue());
  }
}

TEST(GRPAnimationCurveTest, KeysAtTheEndsOfTheTickRange)
{
  GRPANIMATIONCURVE curve;
  // The keys lie 2^64 - 1 ticks apart, which overflows int64_t if the times are simply subtracted.
  // Tick 0 is the middle, hence 5.
  AddKey(curve, std::numeric_limits<int64_t>::min(), 0.0);
  AddKey(curve, std::numeric_limits<int64_t>::max(), 10.0);
  AddAttribute(curve, GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTAUTO, 0, 0, 0, 0, 2);
  EXPECT_TRUE(curve.Compile());
  ASSERT_TRUE(curve.Update(0));
  EXPECT_NEAR(5.0f, curve.GetValue(), 1e-3);
}

TEST(GRPAnimationCurveTest, CompilingAgainStartsOver)
{
  GRPANIMATIONCURVE curve;
  FillReferenceCurve(curve);
  ASSERT_TRUE(curve.Compile());
  ASSERT_TRUE(curve.Compile());
  EXPECT_EQ(3, curve.GetBezierCount());
  EXPECT_EQ(5u, curve.GetSegmentInterpolations().GetSize());
  // A quarter into the weighted segment, the second of the three Beziers: entries left over from
  // the first Compile could shift which one is read.
  ASSERT_TRUE(curve.Update(referenceSamples[24].ticks));
  EXPECT_NEAR(referenceSamples[24].value, curve.GetValue(), 1e-4);
}
