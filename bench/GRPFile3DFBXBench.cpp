// The ASCII FBX reader against assimp's importer on the same triangulated files: time per load (the
// engine's front end: parse, build and finish, without GL; assimp's Importer::ReadFile without any
// post-processing), then the peak memory of one load of each file by each reader, every load in a
// process of its own.
//
// Files: the two large ones scripts/make-bench-models writes at build time (100,000 triangles in five
// meshes; 3,000 curve nodes with 9,000 curves) and two small exporter samples of the tests.
//
// Scenes: both readers on the script's scenes of 1,000, 10,000 and 50,000 models under one null (half
// of them meshes of a triangle each), timed per load and per model: a load whose cost grows with the
// square of its models shows as a time per model that grows with the scene.
#include "GRPFile3D.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <assimp/Importer.hpp> // Required for: Assimp::Importer
#include <assimp/scene.h>      // Required for: aiScene
#include <benchmark/benchmark.h>

#include <spawn.h>    // Required for: posix_spawn
#include <sys/wait.h> // Required for: waitpid
#include <unistd.h>   // Required for: pipe, read, close

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
struct FILEENTRY
{
  const char* name;
  std::string path;
};

std::vector<FILEENTRY> Files()
{
  const std::string models = OSTREL_BENCH_MODELS;
  const std::string samples = OSTREL_TEST_DATA "/fbx-samples/";
  return {{"grid_100k", models + "/grid_100k.fbx"},
          {"curves_3k", models + "/curves_3k.fbx"},
          {"max_edge_visibility", samples + "max_edge_visibility_7500_ascii.fbx"},
          {"max_instanced_material", samples + "max_instanced_material_7700_ascii.fbx"}};
}

std::u16string Wide(const std::string& text)
{
  return std::u16string(text.begin(), text.end());
}

void Silent(const char*, size_t) {}

// One load by the engine's front end; the object is deleted by the caller.
GRPOBJECT* EngineLoad(const std::u16string& path)
{
  GRPFILE3D front;
  return front.Load(path.c_str());
}

bool AssimpLoad(Assimp::Importer& importer, const std::string& path)
{
  return importer.ReadFile(path, 0) != nullptr;
}

void BenchEngine(benchmark::State& state, const std::string& path)
{
  const std::u16string wide = Wide(path);
  for (auto _ : state)
  {
    GRPOBJECT* object = EngineLoad(wide);
    state.PauseTiming();
    if (!object)
      state.SkipWithError("the engine refused the file");
    delete object;
    GRPMATERIALLIBRARY::DelInstance();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BenchAssimp(benchmark::State& state, const std::string& path)
{
  for (auto _ : state)
  {
    Assimp::Importer importer;
    const bool loaded = AssimpLoad(importer, path);
    state.PauseTiming();
    if (!loaded)
      state.SkipWithError("assimp refused the file");
    importer.FreeScene();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

// Either reader on a scene, with the time per model beside the time per load.
void BenchScene(benchmark::State& state, bool engine, const std::string& path, int64_t models)
{
  if (engine)
    BenchEngine(state, path);
  else
    BenchAssimp(state, path);
  state.counters["per_model"] =
      benchmark::Counter(static_cast<double>(models), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// The process's peak resident size so far, kilobytes.
long PeakKilobytes()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  return -1;
}

// Child mode: one load, then the growth of the peak over the peak before it.
int MeasurePeak(const std::string& reader, const std::string& path)
{
  const long before = PeakKilobytes();
  bool loaded = false;
  if (reader == "engine")
  {
    GRPOBJECT* object = EngineLoad(Wide(path));
    loaded = object != nullptr;
    delete object;
  }
  else
  {
    Assimp::Importer importer;
    loaded = AssimpLoad(importer, path);
  }
  std::printf("%ld\n", loaded ? PeakKilobytes() - before : -1);
  return 0;
}

// Runs this program in child mode and reads the figure it prints.
long SpawnPeak(const std::string& reader, const std::string& path)
{
  const char* self = "/proc/self/exe";
  int channel[2];
  if (pipe(channel))
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  std::string mode = "--peak";
  std::vector<char*> arguments = {const_cast<char*>(self), mode.data(), const_cast<char*>(reader.c_str()),
                                  const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self, &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(channel[1]);
  std::string output;
  char buffer[64];
  ssize_t count = 0;
  while ((count = read(channel[0], buffer, sizeof(buffer))) > 0)
    output.append(buffer, static_cast<size_t>(count));
  close(channel[0]);
  if (spawned)
    return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return output.empty() ? -1 : std::stol(output);
}
} // namespace

int main(int argc, char** argv)
{
  XLINUXFACTORY platform;
  XFACTORY::SetInstance(&platform);
  XTRACE::SetSink(Silent);
  if (argc == 4 && !std::strcmp(argv[1], "--peak"))
    return MeasurePeak(argv[2], argv[3]);

  for (const FILEENTRY& file : Files())
  {
    benchmark::RegisterBenchmark((std::string("engine/") + file.name).c_str(), BenchEngine, file.path)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->ComputeStatistics("min", [](const std::vector<double>& values)
                            { return *std::min_element(values.begin(), values.end()); })
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark((std::string("assimp/") + file.name).c_str(), BenchAssimp, file.path)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->ComputeStatistics("min", [](const std::vector<double>& values)
                            { return *std::min_element(values.begin(), values.end()); })
        ->ReportAggregatesOnly(true);
  }
  for (const int64_t models : {1000, 10000, 50000})
    for (const bool engine : {true, false})
    {
      const std::string name = "models_" + std::to_string(models / 1000) + "k";
      benchmark::RegisterBenchmark(((engine ? "engine/" : "assimp/") + name).c_str(), BenchScene, engine,
                                   std::string(OSTREL_BENCH_MODELS) + "/" + name + ".fbx", models)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(5)
          ->ComputeStatistics("min", [](const std::vector<double>& values)
                              { return *std::min_element(values.begin(), values.end()); })
          ->ReportAggregatesOnly(true);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\nPeak memory of one load (growth of the peak resident size, KB)\n");
  std::printf("%-24s %12s %12s %8s\n", "file", "engine", "assimp", "ratio");
  for (const FILEENTRY& file : Files())
  {
    const long engine = SpawnPeak("engine", file.path);
    const long assimp = SpawnPeak("assimp", file.path);
    std::printf("%-24s %12ld %12ld %8.2f\n", file.name, engine, assimp,
                assimp > 0 ? static_cast<double>(engine) / static_cast<double>(assimp) : 0.0);
  }
  XFACTORY::SetInstance(nullptr);
  return 0;
}
