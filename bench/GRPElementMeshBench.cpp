// An element that owns a 600-vertex mesh replaces it (SetMesh) while 0, 100 or 1,000 other elements
// share it: the time of the replacement, and the memory it takes at its peak and keeps after it
// ("peak_KB", "kept_KB", per replacement). Sharers hold the mesh itself, so neither should grow with
// their number: the goal is the owner with none within a factor of 2. Before every replacement the
// sharers share the owner's current mesh again (not timed), so that each replacement lets go of a mesh
// they show.
//
// Memory is counted by this program's own operator new and delete, which note the bytes the allocator
// gives each block.
#include "GRPElement.h"
#include "GRPMesh.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

void* Allocate(size_t size)
{
  void* block = std::malloc(size ? size : 1);
  if (!block)
    return nullptr;
  const int64_t now = live.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                      static_cast<int64_t>(malloc_usable_size(block));
  int64_t highest = peak.load();
  while (now > highest && !peak.compare_exchange_weak(highest, now))
  {
  }
  return block;
}

// Not inlined into the operator delete that calls it: the compiler would then see free() given a
// block that new returned, and warn, not knowing that this new is malloc's.
[[gnu::noinline]] void Free(void* block)
{
  if (!block)
    return;
  live.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
  std::free(block);
}

constexpr int32_t VERTICES = 600;

GRPMESH* MakeMesh()
{
  std::vector<float> positions(3 * VERTICES);
  std::vector<float> normals(3 * VERTICES, 1.0f);
  std::vector<float> texcoords(2 * VERTICES, 0.5f);
  for (int32_t index = 0; index < 3 * VERTICES; index++)
    positions[static_cast<size_t>(index)] = static_cast<float>(index);
  GRPMESH* mesh = new GRPMESH();
  mesh->LoadModel(VERTICES, positions.data(), normals.data(), texcoords.data());
  return mesh;
}

void ReplaceSharedMesh(benchmark::State& state)
{
  const auto count = static_cast<size_t>(state.range(0));
  GRPELEMENT owner;
  owner.SetMesh(MakeMesh());
  std::vector<std::unique_ptr<GRPELEMENT>> sharers(count);
  for (std::unique_ptr<GRPELEMENT>& sharer : sharers)
    sharer = std::make_unique<GRPELEMENT>();
  double peakbytes = 0.0;
  double keptbytes = 0.0;
  for (auto _ : state)
  {
    state.PauseTiming();
    for (std::unique_ptr<GRPELEMENT>& sharer : sharers)
      sharer->ShareMesh(&owner);
    GRPMESH* next = MakeMesh();
    const int64_t before = live.load();
    peak.store(before);
    state.ResumeTiming();
    owner.SetMesh(next);
    state.PauseTiming();
    peakbytes += static_cast<double>(peak.load() - before);
    keptbytes += static_cast<double>(live.load() - before);
    for (const std::unique_ptr<GRPELEMENT>& sharer : sharers)
      if (!sharer->GetMesh() || sharer->GetMesh()->GetNumVertex() != VERTICES)
        state.SkipWithError("a sharer lost the mesh it showed");
    state.ResumeTiming();
  }
  state.counters["peak_KB"] = benchmark::Counter(peakbytes / 1024.0, benchmark::Counter::kAvgIterations);
  state.counters["kept_KB"] = benchmark::Counter(keptbytes / 1024.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ReplaceSharedMesh)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

void* operator new(size_t size)
{
  void* block = Allocate(size);
  if (!block)
    throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept
{
  Free(block);
}

void operator delete(void* block, size_t) noexcept
{
  Free(block);
}
