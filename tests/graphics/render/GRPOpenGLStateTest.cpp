// The frame statistics, driven by a timer whose clock the test sets.
#include "GRPFrameStatistics.h"

#include "XFactory.h"
#include "XTimer.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
uint64_t now = 0;

class CLOCKTIMER : public XTIMER
{
public:
  uint64_t GetMicroSecondsTickCounter() const override { return now; }
};

class CLOCKFACTORY : public XFACTORY
{
public:
  XTIMER* CreateTimer() override
  {
    XTIMER* timer = new CLOCKTIMER();
    timer->Reset();
    return timer;
  }
  bool DeleteTimer(XTIMER* timer) override
  {
    delete timer;
    return true;
  }
};

std::vector<std::string> lines;
std::string pending;

void Receive(const char* text, size_t size)
{
  if (size == 1 && text[0] == '\n')
  {
    lines.push_back(pending);
    pending.clear();
    return;
  }
  pending.append(text, size);
}

class GRPOpenGLStateTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    XTRACE::SetSink(Receive);
    lines.clear();
    now = 1000000;
    GRPFRAMESTATISTICS::SetOutput(true);
  }
  void TearDown() override
  {
    GRPFRAMESTATISTICS::DeleteTimer();
    XTRACE::SetSink(nullptr);
    XFACTORY::SetInstance(nullptr);
  }

  // Runs frames, each taking the given microseconds, writing the statistics after each.
  void RunFrames(int count, uint64_t microseconds)
  {
    for (int i = 0; i < count; i++)
    {
      GRPFRAMESTATISTICS::StartFrame();
      now += microseconds;
      GRPFRAMESTATISTICS::Write();
    }
  }

  // Starts the timer with an empty interval.
  void StartInterval()
  {
    GRPFRAMESTATISTICS::Write();
    // Any frames counted by earlier tests end with a line of their own.
    now += 3600000000ull;
    GRPFRAMESTATISTICS::Write();
    lines.clear();
  }

  CLOCKFACTORY factory;
};
} // namespace

TEST_F(GRPOpenGLStateTest, StartFrameZeroesCountersAndCountsFrames)
{
  GRPFRAMECOUNTERS& s = GRPFRAMESTATISTICS::GetCounters();
  GRPFRAMESTATISTICS::StartFrame();
  const uint32_t total = s.totalframes;
  s.drawcalls = 5;
  s.texturebinds = 3;
  GRPFRAMESTATISTICS::AddNodes(7);
  GRPFRAMESTATISTICS::StartFrame();
  EXPECT_EQ(s.totalframes, total + 1);
  EXPECT_EQ(s.drawcalls, 0);
  EXPECT_EQ(s.texturebinds, 0);
  EXPECT_EQ(GRPFRAMESTATISTICS::GetNodes(), 0);
}

TEST_F(GRPOpenGLStateTest, SixtyFramesInOneSecond)
{
  GRPFRAMESTATISTICS::SetInterval(1);
  StartInterval();

  // 59 frames end before the second is full: no line yet.
  RunFrames(59, 16666);
  EXPECT_TRUE(lines.empty());
  GRPFRAMESTATISTICS::StartFrame();
  GRPFRAMECOUNTERS& s = GRPFRAMESTATISTICS::GetCounters();
  s.elementslisted = 12;
  GRPFRAMESTATISTICS::AddNodes(3);
  s.faces = 250;
  s.programs = 2;
  s.bufferbinds = 4;
  s.texturebinds = 5;
  s.statechanges = 6;
  s.drawcalls = 12;
  s.passes = 1;
  now += 1000000 - 59 * 16666;
  GRPFRAMESTATISTICS::Write();

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(GRPFRAMESTATISTICS::GetFrameTime(), 16.67, 0.01);
  EXPECT_EQ(GRPFRAMESTATISTICS::GetFrameRate(), 60u);
  // The trace formatter prints %f at single precision.
  char expected[256];
  snprintf(expected, sizeof(expected),
           "F(t) [ %f / %d ], F(r) [ %d ], F(a) [ %2.2f ] E: %04d/%04d N: %04d F: %05d S:%02d B:%02d T:%02d "
           "R:%02d M:%02d Dc:%03d P:%d",
           static_cast<double>(static_cast<float>(1000.0 / 60)), 60, 60,
           GRPFRAMESTATISTICS::GetAverageFrameRate(), 12, 12, 3, 250, 2, 4, 5, 6, 0, 12, 1);
  EXPECT_EQ(lines[0], expected);

  // The interval starts again: the next frame alone does not write.
  RunFrames(1, 16666);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(GRPOpenGLStateTest, RateWindowKeepsTheLastNine)
{
  GRPFRAMESTATISTICS::SetInterval(1);
  StartInterval();
  GRPFRAMESTATISTICS::SetOutput(false);

  // Rates 10, 20, ..., 120: the average is taken over the last nine only, once the window is full.
  std::vector<uint32_t> rates;
  for (uint32_t rate = 10; rate <= 120; rate += 10)
  {
    RunFrames(static_cast<int>(rate), 1000000 / rate + 1);
    rates.push_back(GRPFRAMESTATISTICS::GetFrameRate());
  }
  for (size_t i = 0; i < rates.size(); i++)
    EXPECT_EQ(rates[i], (i + 1) * 10);
  // 40 + 50 + ... + 120 over 9.
  EXPECT_DOUBLE_EQ(GRPFRAMESTATISTICS::GetAverageFrameRate(), 720.0 / 9);
  EXPECT_TRUE(lines.empty());
}

TEST_F(GRPOpenGLStateTest, IntervalOfZeroSecondsWaitsForAWholeSecond)
{
  GRPFRAMESTATISTICS::SetInterval(0);
  StartInterval();
  RunFrames(3, 1000);
  EXPECT_TRUE(lines.empty());
  RunFrames(1, 1000000);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(GRPFRAMESTATISTICS::GetFrameRate(), 4u);
}

TEST_F(GRPOpenGLStateTest, NoFactoryNoStatistics)
{
  GRPFRAMESTATISTICS::DeleteTimer();
  XFACTORY::SetInstance(nullptr);
  GRPFRAMESTATISTICS::SetInterval(0);
  RunFrames(2, 2000000);
  EXPECT_TRUE(lines.empty());
}
