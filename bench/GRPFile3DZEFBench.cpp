// The game's fighters loaded through the 3D file front end from their sources (the character
// description and the FBX files it names: body, skin texture and every move) and from one ZEF file of
// the same fighter, written by this program at start: time per load, then the ratio of the two.
//
// Sound is off, so the description builds no sounds: the ZEF file stores none, and decoding the
// samples would only add the same time to the sources' side. Each load starts with empty libraries
// (materials, textures, fonts), as a new process would; images are decoded without a display.
#include "GRPApplicationConfig.h"
#include "GRPFactory.h"
#include "GRPFile3D.h"
#include "GRPFile3DZEF.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Images decode into bitmaps; nothing here draws.
class BITMAPFACTORY : public GRPFACTORY
{
public:
  GRPSCREEN* CreateScreen() override { return nullptr; }
  bool DeleteScreen(GRPSCREEN*) override { return false; }
  GRPCONTEXT* CreateContext() override { return nullptr; }
  bool DeleteContext(GRPCONTEXT*) override { return false; }
  void CreateTextureFormats() override {}
};

std::u16string Wide(const std::string& text)
{
  return std::u16string(text.begin(), text.end());
}

void Silent(const char*, size_t) {}

std::string Graphics()
{
  return std::string(OSTREL_RESOURCES) + "/graphics";
}

// Empties what a load fills, and tells the scene readers where the textures are.
void ResetLibraries()
{
  GRPPASSMANAGER::DelInstance();
  GRPOBJECTBUILDER::DelInstance();
  GRPMATERIALLIBRARY::DelInstance();
  GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(Wide(Graphics()).c_str()));
}

GRPOBJECT* Load(const std::u16string& path)
{
  GRPFILE3D front;
  return front.Load(path.c_str());
}

// The fighter's description loaded and written as ZEF; false when either fails.
bool WriteZEF(const std::string& description, const std::string& zef)
{
  GRPOBJECT* object = Load(Wide(description));
  if (!object)
    return false;
  GRPSCENE scene;
  scene.GetObjects()->Add(object);
  GRPFILE3DZEF writer;
  writer.SetScene(&scene);
  const bool saved = writer.Save(Wide(zef).c_str());
  scene.GetObjects()->Delete(object);
  delete object;
  ResetLibraries();
  return saved;
}

void BenchLoad(benchmark::State& state, const std::string& path)
{
  const std::u16string wide = Wide(path);
  for (auto _ : state)
  {
    GRPOBJECT* object = Load(wide);
    state.PauseTiming();
    if (!object)
      state.SkipWithError("the file did not load");
    delete object;
    ResetLibraries();
    state.ResumeTiming();
  }
}

// The console report, keeping each benchmark's fastest repetition for the ratios.
class RATIOREPORTER : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
      if (run.aggregate_name == "min")
        fastest[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> fastest;
};
} // namespace

int main(int argc, char** argv)
{
  XLINUXFACTORY platform;
  XFACTORY::SetInstance(&platform);
  BITMAPFACTORY graphics;
  GRPFACTORY::SetInstance(&graphics);
  XTRACE::SetSink(Silent);
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, Wide(OSTREL_RESOURCES).c_str());
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics"));
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts"));
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_SOUNDS, XT("sounds"));
  GRPSHADERLIBRARY::GetInstance()->Ini();
  GRPAPPLICATIONCONFIG::SetGlobalSoundActive(false);
  ResetLibraries();

  char folder[] = "/tmp/ostrel-zefbench-XXXXXX";
  if (!mkdtemp(folder))
    return 1;
  const std::vector<std::string> fighters = {"brute", "girl"};
  for (const std::string& fighter : fighters)
  {
    const std::string zef = std::string(folder) + "/" + fighter + ".zef";
    if (!WriteZEF(Graphics() + "/" + fighter + ".xml", zef))
    {
      std::fprintf(stderr, "%s could not be written as ZEF\n", fighter.c_str());
      return 1;
    }
    for (const auto& [kind, path] : {std::pair<std::string, std::string>{"xml+fbx", Graphics() + "/" + fighter + ".xml"},
                                     std::pair<std::string, std::string>{"zef", zef}})
      benchmark::RegisterBenchmark((kind + "/" + fighter).c_str(), BenchLoad, path)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(10)
          ->ComputeStatistics("min", [](const std::vector<double>& values)
                              { return *std::min_element(values.begin(), values.end()); })
          ->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  RATIOREPORTER reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nFastest load, ms (the sources over ZEF)\n");
  std::printf("%-8s %12s %12s %8s\n", "fighter", "xml+fbx", "zef", "ratio");
  for (const std::string& fighter : fighters)
  {
    const double sources = reporter.fastest["xml+fbx/" + fighter];
    const double zef = reporter.fastest["zef/" + fighter];
    std::printf("%-8s %12.2f %12.2f %8.2f\n", fighter.c_str(), sources, zef, zef > 0.0 ? sources / zef : 0.0);
  }
  std::filesystem::remove_all(folder);
  GRPSHADERLIBRARY::DelInstance();
  GRPPASSMANAGER::DelInstance();
  GRPOBJECTBUILDER::DelInstance();
  GRPMATERIALLIBRARY::DelInstance();
  XPATHSMANAGER::DelInstance();
  GRPFACTORY::SetInstance(nullptr);
  XFACTORY::SetInstance(nullptr);
  return 0;
}
