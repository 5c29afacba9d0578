// Shared fixture of the input tests: a platform factory whose timers run on a clock the test sets, so
// press and drag times are exact, and captured trace lines.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XTimer.h"
#include "XTrace.h"

namespace inptest
{
// Microseconds of the test clock every TESTTIMER reads.
inline uint64_t& Clock()
{
  static uint64_t tick = 0;
  return tick;
}

inline void AdvanceMilliSeconds(uint64_t milliseconds)
{
  Clock() += milliseconds * 1000;
}

class TESTTIMER : public XTIMER
{
public:
  TESTTIMER() { Reset(); }
  uint64_t GetMicroSecondsTickCounter() const override { return Clock(); }
};

// The Linux factory, but with test timers, counting what is still alive so a test sees every timer
// handed back.
class TESTFACTORY : public XLINUXFACTORY
{
public:
  XTIMER* CreateTimer() override
  {
    alive++;
    return new TESTTIMER;
  }
  bool DeleteTimer(XTIMER* timer) override
  {
    if (!timer)
    {
      return false;
    }
    alive--;
    delete timer;
    return true;
  }
  int alive = 0;
};

inline std::string& TraceLines()
{
  static std::string lines;
  return lines;
}

inline void CaptureTrace(const char* text, size_t size)
{
  TraceLines().append(text, size);
}

// Installs the test factory and the trace capture for one test, and checks every timer came back.
class INPTEST : public ::testing::Test
{
protected:
  void SetUp() override
  {
    previous = XFACTORY::GetInstance();
    XFACTORY::SetInstance(&factory);
    Clock() = 1000000;
    TraceLines().clear();
    XTRACE::SetSink(CaptureTrace);
  }

  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    XFACTORY::SetInstance(previous);
    EXPECT_EQ(factory.alive, 0) << "timers not handed back to the factory";
  }

  TESTFACTORY factory;
  XFACTORY* previous = nullptr;
};
} // namespace inptest
