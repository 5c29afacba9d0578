// Loading widget pages, as the widget pass does before its first frame: a page whose style element holds
// a large sheet over a paragraph of 200 words, pages of many widgets, of many divs each holding a word
// (of few different words, or each different), of many one-letter words and of one long line; and deleting
// a page of many widgets, which takes its nodes out of the scene. Each is timed at two sizes, the second
// twice the first (ten times for the line), so that the growth shows. A page of about 200 widgets changed
// after its load, as a game changes its overlay every frame, is timed per change, and so are pages whose
// change lies deep: tables nested 2 to 8 deep restyled at their deepest paragraph, and 1,000 to 4,000
// divs one inside the other given new text at the bottom. A page of about 500 widgets is restyled at its
// top, one kind of change after another (white space, alignment, colour, font size, weight, style,
// family, visibility, border spacing, text indent, word spacing, width and display), at its body (text
// indent), and switched to another font family and back; the same page at the bottom of a chain of 8
// divs is restyled in the chain's middle (a font size the page's block overrides); a subtree made
// outside that page is linked into a table cell of it and deleted, in turn; a chain of 8 divs with words
// in each is restyled in its middle (a font size and a white space its words take); the pointer is moved
// across the divs of the chain around that page and across the cells of its table, whose hover rules give
// a colour and a size, or a background and a colour. The fonts are
// Liberation Sans in four styles and DejaVu Sans, from the packages the project's set-up installs.
// Changes are timed one by one too: their 95th percentile is a figure of its own.
//
// Every timed load runs in a new process that has loaded nothing before, as a user's first page does:
// it pays for finding and reading the font, for building the glyph meshes of its words, and for every
// page of memory it touches for the first time ("fresh_MB"). What fresh memory costs on the machine is
// timed beside (FreshMemory): on a shared virtual machine it is the larger part of a cold load. The
// figure "warm_ms" is the same page loaded again in that process, with the font and its glyphs cached
// and the first page's memory given back to be used again.
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPWidget.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "GRPWidgetStyleParser.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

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

// The scratch folder the pages are written to, removed at the end; the process that times nothing
// only writes files.
struct FOLDER
{
  FOLDER()
  {
    char pattern[] = "/tmp/ostrel-widget-bench-XXXXXX";
    if (mkdtemp(pattern))
      path = std::string(pattern) + "/";
  }
  ~FOLDER()
  {
    if (!path.empty())
      std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

const std::string& Folder()
{
  static const FOLDER folder;
  return folder.path;
}

// The platform factory, the scratch folder as graphics folder and the repository's fonts: made in the
// process that loads, never in the one that writes the pages.
struct SETUP
{
  SETUP()
  {
    XFACTORY::SetInstance(&factory);
    XTRACE::SetSink(Silent);
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, Wide(Folder()).c_str());
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS,
                                                 Wide(std::string(OSTREL_RESOURCES) + "/fonts/").c_str());
    GRPOBJECTBUILDER::GetInstance()->Ini();
  }
  XLINUXFACTORY factory;
};

// What one process measured: the cold and warm times in seconds, the memory the cold one touched for the
// first time in megabytes (from the page faults it took), and how many widgets the page had; for a page
// changed after its load, the time of one change.
struct TIMES
{
  double cold = -1.0;
  double warm = -1.0;
  double fresh = 0.0;
  double widgets = 0.0;
  double change = -1.0;
  // The 95th percentile of the times of one change.
  double slow = 0.0;
};

// The page faults the process has taken, each a page of memory touched for the first time.
double Faults()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// The time and the page faults from its start on.
struct STOPWATCH
{
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double faults = Faults();
  double Seconds() const
  {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double FreshMegabytes() const
  {
    return (Faults() - faults) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
  }
};

// Creates and loads the page in a fresh scene and pass and times the creation and the load, or with
// deleting the deletion of the loaded page; the time is negative when the page does not load.
void LoadOnce(const std::string& name, bool deleting, double& seconds, double& fresh, double& widgets)
{
  PLAINSCREEN screen;
  screen.SetSize(1280, 720);
  GRPSCENE scene(&screen);
  GRPWIDGETPASS pass;
  pass.SetScene(&scene);
  const STOPWATCH load;
  GRPWIDGETPAGEHTML* page = pass.CreatePage(Wide(name).c_str());
  const bool loaded = page && page->Load();
  seconds = load.Seconds();
  fresh = load.FreshMegabytes();
  widgets = loaded ? page->GetWidgetCount() : 0;
  if (deleting && page)
  {
    pass.GetPages().Delete(page);
    const STOPWATCH deletion;
    delete page;
    seconds = deletion.Seconds();
    fresh = deletion.FreshMegabytes();
  }
  if (!loaded)
    seconds = -1.0;
}

// Runs the work in a new process, which fills the figures; default figures when it fails.
template <class WORK> TIMES InNewProcess(WORK work)
{
  TIMES times;
  int channel[2];
  if (pipe(channel) != 0)
    return times;
  const pid_t child = fork();
  if (child == 0)
  {
    close(channel[0]);
    TIMES measured;
    work(measured);
    const bool written = write(channel[1], &measured, sizeof(measured)) == sizeof(measured);
    // Nothing of the working process is torn down: only the figures matter.
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  if (child > 0 && read(channel[0], &times, sizeof(times)) != sizeof(times))
    times = TIMES();
  close(channel[0]);
  if (child > 0)
    waitpid(child, nullptr, 0);
  return times;
}

// Writes the page and times it in a new process per iteration.
void TimePage(benchmark::State& state, const std::string& name, const std::string& content, bool deleting)
{
  {
    std::ofstream out(Folder() + name, std::ios::binary);
    out << content;
  }
  double warm = 0.0;
  double fresh = 0.0;
  double widgets = 0.0;
  for (auto _ : state)
  {
    // The first load is the cold one.
    const TIMES times = InNewProcess(
        [&](TIMES& measured)
        {
          static SETUP setup;
          double again = 0.0;
          LoadOnce(name, deleting, measured.cold, measured.fresh, measured.widgets);
          LoadOnce(name, deleting, measured.warm, again, measured.widgets);
        });
    if (times.cold < 0.0 || times.warm < 0.0)
    {
      state.SkipWithError("the page did not load");
      break;
    }
    state.SetIterationTime(times.cold);
    warm += times.warm;
    fresh += times.fresh;
    widgets = times.widgets;
  }
  state.counters["warm_ms"] = benchmark::Counter(warm * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["fresh_MB"] = benchmark::Counter(fresh, benchmark::Counter::kAvgIterations);
  state.counters["widgets"] = widgets;
}

// A paragraph of 200 words under range(0) rules of every selector kind (classes, ids and tags, a few
// of which match).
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
      sheet +=
          " .c" + n + "{color:#10" + std::to_string(i % 10) + "020; width:" + std::to_string(i % 100) + "px}";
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
BENCHMARK(LargeSheet)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// What the machine itself asks for fresh memory: a new process writes range(0) megabytes it has not
// touched before, the share of a cold load that no loader saves but by touching less.
void FreshMemory(benchmark::State& state)
{
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  for (auto _ : state)
  {
    const TIMES times = InNewProcess(
        [bytes](TIMES& measured)
        {
          const STOPWATCH touch;
          std::unique_ptr<char[]> memory(new (std::nothrow) char[bytes]);
          if (!memory)
            return;
          std::memset(memory.get(), 1, bytes);
          benchmark::DoNotOptimize(memory.get());
          measured.cold = touch.Seconds();
          measured.fresh = touch.FreshMegabytes();
        });
    if (times.cold < 0.0)
    {
      state.SkipWithError("the memory was not given");
      break;
    }
    state.SetIterationTime(times.cold);
    state.counters["fresh_MB"] = times.fresh;
  }
}
BENCHMARK(FreshMemory)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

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
BENCHMARK(ManyWidgets)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The same pages deleted once loaded.
void DeleteManyWidgets(benchmark::State& state)
{
  const int64_t widgets = state.range(0);
  TimePage(state, "widgets" + std::to_string(widgets) + ".html", WidgetsPage(widgets), true);
}
BENCHMARK(DeleteManyWidgets)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// range(0) divs, each holding a short word of its own, of range(1) different words in turn: words of
// one text show one mesh, so a page of few different words costs less than one whose every word differs.
void WordDivs(benchmark::State& state)
{
  const int64_t divs = state.range(0);
  const int64_t different = state.range(1);
  std::string body;
  for (int64_t i = 0; i < divs; i++)
    body += "<div>word" + std::to_string(i % different) + "</div>";
  TimePage(state, "divs" + std::to_string(divs) + "-" + std::to_string(different) + ".html",
           "<html><head><style>div{font-family:Liberation Sans; font-size:12px}</style></head><body>" + body +
               "</body></html>",
           false);
  state.counters["divs"] = static_cast<double>(divs);
  state.counters["different"] = static_cast<double>(different);
}
BENCHMARK(WordDivs)
    ->Args({1000, 100})
    ->Args({2000, 100})
    ->Args({1000, 1000})
    ->Args({2000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// A paragraph of range(0) one-letter words, the letters of the alphabet in turn.
void LetterWords(benchmark::State& state)
{
  const int64_t letters = state.range(0);
  std::string words;
  for (int64_t i = 0; i < letters; i++)
    words += std::string(1, static_cast<char>('a' + i % 26)) + " ";
  TimePage(state, "letters" + std::to_string(letters) + ".html",
           "<html><head><style>p{font-family:Liberation Sans; font-size:12px}</style></head><body><p>" +
               words + "</p></body></html>",
           false);
  state.counters["words"] = static_cast<double>(letters);
}
BENCHMARK(LetterWords)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// One line of range(0) characters in a paragraph: with range(1) 0 one word of the alphabet's letters in
// turn, with range(1) 1 words of four letters and a blank under white-space:nowrap, which keeps them on
// one line as one text. Ten times the characters should take about ten times the work.
void LongLine(benchmark::State& state)
{
  const int64_t characters = state.range(0);
  const bool words = state.range(1) != 0;
  std::string line;
  for (int64_t i = 0; i < characters; i++)
    line += words && i % 5 == 4 ? ' ' : static_cast<char>('a' + i % 26);
  TimePage(state, "line" + std::to_string(characters) + (words ? "-words" : "-word") + ".html",
           std::string("<html><head><style>p{font-family:Liberation Sans; font-size:12px") +
               (words ? "; white-space:nowrap" : "") + "}</style></head><body><p>" + line +
               "</p></body></html>",
           false);
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(LongLine)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// A score above 64 rows of two words and a bar whose width is a share of its frame: 199 widgets, the
// body's 66 block children among them.
std::string ChangedPage()
{
  std::string rows;
  for (int i = 0; i < 64; i++)
    rows += "<div class=\"row\">row " + std::to_string(i) + "</div>";
  return "<html><head><style>body{font-family:Liberation Sans; font-size:16px} #frame{width:300px}"
         " #bar{display:block; width:50%; height:10px; background-color:#ff0000}</style></head><body>"
         "<div id=\"score\">0</div>" +
         rows + "<div id=\"frame\"><div id=\"bar\"/></div></body></html>";
}

// One change of the page, as one frame makes it: the score's new text and, when asked, the bar restyled
// to another width; then the page is updated from its root. Not inlined, so that an instruction count
// can be taken of it alone (callgrind --toggle-collect).
[[gnu::noinline]] void Change(GRPWIDGETPAGE* page, GRPWIDGET* score, GRPWIDGET* bar, int64_t i, bool restyle)
{
  const std::string text = std::to_string(i % 100);
  score->SetText(Wide(text).c_str());
  if (restyle)
  {
    const XSTRING width(i % 2 ? XT("width:60%") : XT("width:40%"));
    page->GetParser()->ParseDeclarations(bar->GetInlineStyle(), width);
    bar->AddDirty(GRPWIDGETDIRTY_STYLE);
  }
  page->GetRoot()->Update();
}

// A change of a loaded page, given how many changes came before it.
using CHANGE = std::function<void(int64_t)>;

// Writes the page, then in a new process per iteration loads it, lets prepare find what the change needs
// (prepare may time something of its own as the "cold" figure) and answer the change, or none when the
// page lacks it; makes the change untimed times, then times it timed times. The figure is the time of one
// change, "p95_ms" the 95th percentile of the times of the changes of a process (averaged over the
// processes), and "fresh_MB" the memory it touched for the first time; the cold one, averaged, is the
// counter coldname when one is given. The fonts come from the folder fonts when one is given, else from
// the project's.
void TimeChanges(benchmark::State& state, const std::string& name, const std::string& content,
                 int64_t untimed, int64_t timed,
                 const std::function<CHANGE(GRPWIDGETPAGE*, double&)>& prepare,
                 const char* coldname = nullptr, const std::string& fonts = std::string())
{
  {
    std::ofstream out(Folder() + name, std::ios::binary);
    out << content;
  }
  double cold = 0.0;
  double fresh = 0.0;
  double slow = 0.0;
  for (auto _ : state)
  {
    const TIMES times = InNewProcess(
        [&](TIMES& measured)
        {
          static SETUP setup;
          if (!fonts.empty())
            XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, Wide(fonts).c_str());
          PLAINSCREEN screen;
          screen.SetSize(1280, 720);
          GRPSCENE scene(&screen);
          GRPWIDGETPASS pass;
          pass.SetScene(&scene);
          GRPWIDGETPAGEHTML* page = pass.CreatePage(Wide(name).c_str());
          const CHANGE change = page && page->Load() ? prepare(page, measured.cold) : CHANGE();
          if (!change)
            return;
          for (int64_t i = 0; i < untimed; i++)
            change(i);
          std::vector<double> each(static_cast<size_t>(timed));
          const STOPWATCH stopwatch;
          for (int64_t i = 0; i < timed; i++)
          {
            const STOPWATCH one;
            change(i);
            each[static_cast<size_t>(i)] = one.Seconds();
          }
          measured.change = stopwatch.Seconds() / static_cast<double>(timed);
          std::sort(each.begin(), each.end());
          measured.slow = each[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(timed))) - 1];
          measured.fresh = stopwatch.FreshMegabytes() / static_cast<double>(timed);
          measured.widgets = page->GetWidgetCount();
        });
    if (times.change < 0.0)
    {
      state.SkipWithError("the page did not load");
      break;
    }
    state.SetIterationTime(times.change);
    cold += times.cold;
    fresh += times.fresh;
    slow += times.slow;
    state.counters["widgets"] = times.widgets;
  }
  state.counters["fresh_MB"] = benchmark::Counter(fresh, benchmark::Counter::kAvgIterations);
  state.counters["p95_ms"] = benchmark::Counter(slow * 1000.0, benchmark::Counter::kAvgIterations);
  if (coldname)
    state.counters[coldname] = benchmark::Counter(cold * 1000.0, benchmark::Counter::kAvgIterations);
}

// range(1) changes after 200 that are not timed; with range(0) 1 the bar is restyled at each change too.
void PageChanges(benchmark::State& state)
{
  const bool restyle = state.range(0) != 0;
  TimeChanges(state, "changed.html", ChangedPage(), 200, state.range(1),
              [restyle](GRPWIDGETPAGE* page, double&)
              {
                GRPWIDGET* score = page->FindWidget(XT("score"));
                GRPWIDGET* bar = page->FindWidget(XT("bar"));
                if (!score || !bar)
                  return CHANGE();
                return CHANGE([=](int64_t i) { Change(page, score, bar, i, restyle); });
              });
}
BENCHMARK(PageChanges)
    ->Args({0, 2000})
    ->Args({1, 2000})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5)
    ->UseManualTime();

// Tables nested range(0) deep: each of two rows whose first cell spans both and holds the next table,
// with words in the other cells; the deepest cell holds a paragraph.
std::string NestedTablesPage(int64_t depth)
{
  std::string inner = "<p id=\"deep\">deepest words</p>";
  for (int64_t level = 0; level < depth; level++)
    inner = "<table><tr><td rowspan=\"2\" id=\"c" + std::to_string(level) + "\">" + inner +
            "</td><td>side words</td></tr><tr><td>lower words</td></tr></table>";
  return "<html><head><style>body{font-family:Liberation Sans; font-size:16px}</style></head><body>" + inner +
         "</body></html>";
}

// A restyle of the paragraph in the deepest cell of range(0) nested tables (its font size, one of two)
// and one update from the root, timed 200 times after 20 that are not timed.
void NestedTableRestyle(benchmark::State& state)
{
  TimeChanges(state, "nested.html", NestedTablesPage(state.range(0)), 20, 200,
              [](GRPWIDGETPAGE* page, double&)
              {
                GRPWIDGET* deep = page->FindWidget(XT("deep"));
                if (!deep)
                  return CHANGE();
                return CHANGE(
                    [=](int64_t i)
                    {
                      const XSTRING size(i % 2 ? XT("font-size:20px") : XT("font-size:24px"));
                      page->GetParser()->ParseDeclarations(deep->GetInlineStyle(), size);
                      deep->AddDirty(GRPWIDGETDIRTY_STYLE);
                      page->GetRoot()->Update();
                    });
              });
}
BENCHMARK(NestedTableRestyle)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5)
    ->UseManualTime();

// range(0) divs each made below the last with AddChild, the deepest then given a word, and the update
// that lays them out ("update_ms"); then the word's new text, timed 20 times after 20 that are not timed.
void DeepChainText(benchmark::State& state)
{
  const int64_t depth = state.range(0);
  TimeChanges(
      state, "chain.html",
      "<html><head><style>body{font-family:Liberation Sans; font-size:16px}</style></head>"
      "<body><div id=\"top\"></div></body></html>",
      20, 20,
      [depth](GRPWIDGETPAGE* page, double& update)
      {
        GRPWIDGET* bottom = page->FindWidget(XT("top"));
        for (int64_t i = 0; i < depth && bottom; i++)
        {
          GRPWIDGET* below = page->CreateWidget(XT("div"), XT(""), XT("div"), XT(""), XT(""));
          if (below)
            bottom->AddChild(below);
          bottom = below;
        }
        if (!bottom)
          return CHANGE();
        const STOPWATCH stopwatch;
        page->GetRoot()->Update();
        update = stopwatch.Seconds();
        return CHANGE([=](int64_t i) { bottom->SetText(i % 2 ? XT("one") : XT("three")); });
      },
      "update_ms");
}
BENCHMARK(DeepChainText)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
// The faces the restyles at the top switch between, from the fonts the project's set-up installs:
// Liberation Sans in its four styles (the project's default font is its regular face) and DejaVu Sans,
// linked into a fonts folder of their own. False when one is missing.
bool FacesFolder(std::string& fonts)
{
  fonts = Folder() + "faces/";
  const std::string system = "/usr/share/fonts/truetype/";
  const std::string faces[] = {
      std::string(OSTREL_RESOURCES) + "/fonts/arial.ttf", system + "liberation2/LiberationSans-Bold.ttf",
      system + "liberation2/LiberationSans-Italic.ttf", system + "liberation2/LiberationSans-BoldItalic.ttf",
      system + "dejavu/DejaVuSans.ttf"};
  std::string command = "mkdir -p '" + fonts + "'";
  for (const std::string& face : faces)
    command += " && test -f '" + face + "' && ln -sf '" + face + "' '" + fonts + "'";
  return std::system(command.c_str()) == 0;
}

// About 500 widgets in 4 KB, as an interface page holds them: a heading, paragraphs of words with spans
// and bold and italic runs in them, a table and a list, all in one block at the top of the body, with
// some 380 words of 60 texts. (A paragraph shows its text after its last child.) With chain, the block
// stands at the bottom of 8 divs one inside the other, the fourth named "middle", and has a font size of
// its own: a font size given to the middle of the chain reaches no word. The rules are added to the sheet.
std::string TopPage(bool chain = false, const std::string& rules = std::string())
{
  const char* const vocabulary[] = {
      "the",   "fighter", "moves",  "left",   "and",    "right", "while",   "score",   "rises",  "a",
      "round", "ends",    "when",   "life",   "falls",  "to",    "zero",    "player",  "one",    "two",
      "press", "space",   "start",  "attack", "block",  "jump",  "kick",    "punch",   "combo",  "hit",
      "arena", "time",    "best",   "of",     "three",  "wins",  "match",   "over",    "again",  "menu",
      "sound", "music",   "volume", "screen", "window", "full",  "options", "keys",    "pause",  "quit",
      "level", "bonus",   "power",  "speed",  "guard",  "throw", "dash",    "counter", "stance", "ready"};
  constexpr size_t VOCABULARY = sizeof(vocabulary) / sizeof(vocabulary[0]);
  size_t next = 0;
  const auto words = [&](int count)
  {
    std::string text;
    for (int i = 0; i < count; i++, next += 7)
      text += std::string(i ? " " : "") + vocabulary[next % VOCABULARY];
    return text;
  };
  std::string body = "<h2>" + words(3) + "</h2>";
  for (int p = 0; p < 14; p++)
    body += "<p class=\"para\"><span>" + words(4) + "</span> <b>" + words(3) + "</b> <span>" + words(4) +
            "</span> <i>" + words(2) + "</i> " + words(10) + "</p>";
  body += "<table>";
  for (int r = 0; r < 6; r++)
    body += "<tr><td class=\"cell\">" + words(2) + "</td><td class=\"cell\">" + words(2) +
            "</td><td class=\"cell\">" + words(1) + "</td></tr>";
  body += "</table><ul>";
  for (int l = 0; l < 10; l++)
    body += "<li>" + words(3) + "</li>";
  body = "<div id=\"top\">" + body + "</ul></div>";
  std::string sheet = "body{font-family:Liberation Sans; font-size:16px; color:#000000}"
                      " h2{margin:4px 0px} .para{margin:6px 0px; line-height:20px} .cell{padding:2px 6px}"
                      " table{border-spacing:2px} li{margin-left:12px} span{word-spacing:1px}";
  if (chain)
  {
    for (int depth = 8; depth > 0; depth--)
      body = std::string(depth == 4 ? "<div id=\"middle\">" : "<div>") + body + "</div>";
    sheet += " #top{font-size:16px}";
  }
  return "<html><head><style>" + sheet + rules + "</style></head><body>" + body + "</body></html>";
}

// The widget's inline style given the declaration, and one update from the root. Not inlined, so that an
// instruction count can be taken of it alone (callgrind --toggle-collect).
[[gnu::noinline]] void Restyle(GRPWIDGETPAGE* page, GRPWIDGET* widget, const std::string& declaration)
{
  page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(Wide(declaration).c_str()));
  widget->AddDirty(GRPWIDGETDIRTY_STYLE);
  page->GetRoot()->Update();
}

// A restyle of the widget of the page named target ("body": the parent of the widget named "top"), to
// one of two declarations in turn, and one update from the root; the first change is the "first_ms"
// figure (for the faces, a switch to one never shown before), then the change timed 20 times after 2 that
// are not timed.
void TimeRestyles(benchmark::State& state, const std::string& file, const std::string& page,
                  const char* first, const char* second, const char* target)
{
  std::string fonts;
  if (!FacesFolder(fonts))
  {
    state.SkipWithError("the fonts of the project's set-up are missing");
    return;
  }
  const std::string name(target);
  TimeChanges(
      state, file, page, 2, 20,
      [first, second, fonts, name](GRPWIDGETPAGE* loaded, double& cold)
      {
        GRPWIDGET* found = loaded->FindWidget(Wide(name == "body" ? "top" : name).c_str());
        GRPWIDGET* restyled = found && name == "body" ? found->GetParent() : found;
        if (!restyled)
          return CHANGE();
        const auto restyle = [=](int64_t i) { Restyle(loaded, restyled, i % 2 ? second : first); };
        const STOPWATCH stopwatch;
        restyle(0);
        cold = stopwatch.Seconds();
        // Back to the first declaration's state: the timed changes start from the same one.
        restyle(1);
        return CHANGE([=](int64_t i) { restyle(i); });
      },
      "first_ms", fonts);
  state.counters["bytes"] = static_cast<double>(page.size());
}

// A restyle of the page of about 500 widgets (TopPage) at the block at the top, at the body above it, or
// in the middle of the chain the page then ends with. Kinds that keep the faces (white-space, text-align,
// color, font-size, visibility, border-spacing) make no glyph of a font again, and kinds that switch faces
// use the glyphs of a face shown before; words whose text, font or size are new are merged anew. A colour,
// a visibility or a spacing that no table uses leaves every widget's geometry as it was.
void TopRestyle(benchmark::State& state, const char* first, const char* second, const char* target)
{
  const std::string name(target);
  TimeRestyles(state, name + ".html", TopPage(name == "middle"), first, second, target);
}
BENCHMARK_CAPTURE(TopRestyle, white_space, "white-space:nowrap", "white-space:normal", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, text_align, "text-align:center", "text-align:left", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, color, "color:#204060", "color:#000000", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, font_size, "font-size:18px", "font-size:16px", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, font_weight, "font-weight:bold", "font-weight:normal", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, font_style, "font-style:italic", "font-style:normal", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, font_family, "font-family:DejaVu Sans", "font-family:Liberation Sans", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, visibility, "visibility:hidden", "visibility:visible", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
// The table has a spacing of its own: the block's reaches no widget's geometry.
BENCHMARK_CAPTURE(TopRestyle, border_spacing, "border-spacing:6px", "border-spacing:0px", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, font_size_middle_of_chain, "font-size:18px", "font-size:16px", "middle")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
// The indent of the first word of every element below that takes it.
BENCHMARK_CAPTURE(TopRestyle, text_indent, "text-indent:20px", "text-indent:0px", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, text_indent_body, "text-indent:20px", "text-indent:0px", "body")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
// The gap after each word but those of the spans, which have their own.
BENCHMARK_CAPTURE(TopRestyle, word_spacing, "word-spacing:4px", "word-spacing:0px", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
// The lines of every paragraph laid out again in another width.
BENCHMARK_CAPTURE(TopRestyle, width, "width:600px", "width:500px", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(TopRestyle, display, "display:inline-block", "display:block", "top")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// A chain of 8 divs one inside the other, each holding a text of three words before the next, the fourth
// named "middle".
std::string ChainPage()
{
  const char* const texts[] = {"the fighter moves", "left and right", "while the score", "rises a round",
                               "ends when life",    "falls to zero",  "player one wins", "press space again"};
  std::string body;
  for (int depth = 7; depth >= 0; depth--)
    body = std::string(depth == 3 ? "<div id=\"middle\">" : "<div>") + texts[depth] + body + "</div>";
  return "<html><head><style>body{font-family:Liberation Sans; font-size:16px; color:#000000}</style></head>"
         "<body>" +
         body + "</body></html>";
}

// A restyle in the middle of that chain, whose words and those of the divs below take it.
void ChainRestyle(benchmark::State& state, const char* first, const char* second)
{
  TimeRestyles(state, "chain-words.html", ChainPage(), first, second, "middle");
}
BENCHMARK_CAPTURE(ChainRestyle, font_size, "font-size:18px", "font-size:16px")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
// Each text split into words, then kept one word, in turn.
BENCHMARK_CAPTURE(ChainRestyle, white_space, "white-space:nowrap", "white-space:normal")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// The block at the top switched to another family and back, two updates, timed 20 times after 2 that
// are not timed; the first switch, to a face never shown, is the "first_ms" figure. Both faces' glyphs
// are made by then: a switch and back should cost at most twice the first switch.
void TopFaceSwitch(benchmark::State& state)
{
  std::string fonts;
  if (!FacesFolder(fonts))
  {
    state.SkipWithError("the fonts of the project's set-up are missing");
    return;
  }
  TimeChanges(
      state, "top.html", TopPage(), 2, 20,
      [](GRPWIDGETPAGE* loaded, double& cold)
      {
        GRPWIDGET* top = loaded->FindWidget(XT("top"));
        if (!top)
          return CHANGE();
        const STOPWATCH stopwatch;
        Restyle(loaded, top, "font-family:DejaVu Sans");
        cold = stopwatch.Seconds();
        Restyle(loaded, top, "font-family:Liberation Sans");
        return CHANGE(
            [=](int64_t)
            {
              Restyle(loaded, top, "font-family:DejaVu Sans");
              Restyle(loaded, top, "font-family:Liberation Sans");
            });
      },
      "first_ms", fonts);
}
BENCHMARK(TopFaceSwitch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The first widget of the tag, depth first from the widget; null when none.
GRPWIDGET* FirstOfTag(GRPWIDGET* widget, const XCHAR* tag)
{
  if (widget->GetTag().Compare(tag) == 0)
    return widget;
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
  {
    GRPWIDGET* found = FirstOfTag(widget->GetChildren().Get(i), tag);
    if (found)
      return found;
  }
  return nullptr;
}

// A subtree made outside the page, a div holding a span with text, linked into the first cell of the
// table of the page of about 500 widgets (TopPage), then deleted, in turn, each followed by one update
// from the root; timed 20 times after 2 that are not timed.
void LinkedSubtree(benchmark::State& state)
{
  TimeChanges(state, "linked.html", TopPage(), 2, 20,
              [](GRPWIDGETPAGE* loaded, double&)
              {
                GRPWIDGET* cell = FirstOfTag(loaded->GetRoot(), XT("td"));
                if (!cell)
                  return CHANGE();
                const std::shared_ptr<GRPWIDGET*> linked = std::make_shared<GRPWIDGET*>(nullptr);
                return CHANGE(
                    [=](int64_t)
                    {
                      if (*linked)
                      {
                        delete *linked;
                        *linked = nullptr;
                      }
                      else
                      {
                        GRPWIDGET* div = loaded->CreateWidget(XT("div"), XT(""), XT(""), XT(""), XT(""));
                        GRPWIDGET* span =
                            loaded->CreateWidget(XT("span"), XT(""), XT(""), XT(""), XT("linked words"));
                        if (!div || !span || !div->AddChild(span) || !cell->AddChild(div))
                          return;
                        *linked = div;
                      }
                      loaded->GetRoot()->Update();
                    });
              });
}
BENCHMARK(LinkedSubtree)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The pointer moved to a point of the page: every widget leaves its hover and those that hold the point
// take it, then one update from the root, as a frame's input and update do. Not inlined, so that an
// instruction count can be taken of it alone (callgrind --toggle-collect).
[[gnu::noinline]] void MovePointer(GRPWIDGETPAGE* page, float x, float y)
{
  GRPWIDGET* root = page->GetRoot();
  root->SetStateAt(GRPWIDGETSTATE_NONE, x, y);
  root->SetStateAt(GRPWIDGETSTATE_HOVER, x, y);
  root->Update();
}

// The widgets of the tag, depth first from the widget.
void AllOfTag(GRPWIDGET* widget, const XCHAR* tag, std::vector<GRPWIDGET*>& found)
{
  if (widget->GetTag().Compare(tag) == 0)
    found.push_back(widget);
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    AllOfTag(widget->GetChildren().Get(i), tag, found);
}

// The pointer moved over every widget of the tag on the page in turn, to the point left pixels from its
// left side and at half its height, where it stands on the page loaded and updated, before any hover;
// each move timed after 20 that are not timed.
void TimePointer(benchmark::State& state, const std::string& file, const std::string& content,
                 const XCHAR* tag, float left)
{
  TimeChanges(state, file, content, 20, 200,
              [tag, left](GRPWIDGETPAGE* loaded, double&)
              {
                loaded->GetRoot()->Update();
                std::vector<GRPWIDGET*> targets;
                AllOfTag(loaded->GetRoot(), tag, targets);
                std::vector<std::pair<float, float>> points;
                for (GRPWIDGET* target : targets)
                {
                  if (!target->GetNode())
                    return CHANGE();
                  target->GetNode()->UpdateWorldMatrix();
                  const GRPVECTOR position = target->GetNode()->GetWorldPosition();
                  points.emplace_back(position.x + left, position.y + 0.5f * target->GetBox().height);
                }
                if (points.empty())
                  return CHANGE();
                return CHANGE(
                    [=](int64_t i)
                    {
                      const std::pair<float, float>& point = points[static_cast<size_t>(i) % points.size()];
                      MovePointer(loaded, point.first, point.second);
                    });
              });
}

// The pointer moved across the 8 divs around the page of about 500 widgets (TopPage) and the block at its
// top, each div's own left strip in turn (its padding, which the div inside it does not cover), so that
// the divs from the outermost to the one under the pointer hover; their rule gives them a colour, which
// the words take, and a width.
void PointerChain(benchmark::State& state)
{
  TimePointer(state, "pointer-chain.html",
              TopPage(true, " div{padding-left:4px} div:hover{color:#c04000; width:900px}"), XT("div"), 2.0f);
}
BENCHMARK(PointerChain)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The pointer moved across every cell of the table of that page, to the middle of its height, where the
// cells the table lays over it hover too; their rule gives them a background and a colour, which their
// words take.
void PointerTable(benchmark::State& state)
{
  TimePointer(state, "pointer-table.html",
              TopPage(false, " td:hover{background-color:#ffe0a0; color:#c04000}"), XT("td"), 2.0f);
}
BENCHMARK(PointerTable)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
} // namespace
