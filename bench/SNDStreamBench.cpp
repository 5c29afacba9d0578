// A stream of 41 s (the game's fight music) played while another thread holds the sound mutex back to
// back, 5, 20 or 50 ms at a time with no gap, for 12 s, as the game's load thread may (0: it only looks
// now and then): how often the stream thread pumps, the longest stretch without a pump, how often the
// stream ran dry and for how long in all, the CPU the whole process used meanwhile and what of it the
// holder did not use (the stream thread's and the mixer's). On openal-soft's null output unless the
// environment names another.
#include "SNDInstance.h"
#include "SNDLinuxFactory.h"
#include "SNDOpenAL.h"
#include "SNDOpenALSource.h"
#include "SNDOpenALStreamElement.h"
#include "SNDStreamInstance.h"
#include "XLinuxFactory.h"
#include "XLinuxMutex.h"
#include "XMutexLock.h"
#include "XPath.h"
#include "XPublisher.h"

#include <benchmark/benchmark.h>

#include <algorithm> // Required for: std::max()
#include <atomic>
#include <chrono>
#include <cstdlib>        // Required for: setenv()
#include <ctime>          // Required for: clock_gettime()
#include <new>            // Required for: std::nothrow
#include <sys/resource.h> // Required for: getrusage()
#include <thread>
#include <vector>

namespace
{
using CLOCK = std::chrono::steady_clock;

constexpr auto MEASURED = std::chrono::seconds(12);
constexpr auto LOOKEVERY = std::chrono::milliseconds(10);

// Notes when the stream thread ends a pass of its pumps. The stream thread takes the mutex by its own
// wait, every other thread here by Lock: a release with no Lock of the releasing thread's own
// outstanding is the end of a pass. Noted under the mutex, so read under it too.
class PUMPWATCH : public XLINUXMUTEX
{
public:
  bool Lock() override
  {
    const bool locked = XLINUXMUTEX::Lock();
    if (locked)
      locks++;
    return locked;
  }

  bool UnLock() override
  {
    if (locks > 0)
      locks--;
    else
      passes.push_back(CLOCK::now());
    return XLINUXMUTEX::UnLock();
  }

  std::vector<CLOCK::time_point> passes;

private:
  static thread_local int locks;
};

thread_local int PUMPWATCH::locks = 0;

class WATCHINGFACTORY : public XLINUXFACTORY
{
public:
  XMUTEX* CreateMutex() override { return new (std::nothrow) PUMPWATCH; }
};

double Seconds(CLOCK::duration duration)
{
  return std::chrono::duration<double>(duration).count();
}

// User and system time of every thread of the process so far.
double ProcessSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of the calling thread so far.
double ThreadSeconds()
{
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

struct HOLDING
{
  int dry = 0;
  double silence = 0.0;
  double cpu = 0.0;
};

// Holds the mutex that long at a time, taking it again at once, until the measured time is over; looks
// at the source at the start of each hold: one that stopped by itself ran dry. With no time to hold it,
// it takes the mutex only to look, every LOOKEVERY.
HOLDING HoldBackToBack(XMUTEX* mutex, SNDOPENALSOURCE* source, CLOCK::time_point end,
                       std::chrono::milliseconds hold)
{
  HOLDING holding;
  const double cpustart = ThreadSeconds();
  bool wasdry = false;
  CLOCK::time_point since;
  mutex->Lock();
  for (CLOCK::time_point now = CLOCK::now(); now < end; now = CLOCK::now())
  {
    const bool isdry = source->IsStopped();
    if (isdry && !wasdry)
    {
      holding.dry++;
      since = now;
    }
    if (!isdry && wasdry)
      holding.silence += Seconds(now - since);
    wasdry = isdry;
    if (hold.count() > 0)
      std::this_thread::sleep_for(hold);
    mutex->UnLock();
    if (hold.count() == 0)
      std::this_thread::sleep_for(LOOKEVERY);
    mutex->Lock();
  }
  if (wasdry)
    holding.silence += Seconds(CLOCK::now() - since);
  mutex->UnLock();
  holding.cpu = ThreadSeconds() - cpustart;
  return holding;
}

struct MEASUREMENT
{
  double pumps = 0.0;
  double longest = 0.0;
  HOLDING holding;
  double cpu = 0.0;
};

// The stream plays while a thread holds the mutex as HoldBackToBack does.
MEASUREMENT Measure(PUMPWATCH* mutex, SNDOPENALSOURCE* source, std::chrono::milliseconds hold)
{
  MEASUREMENT measured;
  const double cpustart = ProcessSeconds();
  const CLOCK::time_point start = CLOCK::now();
  const CLOCK::time_point end = start + MEASURED;
  std::thread([&] { measured.holding = HoldBackToBack(mutex, source, end, hold); }).join();
  const CLOCK::time_point stop = CLOCK::now();
  measured.cpu = ProcessSeconds() - cpustart;

  XMUTEXLOCK lock(mutex);
  CLOCK::time_point last = start;
  for (CLOCK::time_point pass : mutex->passes)
  {
    if (pass < start || pass > stop)
      continue;
    measured.pumps++;
    measured.longest = std::max(measured.longest, Seconds(pass - last));
    last = pass;
  }
  measured.longest = std::max(measured.longest, Seconds(stop - last));
  return measured;
}

void StreamWhileHeld(benchmark::State& state)
{
  setenv("ALSOFT_DRIVERS", "null", 0);
  const std::chrono::milliseconds hold(state.range(0));
  MEASUREMENT measured;
  for (auto _ : state)
  {
    WATCHINGFACTORY factory;
    XFACTORY::SetInstance(&factory);
    SNDLINUXFACTORY* frontend = new SNDLINUXFACTORY();
    SNDFACTORY::SetInstance(frontend);
    frontend->Ini();
    SNDELEMENT* music = frontend->AddFile(XPATH(OSTREL_RESOURCES "/sounds"), XT("FightMusic.ogg"), true);
    SNDINSTANCE* instance = music ? frontend->PlaySound(music) : nullptr;
    const SNDSTREAMINSTANCE* pump = static_cast<SNDSTREAMINSTANCE*>(instance);
    const CLOCK::time_point started = CLOCK::now();
    while (pump && !pump->IsStarted() && CLOCK::now() - started < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (pump && pump->IsStarted())
      measured = Measure(static_cast<PUMPWATCH*>(frontend->GetOpenAL()->GetMutex()),
                         static_cast<SNDOPENALSTREAMELEMENT*>(music)->GetSource(), hold);
    else
      state.SkipWithError("the fight music did not start");

    delete instance;
    frontend->End();
    SNDFACTORY::DelInstance();
    XPUBLISHER::DelInstance();
    XFACTORY::SetInstance(nullptr);
  }
  state.counters["pumps"] = measured.pumps;
  state.counters["longest_s"] = measured.longest;
  state.counters["underruns"] = measured.holding.dry;
  state.counters["silence_s"] = measured.holding.silence;
  state.counters["cpu_s"] = measured.cpu;
  state.counters["sound_cpu_s"] = measured.cpu - measured.holding.cpu;
}
BENCHMARK(StreamWhileHeld)
    ->Arg(0)
    ->Arg(5)
    ->Arg(20)
    ->Arg(50)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
} // namespace
