// One publication to 1, 10, 100 and 1,000 observers of one event type of one subject, each of whose
// handlers counts the call: through the publisher (PublishEvent) and through the subject, as the engine
// posts (PostEvent). Other pairs are registered and subscribed beside it (as many subscriptions again,
// on other subjects), which a publication must not walk. Times are per publication; "subscriber" is
// the time per observer called.
#include "XEvent.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XObserver.h"
#include "XPublisher.h"
#include "XSubject.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t TYPE = 0x2004;

// The platform factory for the whole run: the publisher makes its lock through it.
struct PLATFORM
{
  PLATFORM() { XFACTORY::SetInstance(&factory); }
  ~PLATFORM() { XFACTORY::SetInstance(nullptr); }
  XLINUXFACTORY factory;
};
const PLATFORM platform;

class COUNTER : public XOBSERVER
{
public:
  void HandleEvent(XEVENT*) override { calls++; }
  uint64_t calls = 0;
};

// The subject with its observers, and as many more subscriptions to other subjects.
class WORLD
{
public:
  explicit WORLD(int64_t count) : observers(static_cast<size_t>(count)), others(static_cast<size_t>(count))
  {
    subject.RegisterEvent(TYPE);
    for (COUNTER& observer : observers)
      observer.SubscribeEvent(TYPE, &subject);
    for (size_t index = 0; index < others.size(); index++)
    {
      others[index].RegisterEvent(TYPE);
      observers[index].SubscribeEvent(TYPE, &others[index]);
    }
  }
  ~WORLD()
  {
    for (size_t index = 0; index < others.size(); index++)
    {
      observers[index].UnSubscribeEvent(TYPE, &others[index]);
      others[index].DeRegisterEvent(TYPE);
    }
    for (COUNTER& observer : observers)
      observer.UnSubscribeEvent(TYPE, &subject);
    subject.DeRegisterEvent(TYPE);
    XPUBLISHER::DelInstance();
  }

  XSUBJECT subject;
  std::vector<COUNTER> observers;
  std::vector<XSUBJECT> others;
};

void Report(benchmark::State& state)
{
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["subscriber"] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PublishEvent(benchmark::State& state)
{
  WORLD world(state.range(0));
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  XEVENT event(&world.subject, TYPE);
  for (auto _ : state)
    benchmark::DoNotOptimize(publisher->PublishEvent(&event, &world.subject));
  Report(state);
}
BENCHMARK(PublishEvent)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

void PostEvent(benchmark::State& state)
{
  WORLD world(state.range(0));
  XEVENT event(&world.subject, TYPE);
  for (auto _ : state)
    benchmark::DoNotOptimize(world.subject.PostEvent(&event));
  Report(state);
}
BENCHMARK(PostEvent)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
} // namespace
