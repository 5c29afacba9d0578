// Timers (measures, offsets, truncation, text forms) and the sleep service.
#include "XTimer.h"
#include "XLinuxFactory.h"
#include "XLinuxSleep.h"
#include "XString.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// A timer whose tick the test sets.
class TESTTIMER : public XTIMER
{
public:
  // The measures read their clock through this virtual method, so time in a TESTTIMER moves only
  // when the test writes to tick.
  uint64_t GetMicroSecondsTickCounter() const override { return tick; }
  uint64_t tick = 0;
};

struct MEASURECASE
{
  uint64_t microseconds;
  uint64_t milliseconds;
  uint32_t seconds;
  uint32_t minutes;
  uint32_t hours;
};

// Expected values computed with Python: ms = us // 1000, then ms // 1000, // 60, // 3600.
const MEASURECASE measureCases[] = {
    {999u, 0u, 0u, 0u, 0u},
    {3725999999u, 3725999u, 3725u, 62u, 1u},
    {90061000000u, 90061000u, 90061u, 1501u, 25u},
    {4294968796000u, 4294968796u, 4294968u, 71582u, 1193u}, // past 2^32 ms, about 49.7 days
    {31556926999999u, 31556926999u, 31556926u, 525948u, 8765u},
};

struct TEXTCASE
{
  uint32_t seconds;
  const XCHAR* words;
  // What GetMeasureToString returns for the form in words: false for a measure of zero, although
  // the text is still written.
  bool result;
  // The form without words spells out just the days, months and years that are not zero; hours,
  // minutes and seconds are there even when all are zero, as in "un mes, 00:00:00".
  const XCHAR* clock;
};

// Expected texts computed with Python from the fixed part lengths (year 31,556,926 s, month 2,629,743 s).
const TEXTCASE textCases[] = {
    {0u, XT("0 segundos"), false, XT("00:00:00")},
    {1u, XT("un segundo"), true, XT("00:00:01")},
    {60u, XT("un minuto"), true, XT("00:01:00")},
    {3725u, XT("una hora, 2 minutos, 5 segundos"), true, XT("01:02:05")},
    {86399u, XT("23 horas, 59 minutos, 59 segundos"), true, XT("23:59:59")},
    {90061u, XT("un dia, una hora, un minuto, un segundo"), true, XT("un dia, 01:01:01")},
    {2629743u, XT("un mes"), true, XT("un mes, 00:00:00")},
    {31556926u, XT("un año"), true, XT("un año, 00:00:00")},
    {68553460u, XT("2 años, 2 meses, 2 dias, 2 horas, 2 minutos, 2 segundos"), true,
     XT("2 años, 2 meses, 2 dias, 02:02:02")},
    {4291741936u, XT("136 años"), true, XT("136 años, 00:00:00")},
};

std::chrono::steady_clock::duration Elapsed(std::chrono::steady_clock::time_point start)
{
  return std::chrono::steady_clock::now() - start;
}
} // namespace

TEST(XTimerTest, MeasuresTruncateAndDoNotWrap)
{
  for (const MEASURECASE& test : measureCases)
  {
    TESTTIMER timer;
    // The start is not zero, so a measure that ignored Reset would show: 999 microseconds would
    // become 1999 and give 1 millisecond instead of 0.
    timer.tick = 1000;
    timer.Reset();
    timer.tick = 1000 + test.microseconds;
    EXPECT_EQ(timer.GetMeasureMicroSeconds(), test.microseconds);
    EXPECT_EQ(timer.GetMeasureMilliSeconds(), test.milliseconds) << test.microseconds;
    EXPECT_EQ(timer.GetMeasureSeconds(), test.seconds) << test.microseconds;
    EXPECT_EQ(timer.GetMeasureMinutes(), test.minutes) << test.microseconds;
    EXPECT_EQ(timer.GetMeasureHours(), test.hours) << test.microseconds;
  }
}

TEST(XTimerTest, OffsetsAddToTheMeasureAndResetClearsThem)
{
  TESTTIMER timer;
  timer.tick = 5000;
  timer.Reset();
  timer.AddSeconds(2);
  timer.AddMilliSeconds(250);
  timer.tick = 8000;
  // 3000 microseconds have passed since the reset at 5000, and the offsets add 2,000,000 and
  // 250,000.
  EXPECT_EQ(timer.GetMeasureMicroSeconds(), 2253000u);

  // Setting replaces the whole measure: the offsets and the 3000 microseconds already passed are
  // dropped, and time counts on from tick 8000. At tick 9000 the measure is therefore 1,500,000 +
  // 1000.
  timer.SetMilliSeconds(1500);
  EXPECT_EQ(timer.GetMeasureMicroSeconds(), 1500000u);
  timer.tick = 9000;
  EXPECT_EQ(timer.GetMeasureMicroSeconds(), 1501000u);

  timer.Reset();
  EXPECT_EQ(timer.GetMeasureMicroSeconds(), 0u);
}

TEST(XTimerTest, BareTimerMeasuresItsOffsetOnly)
{
  XTIMER timer;
  EXPECT_EQ(timer.GetMicroSecondsTickCounter(), 0u);
  EXPECT_EQ(timer.GetMeasureMicroSeconds(), 0u);
  timer.AddMilliSeconds(42);
  EXPECT_EQ(timer.GetMeasureMicroSeconds(), 42000u);
  timer.SetMilliSeconds(7);
  EXPECT_EQ(timer.GetMeasureMilliSeconds(), 7u);
}

TEST(XTimerTest, MeasureAsTextWithAndWithoutWords)
{
  for (const TEXTCASE& test : textCases)
  {
    // The tick of a bare timer stays at zero, so the measure is exactly the offset and cannot move
    // between the two calls.
    XTIMER timer;
    timer.AddSeconds(test.seconds);
    // Both forms must replace what the string held; text left over from before would break the
    // comparison.
    XSTRING out(XT("previous text"));
    EXPECT_EQ(timer.GetMeasureToString(out, true), test.result) << test.seconds;
    EXPECT_EQ(std::u16string(out.Get()), std::u16string(test.words)) << test.seconds;
    EXPECT_TRUE(timer.GetMeasureToString(out, false)) << test.seconds;
    EXPECT_EQ(std::u16string(out.Get()), std::u16string(test.clock)) << test.seconds;
  }
}

TEST(XLinuxTimerTest, MeasuresFromItsCreationOnTheMonotonicClock)
{
  XLINUXFACTORY factory;
  XTIMER* timer = factory.CreateTimer();
  ASSERT_NE(timer, nullptr);
  std::this_thread::sleep_for(20ms);
  // Only a lower bound can be tested, since a sleep may last longer than asked. No Reset is called
  // first: the timer already counts from its creation.
  EXPECT_GE(timer->GetMeasureMicroSeconds(), 20000u);

  timer->SetMilliSeconds(1500);
  EXPECT_GE(timer->GetMeasureSeconds(), 1u);
  EXPECT_GE(timer->GetMeasureMilliSeconds(), 1500u);
  EXPECT_TRUE(factory.DeleteTimer(timer));
}

TEST(XSleepTest, GlobalInstance)
{
  // The instance is shared by the whole process. It is put back before the local object goes out
  // of scope, or later callers would hold a pointer to a destroyed object.
  XSLEEP* before = XSLEEP::GetInstance();
  XLINUXSLEEP sleep;
  XSLEEP::SetInstance(&sleep);
  EXPECT_EQ(XSLEEP::GetInstance(), &sleep);
  XSLEEP::SetInstance(before);
}

TEST(XSleepTest, LinuxSleepsAtLeastTheTimeAsked)
{
  XLINUXSLEEP sleep;

  auto start = std::chrono::steady_clock::now();
  sleep.MilliSeconds(15);
  EXPECT_GE(Elapsed(start), 15ms);

  start = std::chrono::steady_clock::now();
  sleep.MicroSeconds(500);
  EXPECT_GE(Elapsed(start), 500us);

  start = std::chrono::steady_clock::now();
  sleep.Seconds(1);
  EXPECT_GE(Elapsed(start), 1s);
}

TEST(XSleepTest, CountsBelowOneSleepNotAtAll)
{
  // A negative count must not turn into an endless sleep; returning at all is the check.
  XLINUXSLEEP sleep;
  sleep.Seconds(0);
  sleep.Seconds(-1);
  sleep.MilliSeconds(0);
  sleep.MilliSeconds(-1);
  sleep.MicroSeconds(0);

  // The base class does not sleep. Each of these three calls asks for 1000 seconds, so a base that
  // did would hold the test for most of an hour.
  XSLEEP base;
  base.Seconds(1000);
  base.MilliSeconds(1000000);
  base.MicroSeconds(1000000000u);
}
