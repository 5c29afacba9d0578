// Random integers: ranges, degenerate ranges and arguments outside what callers should pass.
#include "XRand.h"
#include "TraceCapture.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <set>
#include <string>

namespace
{
using tracecapture::Traced;

// Each test draws from a generator that belongs to the factory, so it is handed back through
// DeleteRand and not deleted directly.
class XRandTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Capture starts before the generator exists, so whatever its creation traces is captured too.
    tracecapture::StartCapture();
    rand = factory.CreateRand();
  }
  void TearDown() override
  {
    EXPECT_TRUE(factory.DeleteRand(rand));
    // The sink is cleared after the deletion, so the capture still covers DeleteRand and does not
    // carry on past the test.
    XTRACE::SetSink(nullptr);
  }

  XLINUXFACTORY factory;
  XRAND* rand = nullptr;
};

constexpr int DRAWS = 20000;
} // namespace

TEST_F(XRandTest, ResultsStayInTheirRangesAndCoverThem)
{
  ASSERT_NE(rand, nullptr);
  EXPECT_TRUE(rand->Ini());

  // The bounds are checked on each draw; the sets keep distinct values only, so their sizes show
  // whether a range is covered, ends included.
  std::set<int32_t> exclusive, inclusive, between;
  for (int draw = 0; draw < DRAWS; draw++)
  {
    int32_t value = rand->MaxExclusive(6);
    EXPECT_TRUE(value >= 0 && value <= 5) << value;
    exclusive.insert(value);

    value = rand->Max(6);
    EXPECT_TRUE(value >= 0 && value <= 6) << value;
    inclusive.insert(value);

    value = rand->Between(-3, 3);
    EXPECT_TRUE(value >= -3 && value <= 3) << value;
    between.insert(value);
  }
  // With 20,000 draws, missing one of seven values has a chance below 10^-1000.
  EXPECT_FALSE(Traced("XRAND")) << "ranges within the rules trace nothing";
  EXPECT_EQ(exclusive.size(), 6u);
  EXPECT_EQ(inclusive.size(), 7u);
  EXPECT_EQ(between.size(), 7u);
}

TEST_F(XRandTest, SingleValueRangesGiveThatValue)
{
  for (int draw = 0; draw < 100; draw++)
  {
    EXPECT_EQ(rand->Between(5, 5), 5);
    EXPECT_EQ(rand->Between(INT_MIN, INT_MIN), INT_MIN);
    EXPECT_EQ(rand->Max(0), 0);
    EXPECT_EQ(rand->MaxExclusive(1), 0);
  }
}

TEST_F(XRandTest, RangesAtTheLimitsOfThirtyTwoBits)
{
  for (int draw = 0; draw < 1000; draw++)
  {
    EXPECT_GE(rand->Max(INT_MAX), 0);
    EXPECT_GE(rand->MaxExclusive(INT_MAX), 0);
    EXPECT_GE(rand->Between(INT_MAX - 1, INT_MAX), INT_MAX - 1);
    EXPECT_LE(rand->Between(INT_MIN, INT_MIN + 1), INT_MIN + 1);
    // The result goes unchecked because any int32_t lies in this range; its width is 2^32 =
    // 4294967296.
    rand->Between(INT_MIN, INT_MAX); // the width of this range does not fit 32 bits
  }
}

TEST_F(XRandTest, EmptyRangesGiveTheirLowEndInsteadOfDividingByZero)
{
  EXPECT_EQ(rand->MaxExclusive(0), 0);
  EXPECT_EQ(rand->MaxExclusive(-5), 0);
  EXPECT_EQ(rand->Max(-1), 0);
  // With the bounds swapped the first argument counts as the low end, so 3 comes back and not 2.
  EXPECT_EQ(rand->Between(3, 2), 3);
  EXPECT_EQ(rand->Between(INT_MAX, INT_MIN), INT_MAX);
  EXPECT_TRUE(Traced("XRAND::MaxExclusive"));
  // The colon keeps this from being met by the name MaxExclusive, which begins with the same
  // letters.
  EXPECT_TRUE(Traced("XRAND::Max:"));
  EXPECT_TRUE(Traced("XRAND::Between"));
}
