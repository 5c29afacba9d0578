/*
 * Keeps one set of frame counters for the whole program and turns it into a periodic trace line.
 * StartFrame opens each frame by clearing the per-frame counts, drawing code then adds through
 * GetCounters and AddNodes, and Write reports once enough seconds have passed on its timer. The
 * per-frame numbers in the line therefore describe only the current frame, while frame time and
 * rates cover the whole interval.
 */
#include "GRPFrameStatistics.h"

#include "XFactory.h"
#include "XTimer.h"
#include "XTrace.h"

#include <atomic>

namespace
{
struct STATISTICS
{
  GRPFRAMECOUNTERS counters = {};
  // Atomic because AddNodes may run on loader threads; the other fields have no such protection.
  std::atomic<int32_t> nodes{0};
  XTIMER* timer = nullptr;
  int32_t interval = 60;
  bool output = true;
  double frametime = 0.0;
  uint32_t rate = 0;
  uint32_t rates[GRPFRAMESTATISTICS_RATEWINDOW] = {};
  int ratecount = 0;
  double averagerate = 0.0;
};

STATISTICS statistics;
} // namespace

void GRPFRAMESTATISTICS::StartFrame()
{
  GRPFRAMECOUNTERS& c = statistics.counters;
  const uint32_t total = c.totalframes;
  const uint32_t interval = c.intervalframes;
  // Assigning a fresh value zeroes every field, including any added later, so the two running
  // counts are saved first and put back one higher.
  c = GRPFRAMECOUNTERS();
  c.totalframes = total + 1;
  c.intervalframes = interval + 1;
  statistics.nodes.store(0);
}

void GRPFRAMESTATISTICS::AddNodes(int32_t count)
{
  statistics.nodes.fetch_add(count);
}

int32_t GRPFRAMESTATISTICS::GetNodes()
{
  return statistics.nodes.load();
}

GRPFRAMECOUNTERS& GRPFRAMESTATISTICS::GetCounters()
{
  return statistics.counters;
}

void GRPFRAMESTATISTICS::Write()
{
  // The timer is made on the first call that finds a factory; until then Write does nothing and
  // tries again next time.
  if (!statistics.timer)
  {
    XFACTORY* factory = XFACTORY::GetInstance();
    if (!factory)
      return;
    statistics.timer = factory->CreateTimer();
    if (!statistics.timer)
      return;
  }

  const uint32_t seconds = statistics.timer->GetMeasureSeconds();
  // A negative interval turns the report off, and intervalframes then keeps growing.
  if (statistics.interval < 0 || seconds < static_cast<uint32_t>(statistics.interval))
    return;
  // An interval of 0 seconds would divide by zero below: the line waits for a whole second.
  if (!seconds)
    return;

  GRPFRAMECOUNTERS& c = statistics.counters;
  const uint64_t milliseconds = statistics.timer->GetMeasureMilliSeconds();
  // For 3600 frames in 60000 ms the frame time is 16.67 ms and the rate 60. The rate is an integer
  // division, so 3599 frames in 60 seconds give 59.
  statistics.frametime = c.intervalframes ? static_cast<double>(milliseconds) / c.intervalframes : 0.0;
  statistics.rate = c.intervalframes / seconds;

  if (statistics.ratecount < GRPFRAMESTATISTICS_RATEWINDOW)
  {
    statistics.rates[statistics.ratecount++] = statistics.rate;
  }
  else
  {
    // With the window full, the oldest rate at index 0 drops out and the newest goes last.
    for (int i = 1; i < GRPFRAMESTATISTICS_RATEWINDOW; i++)
      statistics.rates[i - 1] = statistics.rates[i];
    statistics.rates[GRPFRAMESTATISTICS_RATEWINDOW - 1] = statistics.rate;
  }
  double sum = 0.0;
  for (int i = 0; i < statistics.ratecount; i++)
    sum += statistics.rates[i];
  // ratecount is at least 1 here, since a rate was stored just above.
  statistics.averagerate = sum / statistics.ratecount;

  if (statistics.output)
  {
    XTRACE::PrintLevel(XTRACELEVEL_INFO,
                       XT("F(t) [ %f / %d ], F(r) [ %d ], F(a) [ %2.2f ] E: %04d/%04d N: %04d F: %05d S:%02d "
                          "B:%02d T:%02d R:%02d M:%02d Dc:%03d P:%d"),
                       statistics.frametime, c.intervalframes, statistics.rate, statistics.averagerate,
                       c.elementslisted - c.elementsskipped, c.elementslisted, statistics.nodes.load(),
                       c.faces, c.programs, c.bufferbinds, c.texturebinds, c.statechanges, c.m, c.drawcalls,
                       c.passes);
  }

  // Frames and timer restart together, so the next interval divides frames and time counted from
  // the same moment.
  c.intervalframes = 0;
  statistics.timer->Reset();
}

void GRPFRAMESTATISTICS::SetInterval(int32_t seconds)
{
  statistics.interval = seconds;
}

void GRPFRAMESTATISTICS::SetOutput(bool on)
{
  statistics.output = on;
}

void GRPFRAMESTATISTICS::DeleteTimer()
{
  if (!statistics.timer)
    return;
  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
    factory->DeleteTimer(statistics.timer);
  // Clearing the pointer lets a later Write create a new timer.
  statistics.timer = nullptr;
}

double GRPFRAMESTATISTICS::GetFrameTime()
{
  return statistics.frametime;
}

uint32_t GRPFRAMESTATISTICS::GetFrameRate()
{
  return statistics.rate;
}

double GRPFRAMESTATISTICS::GetAverageFrameRate()
{
  return statistics.averagerate;
}
