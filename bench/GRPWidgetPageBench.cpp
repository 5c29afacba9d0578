// Loading widget pages, as the widget pass does before its first frame: a page whose style element holds
// a large sheet over a paragraph of 200 words, and a page of many widgets; and deleting a page of many
// widgets, which takes its nodes out of the scene. Each is timed at two sizes, the second twice the
// first, so that the growth shows. The words take their glyphs from the repository's font; its glyphs
// are cached after the first load, as they are in the game.
#include "GRPObjectBuilder.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// A screen of the game's size without a window: what a page reads of it.
class PLAINSCREEN : public GRPSCREEN
{
public:
  bool Create(int32_t) override { return true; }
  bool Update() override { return true; }
  bool Delete() override { return true; }
};

std::u16string Wide(const std::string& text)
{
  return std::u16string(text.begin(), text.end());
}

void Silent(const char*, size_t) {}

// The platform factory, a scratch graphics folder for the pages and the repository's fonts.
struct SETUP
{
  SETUP()
  {
    XFACTORY::SetInstance(&factory);
    XTRACE::SetSink(Silent);
    char pattern[] = "/tmp/ostrel-widget-bench-XXXXXX";
    if (mkdtemp(pattern))
      folder = std::string(pattern) + "/";
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, Wide(folder).c_str());
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS,
                                                 Wide(std::string(OSTREL_RESOURCES) + "/fonts/").c_str());
    GRPOBJECTBUILDER::GetInstance()->Ini();
  }
  ~SETUP()
  {
    GRPOBJECTBUILDER::DelInstance();
    XPATHSMANAGER::DelInstance();
    XTRACE::SetSink(nullptr);
    if (!folder.empty())
      std::system(("rm -rf '" + folder + "'").c_str());
    XFACTORY::SetInstance(nullptr);
  }
  XLINUXFACTORY factory;
  std::string folder;
};

SETUP& Setup()
{
  static SETUP setup;
  return setup;
}

// Writes the page into the scratch folder.
void WritePage(const std::string& name, const std::string& content)
{
  std::ofstream out(Setup().folder + name, std::ios::binary);
  out << content;
}

// Loads the page in a fresh scene and pass, each time; only the load is timed, or with deleting only
// the deletion of the loaded page.
void TimePage(benchmark::State& state, const std::string& name, const std::string& content, bool deleting)
{
  WritePage(name, content);
  PLAINSCREEN screen;
  screen.SetSize(1280, 720);
  const auto run = [&](benchmark::State* timed) {
    GRPSCENE scene(&screen);
    GRPWIDGETPASS pass;
    pass.SetScene(&scene);
    GRPWIDGETPAGEHTML* page = pass.CreatePage(Wide(name).c_str());
    if (timed && !deleting)
      timed->ResumeTiming();
    const bool loaded = page && page->Load();
    if (timed && !deleting)
      timed->PauseTiming();
    if (!loaded)
      state.SkipWithError("the page did not load");
    const uint32_t widgets = loaded ? page->GetWidgetCount() : 0;
    if (deleting && page)
    {
      pass.GetPages().Delete(page);
      if (timed)
        timed->ResumeTiming();
      delete page;
      if (timed)
        timed->PauseTiming();
    }
    return widgets;
  };
  // Once untimed: the fonts folder is searched at the first load of the process.
  uint32_t widgets = run(nullptr);
  for (auto _ : state)
  {
    state.PauseTiming();
    widgets = run(&state);
    state.ResumeTiming();
  }
  state.counters["widgets"] = static_cast<double>(widgets);
}

// range(0) rules of every selector kind (classes, ids and tags, a few of which match), over a
// paragraph of 200 words.
void LargeSheet(benchmark::State& state)
{
  const int64_t rules = state.range(0);
  std::string sheet = "p{font-family:Liberation Sans; font-size:16px} *{margin:0}";
  for (int64_t i = 0; i < rules; i++)
  {
    const std::string n = std::to_string(i);
    switch (i % 3)
    {
    case 0:
      sheet += " .c" + n + "{color:#10" + std::to_string(i % 10) + "020; width:" + std::to_string(i % 100) + "px}";
      break;
    case 1:
      sheet += " #i" + n + "{height:" + std::to_string(i % 50) + "px}";
      break;
    default:
      sheet += " t" + n + "{display:block}";
      break;
    }
  }
  // Rules that do match: the paragraph's class and id, and the words' tag.
  sheet += " .c3{color:#204060} #i4{text-align:left} anonymous_text{padding-top:1px}";
  std::string words;
  for (int i = 0; i < 200; i++)
    words += "word" + std::to_string(i) + " ";
  TimePage(state, "sheet" + std::to_string(rules) + ".html",
           "<html><head><style>" + sheet + "</style></head><body><p id=\"i4\" class=\"c3\">" + words +
               "</p></body></html>",
           false);
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(LargeSheet)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// range(0) widgets: the html, head and body elements, then rows of a block holding three boxes, one of
// them with a background (four widgets each).
std::string WidgetsPage(int64_t widgets)
{
  std::string body;
  for (int64_t made = 3; made + 4 <= widgets; made += 4)
    body += "<div class=\"row\"><span class=\"box\"/><span/><span/></div>";
  return "<html><head><style>div{width:300px} span{display:inline-block; width:20px; height:10px}"
         " .box{background-color:#336699}</style></head><body>" +
         body + "</body></html>";
}

void ManyWidgets(benchmark::State& state)
{
  const int64_t widgets = state.range(0);
  TimePage(state, "widgets" + std::to_string(widgets) + ".html", WidgetsPage(widgets), false);
}
BENCHMARK(ManyWidgets)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same pages deleted once loaded.
void DeleteManyWidgets(benchmark::State& state)
{
  const int64_t widgets = state.range(0);
  TimePage(state, "widgets" + std::to_string(widgets) + ".html", WidgetsPage(widgets), true);
}
BENCHMARK(DeleteManyWidgets)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
