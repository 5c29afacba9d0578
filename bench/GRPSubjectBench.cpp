// Subjects with many observers: one publication to all of them, the subject deleted (which tells each
// and unlinks it), a node deleted with many children hanging on it, and an object deleted whose root
// node holds many children. Each at 1,000, 10,000 and 50,000, so that the growth shows: the time per
// observer should stay flat.
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPObserver.h"
#include "GRPSubject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class PLAINSUBJECT : public GRPSUBJECT
{
public:
  int32_t GetSubjectType() override { return 99; }
};

class COUNTER : public GRPOBSERVER
{
public:
  // Counts every message whatever its number, so a check on the count holds only while nothing but
  // the expected messages is sent.
  bool Notify(int32_t, GRPSUBJECT*) override
  {
    calls++;
    return true;
  }
  int64_t calls = 0;
};

void Sizes(benchmark::internal::Benchmark* bench)
{
  bench->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
}

// The time per observer (or child), in seconds.
void PerObserver(benchmark::State& state)
{
  // Observers times iterations, divided by the measured time and then inverted: 1,000 observers
  // over 10 iterations in 0.02 s are 500,000 a second, shown as 2 microseconds each. Call it after
  // the timing loop, when the iteration count is complete.
  state.counters["per_observer"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Publish(benchmark::State& state)
{
  const auto count = static_cast<size_t>(state.range(0));
  PLAINSUBJECT subject;
  // Sized once and never grown, because the subject is given the addresses of the elements.
  // Declared after the subject, the observers are destroyed first, while it still exists.
  std::vector<COUNTER> observers(count);
  for (COUNTER& observer : observers)
    subject.AddObserver(&observer);
  for (auto _ : state)
    subject.Publish(GRPMSG_PROGRESS);
  // Only the last observer is looked at. Its count starts at 0 in every run, so it must equal the
  // iterations.
  if (observers.back().calls != static_cast<int64_t>(state.iterations()))
    state.SkipWithError("an observer was not told once per publication");
  PerObserver(state);
}
BENCHMARK(Publish)->Apply(Sizes);

void DeleteSubject(benchmark::State& state)
{
  const auto count = static_cast<size_t>(state.range(0));
  for (auto _ : state)
  {
    // The deletion uses the subject up, so each iteration builds a new one with the clock stopped;
    // only the reset is timed.
    state.PauseTiming();
    auto subject = std::make_unique<PLAINSUBJECT>();
    std::vector<COUNTER> observers(count);
    for (COUNTER& observer : observers)
      subject->AddObserver(&observer);
    state.ResumeTiming();
    subject.reset();
    state.PauseTiming();
    if (!observers.back().GetSubjects().IsEmpty())
      state.SkipWithError("an observer kept the deleted subject");
    // Emptied while the clock is stopped; left to the end of the scope, the observers' destruction
    // would fall into the timed part.
    observers.clear();
    state.ResumeTiming();
  }
  PerObserver(state);
}
BENCHMARK(DeleteSubject)->Apply(Sizes);

void DeleteNodeWithChildren(benchmark::State& state)
{
  const auto count = static_cast<size_t>(state.range(0));
  for (auto _ : state)
  {
    state.PauseTiming();
    auto parent = std::make_unique<GRPNODE>();
    std::vector<std::unique_ptr<GRPNODE>> children;
    children.reserve(count);
    for (size_t index = 0; index < count; index++)
    {
      children.push_back(std::make_unique<GRPNODE>());
      children.back()->LinkTo(parent.get());
    }
    state.ResumeTiming();
    parent.reset();
    state.PauseTiming();
    // The children belong to the vector, not to the parent, so they outlive it and the last can be
    // asked for its parent.
    if (children.back()->GetParent())
      state.SkipWithError("a child kept the deleted parent");
    children.clear();
    state.ResumeTiming();
  }
  PerObserver(state);
}
BENCHMARK(DeleteNodeWithChildren)->Apply(Sizes);

void DeleteObjectWithChildren(benchmark::State& state)
{
  const auto count = static_cast<size_t>(state.range(0));
  for (auto _ : state)
  {
    state.PauseTiming();
    auto object = std::make_unique<GRPOBJECT>();
    GRPNODE* root = object->CreateNode();
    object->SetNode(root);
    // The children come from the object and no pointer to them is kept, so nothing is checked
    // after the deletion. With the root, 1,000 children make 1,001 nodes, while the time is
    // divided by 1,000.
    for (size_t index = 0; index < count; index++)
      object->CreateNode()->LinkTo(root);
    state.ResumeTiming();
    object.reset();
  }
  PerObserver(state);
}
BENCHMARK(DeleteObjectWithChildren)->Apply(Sizes);
} // namespace
