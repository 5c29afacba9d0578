// The engine's mutex beside a plain recursive pthread mutex, in the same run: taken and released by one
// thread (once, and twice over, as a holder that takes it again), and by 2, 4 and 8 threads at once, with
// nothing held or about 200 ns of work done while held (WorkAlone times that work by itself). Times are
// per lock and unlock of the whole process: the wall time over every thread's locks together.
#include "XLinuxMutex.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <pthread.h> // Required for: pthread_mutex_*(), pthread_mutexattr_*()

namespace
{
// A plain recursive pthread mutex, called as directly as it can be.
class PTHREADMUTEX
{
public:
  PTHREADMUTEX()
  {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~PTHREADMUTEX() { pthread_mutex_destroy(&mutex); }
  PTHREADMUTEX(const PTHREADMUTEX&) = delete;
  PTHREADMUTEX& operator=(const PTHREADMUTEX&) = delete;

  bool Lock() { return pthread_mutex_lock(&mutex) == 0; }
  bool UnLock() { return pthread_mutex_unlock(&mutex) == 0; }

private:
  pthread_mutex_t mutex;
};

// The engine's mutex through its base class, as the engine calls it.
class ENGINEMUTEX
{
public:
  ENGINEMUTEX() : mutex(new XLINUXMUTEX) {}
  ~ENGINEMUTEX() { delete mutex; }
  ENGINEMUTEX(const ENGINEMUTEX&) = delete;
  ENGINEMUTEX& operator=(const ENGINEMUTEX&) = delete;

  bool Lock() { return mutex->Lock(); }
  bool UnLock() { return mutex->UnLock(); }

private:
  XMUTEX* mutex;
};

// About 200 ns of arithmetic that each step needs the last one for, on the value the mutex guards.
constexpr int WORKSTEPS = 90;

uint64_t Work(uint64_t value)
{
  for (int step = 0; step < WORKSTEPS; step++)
  {
    value ^= value << 13;
    value ^= value >> 7;
    value ^= value << 17;
  }
  return value;
}

void WorkAlone(benchmark::State& state)
{
  uint64_t value = 1;
  for (auto _ : state)
  {
    value = Work(value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(WorkAlone);

template <class MUTEX> void Uncontended(benchmark::State& state)
{
  MUTEX mutex;
  for (auto _ : state)
  {
    mutex.Lock();
    mutex.UnLock();
  }
}
BENCHMARK_TEMPLATE(Uncontended, ENGINEMUTEX);
BENCHMARK_TEMPLATE(Uncontended, PTHREADMUTEX);

template <class MUTEX> void Recursive(benchmark::State& state)
{
  MUTEX mutex;
  for (auto _ : state)
  {
    mutex.Lock();
    mutex.Lock();
    mutex.UnLock();
    mutex.UnLock();
  }
}
BENCHMARK_TEMPLATE(Recursive, ENGINEMUTEX);
BENCHMARK_TEMPLATE(Recursive, PTHREADMUTEX);

// One mutex and the value it guards for all the threads of a case; each case has its own.
template <class MUTEX, bool WORK> struct SHARED
{
  static MUTEX mutex;
  static uint64_t value;
};
template <class MUTEX, bool WORK> MUTEX SHARED<MUTEX, WORK>::mutex;
template <class MUTEX, bool WORK> uint64_t SHARED<MUTEX, WORK>::value = 1;

template <class MUTEX, bool WORK> void Contended(benchmark::State& state)
{
  using SHARE = SHARED<MUTEX, WORK>;
  for (auto _ : state)
  {
    SHARE::mutex.Lock();
    if (WORK)
      SHARE::value = Work(SHARE::value);
    else
      SHARE::value++;
    SHARE::mutex.UnLock();
  }
  benchmark::DoNotOptimize(SHARE::value);
}
BENCHMARK_TEMPLATE(Contended, ENGINEMUTEX, false)->ThreadRange(2, 8)->UseRealTime();
BENCHMARK_TEMPLATE(Contended, PTHREADMUTEX, false)->ThreadRange(2, 8)->UseRealTime();
BENCHMARK_TEMPLATE(Contended, ENGINEMUTEX, true)->ThreadRange(2, 8)->UseRealTime();
BENCHMARK_TEMPLATE(Contended, PTHREADMUTEX, true)->ThreadRange(2, 8)->UseRealTime();
} // namespace
