// Words drawn by the widget pass into a window and read back: their glyphs land inside the boxes the
// layout gave them, upright and on their baseline; underlines run along the bottom of each word; text
// shadows fall at their offset behind the glyphs; a page changed after its load draws as the page
// loaded fresh in its final state.
#include "GRPFrameStatistics.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderProgram.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "XPathsManager.h"

#include "../graphics/render/GRPTestGraphicsFactory.h"
#include "../graphics/render/PassSceneTestSupport.h"
#include "WidgetTestSupport.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// GoogleTest takes ownership of the environment and must be given it before the tests run;
// initialising a namespace-scope constant does that before main. The pointer itself is not read
// again.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// Both DejaVu faces are system files at fixed paths. SetUp copies them, so a machine without them
// fails there and not later with a wrong font.
const std::string DEJAVUSANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DEJAVUSANSBOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The window, the read-back buffers and the row flip in At share these two sizes. One frame is 800
// * 600 * 4 = 1,920,000 bytes of RGBA.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
// Pixels per font unit at 32 pixels.
constexpr double SCALE = 3.375 * 32.0 / 6853.0;
// Of the default font, as fontTools reads it: the hhea ascent, and the top of "l", "d" and "h".
constexpr double ASCENT = 1854.0;
constexpr double ASCENDER = 1466.0;

// Each paragraph has colours no other uses: green, yellow, and blue with a red shadow. The tests
// search the whole window for stray ink by colour alone, so a new paragraph that reused one of
// them would break those counts.
const char* const PAGE = "<html><head><style>"
                         "p{font-family:Liberation Sans; font-size:32px; margin-left:20px; width:700px}"
                         " #plain{color:#00ff00} #under{color:#ffff00; text-decoration:underline}"
                         " #shade{color:#0000ff; text-shadow:5px 4px #ff0000}"
                         "</style></head><body>"
                         "<p id=\"plain\">Text lands where laid</p><p id=\"under\">Lines under words</p>"
                         "<p id=\"shade\">Shaded with shadows</p></body></html>";

// A word's box in page pixels.
struct BOX
{
  // The top left corner and the size, with y growing downward. The position is a world position,
  // not one relative to the paragraph.
  float x, y, w, h;
  // A pixel is tested by its centre, edges included, against the box moved by dx, dy and widened
  // by margin on all sides. With x = 20, w = 10 and no margin, pixel 20 (centre 20.5) is held and
  // pixel 30 (centre 30.5) is not.
  bool Holds(int px, int py, float margin, float dx = 0.0f, float dy = 0.0f) const
  {
    return px + 0.5f >= x + dx - margin && px + 0.5f <= x + dx + w + margin && py + 0.5f >= y + dy - margin &&
           py + 0.5f <= y + dy + h + margin;
  }
};

// The colours At can tell apart. NONE is the background as well as the blended pixels at glyph
// edges, so counts of an ink take in only its nearly pure pixels.
enum class INK
{
  NONE,
  GREEN,
  YELLOW,
  BLUE,
  RED,
};

// The window, its context and the shader library are opened once for the suite, while each test
// builds its own folder, managers and scene and takes them down again. The tests can therefore run
// in any order.
class GRPWidgetTextGLTest : public ::testing::Test
{
protected:
  // The graphics factory is in place before the window is made, and the shaders are set up only
  // once a context exists. A failed opening is kept in a flag, which SetUp turns into a failure of
  // each test.
  static void SetUpTestSuite()
  {
    GRPFACTORY::SetInstance(&graphics);
    window = new RenderGLWindow();
    opened = window->Open(WIDTH, HEIGHT);
    if (opened)
      GRPSHADERLIBRARY::GetInstance()->Ini();
  }
  // This undoes SetUpTestSuite backwards: the shader library goes while the window is still open,
  // and the factory pointer is cleared last, when nothing of the window is left.
  static void TearDownTestSuite()
  {
    GRPSHADERLIBRARY::DelInstance();
    window->Close();
    delete window;
    window = nullptr;
    GRPFACTORY::SetInstance(nullptr);
  }

  // A failed ASSERT here returns at once and GoogleTest skips the test's body, but TearDown still
  // runs. The members it uses therefore need values that hold before SetUp has reached them.
  void SetUp() override
  {
    ASSERT_TRUE(opened) << "no window or GL context";
    GRPOPENGLSTATE::ResetState();
    // mkdtemp writes the unique name over the six X in place, so this has to be a writable array
    // and must end in exactly those letters.
    char pattern[] = "/tmp/ostrel-widgets-text-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // File names are appended to the folder directly, hence the slash at its end.
    folder = std::string(pattern) + "/";
    // The temporary stream is closed at the end of the statement, so the page is completely on
    // disk before anything loads it.
    std::ofstream(folder + "text.html") << PAGE;
    // The pages are created by bare names such as text.html, and this is the folder those names
    // are meant to be found in.
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, widgettest::U(folder).c_str());
    // The engine's font and a second family with a bold face, for pages whose font changes.
    const std::string fonts = folder + "fonts/";
    // The commands are joined by &&, so the result is 0 only if the folder was made and all three
    // fonts were copied. The test uses copies in its own folder, which leaves the set of fonts it
    // can see fixed.
    ASSERT_EQ(std::system(("mkdir '" + fonts + "' && cp '" + widgettest::FontsFolder() + "arial.ttf' '" +
                           DEJAVUSANS + "' '" + DEJAVUSANSBOLD + "' '" + fonts + "'")
                              .c_str()),
              0);
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS,
                                                 widgettest::U(fonts).c_str());
    GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(widgettest::U(folder).c_str()));
    ASSERT_TRUE(GRPOBJECTBUILDER::GetInstance()->Ini());
    // The scene is made last, after the managers it may call on, and is the first thing TearDown
    // deletes.
    scene = new GRPSCENE(window->GetScreen());
    ASSERT_TRUE(
        scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA | GRPSCENESETUP_VIEWPORT));
  }

  // The scene goes before the managers its passes and pages came from. Deleting the managers too
  // makes the next test start without materials, fonts paths or passes left over from this one.
  void TearDown() override
  {
    delete scene;
    GRPPASSMANAGER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    XPATHSMANAGER::DelInstance();
    // The wrapper's notion of the current program and GL's own binding are reset together. If only
    // one were, the next test could take a program for bound that is not.
    GRPSHADERPROGRAM::ResetCurrent();
    glUseProgram(0);
    // GL keeps an error until it is read, so this one check at the end speaks for the GL calls
    // made during the whole test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The folder holds the pages and the copied fonts, so it is removed with all its contents. The
    // quotes keep the path a single argument.
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // The page drawn by a widget pass over black (twice: the first frame loads it), read back.
  GRPWIDGETPAGE* Draw()
  {
    // The cast gives null both when no pass was made and when it is of another type. Draw then
    // returns null, which the tests check before they use the page.
    GRPWIDGETPASS* pass = dynamic_cast<GRPWIDGETPASS*>(scene->CreatePass(XT("widget"), 300, false));
    if (!pass)
      return nullptr;
    // With an empty mask the pass clears no buffer of its own and draws over the black that
    // ClearFrame lays down. At depends on that black, since the glyph colours are read as they
    // blend with it.
    pass->SetClearMask(0);
    pass->CreatePage(XT("text.html"));
    scene->AddPass(pass, false);
    for (int frame = 0; frame < 2; frame++)
    {
      GRPFRAMESTATISTICS::StartFrame();
      ClearFrame(0.0f, 0.0f, 0.0f);
      scene->Render();
    }
    glFinish();
    // glReadPixels writes width * height * 4 bytes through the bare pointer, so the buffer needs
    // its full size first.
    pixels.assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0);
    // Rows are to follow each other without padding, as At computes its offsets. A row of 800 * 4
    // = 3200 bytes needs none at any alignment GL allows, but saying so keeps the read independent
    // of state set elsewhere.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The rows arrive bottom first, the reverse of page coordinates. They are stored as they come
    // and At turns them round.
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The page still belongs to the live scene's pass, so it can be questioned for its boxes only
    // until the scene is deleted.
    return pass->GetCurrentPage();
  }

  // What a drawn page shows: the layout of its widgets and the pixels read back, and whether an update
  // of its tree stopped before it settled.
  struct DRAWN
  {
    // A textual form of the widget tree's layout. It stays empty when the scene, the pass or the
    // page could not be made, which the comparing test treats as a failure.
    std::string layout;
    // Kept apart from the fixture's own pixels, so that two drawings can be held and compared side
    // by side.
    std::vector<uint8_t> pixels;
    // Filled in by DrawPage from the trace messages, not by DrawPageFrames.
    bool unsettled = false;
  };

  // The page drawn over black by a widget pass of a scene of its own, for four frames: the first loads
  // it, and change (when given) runs before each of the others with the frame's number. The pixels are
  // read after the last frame.
  DRAWN DrawPage(const std::string& html, const std::function<void(GRPWIDGETPAGE*, int)>& change)
  {
    // Messages of an earlier drawing would otherwise be counted against this one.
    widgettest::Traced().clear();
    // The sink is global, so it is set only around the frames and taken off before the result is
    // examined. The frames are in a function of their own so that its early returns also pass
    // through the line that removes the sink.
    XTRACE::SetSink(widgettest::KeepUnsettled);
    DRAWN drawn = DrawPageFrames(html, change);
    XTRACE::SetSink(nullptr);
    // This rests on the wording of the engine's message: if that text changed, unsettled would
    // stay false for every page.
    drawn.unsettled = widgettest::Traced().find("did not settle") != std::string::npos;
    return drawn;
  }

  // Everything a former page could leave behind in the scene and the pass manager is thrown away
  // first, so a drawing depends only on its HTML and its change.
  DRAWN DrawPageFrames(const std::string& html, const std::function<void(GRPWIDGETPAGE*, int)>& change)
  {
    // This is the scene SetUp made or the one of the call before. The new one takes its place in
    // the member, so TearDown deletes the last of them; the pass manager follows the scene, as it
    // does there.
    delete scene;
    GRPPASSMANAGER::DelInstance();
    scene = new GRPSCENE(window->GetScreen());
    DRAWN drawn;
    if (!scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA | GRPSCENESETUP_VIEWPORT))
      return drawn;
    // Each call writes over the same file, and opening it for output empties it first, so nothing
    // of a longer former page remains at its end.
    std::ofstream(folder + "changed.html") << html;
    GRPWIDGETPASS* pass = dynamic_cast<GRPWIDGETPASS*>(scene->CreatePass(XT("widget"), 300, false));
    if (!pass)
      return drawn;
    pass->SetClearMask(0);
    pass->CreatePage(XT("changed.html"));
    scene->AddPass(pass, false);
    // Changed and fresh pages are both drawn for four frames. A change made before frame 1 has
    // frames 1, 2 and 3 to settle in before the pixels are read.
    for (int frame = 0; frame < 4; frame++)
    {
      // Frame 0 is left out because the page is loaded only while it is drawn; before that there
      // are no widgets to change. An empty function means the page is only loaded and drawn.
      if (frame > 0 && change)
        change(pass->GetCurrentPage(), frame);
      GRPFRAMESTATISTICS::StartFrame();
      ClearFrame(0.0f, 0.0f, 0.0f);
      scene->Render();
    }
    glFinish();
    drawn.pixels.assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, drawn.pixels.data());
    // The layout is taken after the last frame, so it belongs to the same state as the pixels.
    // Without a page or a root it is left empty.
    if (pass->GetCurrentPage() && pass->GetCurrentPage()->GetRoot())
      drawn.layout = widgettest::Layout(pass->GetCurrentPage()->GetRoot());
    return drawn;
  }

  // The colour at a page pixel (y downward).
  INK At(int x, int y) const
  {
    // Page row 0 is the last row read: for x = 0, y = 0 the offset is (599 * 800 + 0) * 4 =
    // 1,916,800. Nothing is clamped, so the caller keeps x and y inside the window.
    const uint8_t* p = &pixels[(static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + static_cast<size_t>(x)) * 4];
    // A channel counts as on above 200 and as off below 60. Between the two it is neither, so an
    // edge pixel such as (0, 128, 0) matches no ink.
    const bool r = p[0] > 200, g = p[1] > 200, b = p[2] > 200;
    const bool rl = p[0] < 60, gl = p[1] < 60, bl = p[2] < 60;
    // Each of the four tests demands that some channel be off which another demands be on, so at
    // most one can match and their order does not matter.
    if (g && rl && bl)
      return INK::GREEN;
    if (r && g && bl)
      return INK::YELLOW;
    if (b && rl && gl)
      return INK::BLUE;
    if (r && gl && bl)
      return INK::RED;
    return INK::NONE;
  }

  // The boxes of the words of a paragraph, from the layout.
  static std::vector<BOX> Boxes(GRPWIDGETPAGE* page, const char* id)
  {
    // An unknown id gives an empty list. The tests therefore check the number of words before they
    // index into it.
    std::vector<BOX> boxes;
    GRPWIDGET* widget = page->FindWidget(widgettest::U(id).c_str());
    // The layout has made each word of the paragraph a child widget of its own, so "Text lands
    // where laid" gives four boxes, in reading order.
    for (uint32_t i = 0; widget && i < widget->GetChildren().GetSize(); i++)
    {
      GRPWIDGET* word = widget->GetChildren().Get(i);
      // The world position is read from the node's matrix, so that is brought up to date first;
      // otherwise the box could show where the word was before its last move.
      word->GetNode()->UpdateWorldMatrix();
      const GRPVECTOR at = word->GetNode()->GetWorldPosition();
      boxes.push_back({at.x, at.y, word->GetBox().width, word->GetBox().height});
    }
    return boxes;
  }

  // Pixels of the colour in the box (moved by dx, dy), and outside every box of the list (with a margin
  // for glyphs that reach past their pen advance).
  int CountInside(const BOX& box, INK ink, float dx = 0.0f, float dy = 0.0f) const
  {
    int count = 0;
    // The loops cover the box rounded outward to whole pixels and cut to the window, and Holds
    // decides at the edges. With x = 20.6 and w = 10 columns 20 to 30 are visited: 20 is dropped,
    // as 20.5 is left of the box, and 30 is kept, as 30.5 is within 30.6.
    for (int y = std::max(0, static_cast<int>(box.y + dy)); y < std::min(HEIGHT, static_cast<int>(box.y + dy + box.h) + 1); y++)
      for (int x = std::max(0, static_cast<int>(box.x + dx)); x < std::min(WIDTH, static_cast<int>(box.x + dx + box.w) + 1); x++)
        count += At(x, y) == ink && box.Holds(x, y, 0.0f, dx, dy);
    return count;
  }
  int CountOutside(const std::vector<BOX>& boxes, INK ink, float dx = 0.0f, float dy = 0.0f) const
  {
    // The whole window is searched, not just the surroundings of the paragraph, so a glyph thrown
    // far from its place is found as well.
    int count = 0;
    for (int y = 0; y < HEIGHT; y++)
      for (int x = 0; x < WIDTH; x++)
      {
        if (At(x, y) != ink)
          continue;
        // One box is enough to account for a pixel. The margin of 2 allows a glyph to lean
        // slightly over its box; an empty list would make each pixel of the ink count as outside.
        bool inside = false;
        for (const BOX& box : boxes)
          inside = inside || box.Holds(x, y, 2.0f, dx, dy);
        count += !inside;
      }
    return count;
  }

  // The factory is handed the address of this object, so it is static and outlives every window
  // and scene of the suite.
  static inline GRPTESTGRAPHICSFACTORY graphics;
  static inline RenderGLWindow* window = nullptr;
  static inline bool opened = false;
  // Ends in a slash once SetUp has made it, and is empty until then.
  std::string folder;
  // Owned by the fixture. It is null until SetUp gets that far, and deleting null does nothing, so
  // TearDown needs no check.
  GRPSCENE* scene = nullptr;
  // The last frame that Draw read, and the only pixels At and the counting functions look at.
  // DrawPage does not touch them.
  std::vector<uint8_t> pixels;
};
} // namespace

TEST_F(GRPWidgetTextGLTest, GlyphsLandInTheirWordsBoxesOnTheBaseline)
{
  GRPWIDGETPAGE* page = Draw();
  ASSERT_NE(page, nullptr);
  const std::vector<BOX> words = Boxes(page, "plain");
  ASSERT_EQ(words.size(), 4u);
  for (size_t i = 0; i < words.size(); i++)
  {
    const BOX& word = words[i];
    // Some ink is not enough: at least 8 percent of the box must be nearly pure green, which a few
    // stray pixels could not reach. For a box of 60 by 36 that is more than 172 pixels.
    EXPECT_GT(CountInside(word, INK::GREEN), static_cast<int>(0.08f * word.w * word.h)) << "word " << i;
    // Rows of ink: from the top of the tallest letters to the baseline (no letter goes below it).
    int top = HEIGHT, bottom = -1;
    // At is called here without clamping, which holds because the paragraphs of this page lie well
    // inside the window. The start values of top and bottom make a word without any ink fail both
    // checks below.
    for (int y = static_cast<int>(word.y); y < static_cast<int>(word.y + word.h) + 1; y++)
      for (int x = static_cast<int>(word.x); x < static_cast<int>(word.x + word.w) + 1; x++)
        if (At(x, y) == INK::GREEN)
        {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    // The ascent is measured from the top of the box, so the tallest letters start (1854 - 1466) *
    // 0.01576 = 6.1 pixels below it. "Text" has no l, d or h, so the tolerance of one pixel must
    // also cover its T. Glyphs drawn upside down would miss this row.
    EXPECT_NEAR(top, word.y + (ASCENT - ASCENDER) * SCALE, 1.0) << "word " << i;
    // The baseline lies 1854 * 0.01576 = 29.2 pixels below the top of the box. bottom is the index
    // of the last inked row, and adding 1 gives that row's lower edge, which is what meets the
    // baseline.
    EXPECT_NEAR(bottom + 1, word.y + ASCENT * SCALE, 1.0) << "word " << i;
  }
  // The words together account for all the green in the window, so no glyph is drawn twice or in
  // another place.
  EXPECT_EQ(CountOutside(words, INK::GREEN), 0);
  // The words stand on one line, in order, the paragraph's margin in from the left.
  EXPECT_FLOAT_EQ(words[0].x, 20.0f);
  for (size_t i = 1; i < words.size(); i++)
  {
    // The words share one top edge, since they have the same font and stand on the same line.
    EXPECT_FLOAT_EQ(words[i].y, words[0].y);
    // Strictly greater, because a space must be left between the end of one word and the start of
    // the next.
    EXPECT_GT(words[i].x, words[i - 1].x + words[i - 1].w);
  }
}

TEST_F(GRPWidgetTextGLTest, UnderlinesRunAlongTheBottomOfEachWord)
{
  GRPWIDGETPAGE* page = Draw();
  ASSERT_NE(page, nullptr);
  const std::vector<BOX> words = Boxes(page, "under");
  ASSERT_EQ(words.size(), 3u);
  for (size_t i = 0; i < words.size(); i++)
  {
    const BOX& word = words[i];
    // The expected thickness is a tenth of the word's height in whole pixels: a height of 36 gives
    // 3.6 and so 3.
    const float thickness = std::floor(word.h / 10.0f);
    // From three pixels on the line has a middle row that its blended edges do not reach. The row
    // sampled next relies on it, so this stops the test if the font becomes too small.
    ASSERT_GE(thickness, 3.0f);
    // The line starts at the bottom edge of the box and goes down from there, so its middle is
    // half a thickness lower. For y = 50, h = 36 and thickness 3 that is 87.5, and row 87 is read.
    const int row = static_cast<int>(word.y + word.h + thickness / 2.0f);
    int covered = 0;
    // The first column and the one where the word ends may be covered only in part, so both are
    // left out. For x = 20.4 and w = 50 the columns 21 to 69 are read.
    for (int x = static_cast<int>(word.x) + 1; x < static_cast<int>(word.x + word.w); x++)
      covered += At(x, row) == INK::YELLOW;
    // Every column read must be yellow, so a gap anywhere in the line fails. In the example above
    // that is 70 - 20 - 1 = 49 columns.
    EXPECT_EQ(covered, static_cast<int>(word.x + word.w) - static_cast<int>(word.x) - 1) << "word " << i;
    // Nothing beyond the line's thickness, nor past the word's ends.
    EXPECT_NE(At(static_cast<int>(word.x + word.w / 2), static_cast<int>(word.y + word.h + thickness) + 1), INK::YELLOW);
    // Two pixels past the end lies in the space before the next word: the line belongs to each
    // word and does not run on through the spaces.
    EXPECT_NE(At(static_cast<int>(word.x + word.w) + 2, row), INK::YELLOW) << "word " << i;
  }
}

TEST_F(GRPWidgetTextGLTest, ShadowsFallAtTheirOffsetBehindTheGlyphs)
{
  GRPWIDGETPAGE* page = Draw();
  ASSERT_NE(page, nullptr);
  const std::vector<BOX> words = Boxes(page, "shade");
  ASSERT_EQ(words.size(), 3u);
  for (size_t i = 0; i < words.size(); i++)
  {
    // Blue is the glyphs' own colour, so the words themselves are still drawn where a shadow is
    // asked for.
    EXPECT_GT(CountInside(words[i], INK::BLUE), 0) << "word " << i;
    // The box is moved by the 5px and 4px of the style, since each shadow is the word drawn again
    // at that offset.
    EXPECT_GT(CountInside(words[i], INK::RED, 5.0f, 4.0f), 0) << "word " << i;
  }
  EXPECT_EQ(CountOutside(words, INK::BLUE), 0);
  // Red is measured against the moved boxes only. A shadow with the wrong offset, such as one
  // going up instead of down, would leave red above or beside them.
  EXPECT_EQ(CountOutside(words, INK::RED, 5.0f, 4.0f), 0);
  // Where glyph and shadow overlap, the glyph is on top: a blue pixel 5, 4 before a pixel puts the
  // shadow on that pixel, which still shows blue.
  const BOX& first = words[0];
  // Both loops start inside the box by the shadow's offset, so the pixel looked up at x - 5, y - 4
  // never lies before the word's first row or column.
  int overlap = 0;
  for (int y = static_cast<int>(first.y) + 4; y < static_cast<int>(first.y + first.h); y++)
    for (int x = static_cast<int>(first.x) + 5; x < static_cast<int>(first.x + first.w); x++)
      overlap += At(x, y) == INK::BLUE && At(x - 5, y - 4) == INK::BLUE;
  // If the shadow were drawn over the glyphs, these pixels would be red and the count would come
  // to 0.
  EXPECT_GT(overlap, 0);
}

namespace
{
// The widget of the page's test element.
GRPWIDGET* Changed(GRPWIDGETPAGE* page)
{
  // The widget is looked up again at each call, so no pointer is kept from one frame to the next.
  // A page that failed to load gives null, which the callers check.
  return page ? page->FindWidget(XT("t")) : nullptr;
}

// Declarations added to the element's style attribute, applied at once, as a program restyles it.
void Restyle(GRPWIDGETPAGE* page, const char* declarations)
{
  GRPWIDGET* widget = Changed(page);
  // In a helper ASSERT returns only from the helper: the failure is recorded, the null widget is
  // not used, and the test goes on to its drawing.
  ASSERT_NE(widget, nullptr);
  // The declarations go into the style the element already has, so what they do not name stays as
  // it was.
  page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(declarations));
  // Changing the inline style does not by itself bring the widget up to date; the mark asks for
  // its style to be worked out again at the next update. With empty declarations the mark is the
  // whole effect, which one case uses to see that a second working out gives the same sizes.
  widget->AddDirty(GRPWIDGETDIRTY_STYLE);
}

// Declarations added to the style attribute of the widget of that id, as Restyle does for t.
void RestyleWidget(GRPWIDGETPAGE* page, const char* id, const char* declarations)
{
  // The id is printed with the failure, because the cases that use this change widgets other than
  // t.
  GRPWIDGET* widget = page ? page->FindWidget(widgettest::U(id).c_str()) : nullptr;
  ASSERT_NE(widget, nullptr) << id;
  page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(declarations));
  widget->AddDirty(GRPWIDGETDIRTY_STYLE);
}

// The state has to be set anew before each frame that is to show it. Cases for a lasting hover
// call this every frame, while those wrapped in once set it for frame 1 and expect the plain rule
// again by the last frame.
void Hover(GRPWIDGETPAGE* page)
{
  ASSERT_NE(Changed(page), nullptr);
  Changed(page)->SetState(GRPWIDGETSTATE_HOVER);
}

void Text(GRPWIDGETPAGE* page, const XCHAR* text)
{
  ASSERT_NE(Changed(page), nullptr);
  // SetText is expected to succeed for an empty text and for the text the element already has, as
  // some cases give both.
  EXPECT_TRUE(Changed(page)->SetText(text));
}

// A widget made by the page and added to t as its last child, as a program adds one after the load.
void Add(GRPWIDGETPAGE* page, const XCHAR* tag, const XCHAR* classes, const XCHAR* text)
{
  ASSERT_NE(Changed(page), nullptr);
  // The cases name the tag among the classes too, as in "div box" for a div of class box, so that
  // the new widget takes the same rules as one parsed from the page.
  GRPWIDGET* widget = page->CreateWidget(tag, XT(""), classes, XT(""), text);
  ASSERT_NE(widget, nullptr);
  // The widget has no parent until this call and is laid out first in the frame drawn after it.
  // Being added last puts it behind the element's words and its other children.
  EXPECT_TRUE(Changed(page)->AddChild(widget));
}
} // namespace

// A page changed after its load (its element t restyled, hovered and left, or given new text, or a child
// deleted or added) lays out and draws as the page loaded fresh in the state it ends in, and every update
// of it settles: decorations come and go with their rule, the text properties and the visibility of t
// reach its descendants, percentages are of the sizes the rules give from the load on and follow a
// restyled parent, a new vertical alignment places t on its line again, what held longer text or larger
// glyphs gives its room back, and inline children are grouped around the blocks that are left or added.
TEST_F(GRPWidgetTextGLTest, PagesChangedAfterTheirLoadDrawAsLoadedFresh)
{
  // The family is the body's, so that the words of every element inherit what their ancestors declare.
  const std::string common = "body{font-family:Liberation Sans; color:#ffff00; font-size:24px}"
                             " .box{display:block; width:30px; height:20px; background-color:#ff0000}"
                             " #t{background-color:#0000ff}";
  // Words directly beside a block, so that they have to be kept in a run of their own and do not
  // share a line with the box.
  const std::string held = "<div id=\"t\">held words<div class=\"box\"/></div>";
  // Long enough to break into several lines in the narrow boxes of the cases. Replacing it by
  // "short" must therefore give back height as well as width.
  const std::string longer = "a much longer text than the last";
  const std::string longest = longer + " one was";
  // An element whose words, and those of its descendants, take what it declares of their text: a block
  // with a border and shadows, an underlined span, and words with a size, colour and family of their own.
  const std::string nested =
      "<div id=\"t\">own words<p>inner words</p><span>span words <b class=\"own\">own size</b>"
      "</span></div>";
  // The element of class own declares its size, colour and family, so a change of those in t must
  // stop there, while line height, spacing or alignment still go through. The space at the end
  // lets a rule for t be appended directly.
  const std::string descendants = "p{border:2px solid; text-shadow:3px 3px} span{text-decoration:underline}"
                                  " .own{font-size:30px; color:#00ff00; font-family:Liberation Sans} ";
  // Runs of inline children held apart by blocks, one of which is deleted.
  const std::string runs =
      "<div id=\"t\"><b>a</b><div class=\"box\"/><i>b</i><div id=\"gone\" class=\"box\"/>"
      "<u>c</u></div>";
  // The widget is deleted outright, without telling t first. Its parent has to drop it, join the
  // runs on both sides and lay itself out again.
  const auto gone = [](GRPWIDGETPAGE* page) { delete page->FindWidget(XT("gone")); };
  // A table of a declared height in an inline element whose width is a percentage, its second row empty.
  const std::string hightable = ".c0{height:144px;} .c1{width:15%;} #e5{width:268px;}";
  // The argument is put into the second row's tag as it stands, so it needs its leading space, as
  // in " class=\"c0\"". The same row can so get its height from a class, from a style attribute,
  // or not at all.
  const auto tablerows = [](const std::string& second)
  {
    return "<b id=\"e1\" class=\"c1\"><table id=\"e2\" class=\"c0\"><tr id=\"e3\"><td id=\"e4\"><p id=\"e5\" />"
           "</td></tr><tr id=\"e6\"" + second + " /></table></b>";
  };
  // Sizes and spacings declared two and three times, in pixels and percentages, over a block, its
  // words and a table.
  const std::string redeclared =
      "div{max-width:324px;margin-top:14px;} p{padding:3px;padding-left:15px;max-width:352px;}"
      " span{height:111px;padding:0px;} span{padding-right:18px;} b{width:35%;} td{max-width:50%;}"
      " td{padding-left:13px;padding-left:40%;width:41px;} table{padding-bottom:9px;}"
      " tr{margin-right:7px;width:338px;max-width:95%;} tr{margin-top:95%;}"
      " tr{width:10%;height:25%;max-height:150px;} .c2{margin-right:20px;padding-bottom:2px;}"
      " #e2{height:121px;max-width:45%;height:107px;} #e2{padding-right:10px;padding-top:8px;}";
  // The style attributes name properties the rules also set, among them the heights and widths of
  // the table and its row. The page is compared with a second load of itself, so the case is about
  // settling and about giving the same result twice.
  const std::string redeclaredbody =
      "<div id=\"e0\" class=\"c2\" style=\"padding-bottom:7px;padding-top:5px;\">go layout a shrink boxes word"
      " WWWWWW<table id=\"e1\" class=\"c1\" style=\"height:2px;margin-bottom:19px;max-height:36px;\">"
      "<tr id=\"e2\" class=\"c0\" style=\"width:10%;\"><td id=\"e3\" class=\"c2\">iiii go iiii</td></tr>"
      "</table></div>";
  // A cell spanning two columns above three cells, in a table of a declared width.
  const auto cells = [](const std::string& spanning, const std::string& first)
  {
    // Both arguments go into their cells' tags with a leading space, as above. The spanning cell
    // shares its two columns with c3 and c4, so a width declared on one row has to be reflected in
    // the other.
    return "<table id=\"tb\" style=\"width:300px\"><tr id=\"r1\"><td id=\"c1\" colspan=\"2\"" + spanning +
           ">spanning cell</td><td id=\"c2\">x</td></tr><tr id=\"r2\"><td id=\"c3\"" + first +
           ">a</td><td id=\"c4\">b</td><td id=\"c5\">c</td></tr></table>";
  };
  // Words of t beside words of an element that may declare its own text properties.
  const std::string keeps = "<div id=\"t\">own <span>kept words</span></div><p>below</p>";
  // The size declared on the span equals the 24px of the body. Before the change a declared and an
  // inherited size look alike; once t gets 12px the span must still have 24px, which fails if its
  // own declaration was taken for inheritance.
  const std::string keepsown =
      "<div id=\"t\">own <span style=\"font-size:24px\">kept words</span></div><p>below</p>";
  // A block half as wide as t.
  const std::string half = "<div id=\"t\"><div class=\"box\" style=\"width:50%\"/></div><p>below</p>";
  struct CASE
  {
    // Printed with each failure inside the loop, as the only thing that tells the cases apart
    // there.
    const char* name;
    std::string style;
    std::string body;
    // Called before frames 1, 2 and 3 with the frame's number. Null is for pages that are only
    // loaded, whose fresh side then states the same sizes in another way or repeats the page.
    std::function<void(GRPWIDGETPAGE*, int)> change;
    // The state the change should end in, written as a page of its own. It has to be worked out by
    // hand from style and change, and is not derived from them.
    std::string freshstyle;
    std::string freshbody;
  };
  // Turns a change that knows no frames into one that acts before frame 1 alone. The later frames
  // then show whether the page stays as it is without being touched.
  const auto once = [](std::function<void(GRPWIDGETPAGE*)> change)
  {
    // The change is captured by value, since the function returned is stored in the table and
    // called long after the parameter is gone.
    return [change](GRPWIDGETPAGE* page, int frame)
    {
      if (frame == 1)
        change(page);
    };
  };
  // Each entry gives its name, the style and body to load, the change, and the style and body of
  // the expected end. Percentages are checked against pixels worked out by hand: with a height of
  // 160px and a width of 400px, paddings of 10%, 5% and 10% at the top, bottom and left must equal
  // 16px, 8px and 40px. Where the text is replaced, the fresh body has no space before the next
  // tag, because the new text has none at its end.
  const CASE cases[] = {
      {"an underline added by a restyle", "", "<p id=\"t\">Lines under words</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "text-decoration:underline"); }), "",
       "<p id=\"t\" style=\"text-decoration:underline\">Lines under words</p>"},
      {"an underline taken off by a restyle", "#t{text-decoration:underline}",
       "<p id=\"t\">Lines under words</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "text-decoration:none"); }), "#t{text-decoration:none}",
       "<p id=\"t\">Lines under words</p>"},
      {"an underline while hovered", "#t{text-decoration:none} #t:hover{text-decoration:underline}",
       "<p id=\"t\">Lines under words</p>", [](GRPWIDGETPAGE* page, int) { Hover(page); },
       "#t{text-decoration:underline}", "<p id=\"t\">Lines under words</p>"},
      {"an underline after the hover", "#t{text-decoration:none} #t:hover{text-decoration:underline}",
       "<p id=\"t\">Lines under words</p>", once(Hover), "#t{text-decoration:none}",
       "<p id=\"t\">Lines under words</p>"},
      {"an underline of held words added by a restyle", "", held,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "text-decoration:underline"); }),
       "#t{text-decoration:underline}", held},
      {"percentage paddings of the height of the same rule as loaded",
       "#t{height:100px; padding-top:10%; padding-bottom:20%}", "<div id=\"t\">padded</div><p>below</p>",
       nullptr, "#t{height:100px; padding-top:10px; padding-bottom:20px}",
       "<div id=\"t\">padded</div><p>below</p>"},
      {"percentage paddings of the size a later rule gives, as loaded",
       ".pad{padding-top:10%; padding-bottom:5%; padding-left:10%} #t{height:160px; width:400px}",
       "<div id=\"t\" class=\"pad\">padded</div><p>below</p>", nullptr,
       ".pad{padding-top:16px; padding-bottom:8px; padding-left:40px} #t{height:160px; width:400px}",
       "<div id=\"t\" class=\"pad\">padded</div><p>below</p>"},
      {"percentage paddings of the size a later rule gives, restyled",
       ".pad{padding-top:10%; padding-bottom:5%; padding-left:10%} #t{height:160px; width:400px}",
       "<div id=\"t\" class=\"pad\">padded</div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, ""); }),
       ".pad{padding-top:16px; padding-bottom:8px; padding-left:40px} #t{height:160px; width:400px}",
       "<div id=\"t\" class=\"pad\">padded</div><p>below</p>"},
      {"a text made shorter beside inline siblings", "", "<p id=\"t\">" + longer + " <b>x</b></p>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("short")); }), "", "<p id=\"t\">short<b>x</b></p>"},
      {"a text made empty beside inline siblings", "", "<p id=\"t\">" + longer + " <b>x</b></p>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("")); }), "", "<p id=\"t\"><b>x</b></p>"},
      {"a text made shorter beside a block", "", "<div id=\"t\">" + longer + "<div class=\"box\"/></div>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("short")); }), "",
       "<div id=\"t\">short<div class=\"box\"/></div>"},
      {"a text made empty beside a block", "", "<div id=\"t\">" + longer + "<div class=\"box\"/></div>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("")); }), "", "<div id=\"t\"><div class=\"box\"/></div>"},
      {"a text made shorter in a table cell", "td{background-color:#00ff00}",
       "<table><tr><td id=\"t\">" + longer + "</td><td>next</td></tr><tr><td>a</td><td>b</td></tr></table>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("short")); }), "td{background-color:#00ff00}",
       "<table><tr><td id=\"t\">short</td><td>next</td></tr><tr><td>a</td><td>b</td></tr></table>"},
      {"a text made shorter under a declared height", "#t{height:10px}",
       "<div id=\"t\">" + longer + "</div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("short")); }), "#t{height:10px}",
       "<div id=\"t\">short</div><p>below</p>"},
      {"a text made longer beside inline siblings", "", "<p id=\"t\">short <b>x</b></p><p>below</p>",
       once([longer](GRPWIDGETPAGE* page) { Text(page, widgettest::U(longer).c_str()); }), "",
       "<p id=\"t\">" + longer + "<b>x</b></p><p>below</p>"},
      {"a text made longer, on more lines above a block in a box of declared height",
       "#t{width:80px} #high{height:300px}",
       "<div id=\"high\"><p id=\"t\">short</p><div class=\"box\"/></div><p>below</p>",
       once([longer](GRPWIDGETPAGE* page) { Text(page, widgettest::U(longer).c_str()); }),
       "#t{width:80px} #high{height:300px}",
       "<div id=\"high\"><p id=\"t\">" + longer + "</p><div class=\"box\"/></div><p>below</p>"},
      {"a text made shorter in boxes its words had grown past their declared width", ".narrow{width:60px}",
       "<div class=\"narrow\"><div><div id=\"t\">" + longer + "</div></div></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("short")); }), ".narrow{width:60px}",
       "<div class=\"narrow\"><div><div id=\"t\">short</div></div></div><p>below</p>"},
      {"the same text again", "", "<div id=\"t\">" + longer + "<div class=\"box\"/></div>",
       once([longer](GRPWIDGETPAGE* page) { Text(page, widgettest::U(longer).c_str()); }), "",
       "<div id=\"t\">" + longer + "<div class=\"box\"/></div>"},
      {"a child deleted", "", "<div id=\"t\">words <b id=\"gone\">" + longer + "</b></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { delete page->FindWidget(XT("gone")); }), "",
       "<div id=\"t\">words </div><p>below</p>"},
      {"margins made smaller by a restyle", "#t{margin:30px}", "<p id=\"t\">spaced</p><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "margin:5px"); }), "#t{margin:5px}",
       "<p id=\"t\">spaced</p><p>below</p>"},
      {"paddings made smaller by a restyle", "#t{padding-top:30px; padding-left:30px}",
       "<div id=\"t\">padded words<div class=\"box\"/></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "padding-top:5px; padding-left:5px"); }),
       "#t{padding-top:5px; padding-left:5px}",
       "<div id=\"t\">padded words<div class=\"box\"/></div><p>below</p>"},
      {"paddings made larger by a restyle", "#t{padding-top:5px; padding-left:5px}",
       "<div id=\"t\">padded words<div class=\"box\"/></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "padding-top:20px; padding-left:30px"); }),
       "#t{padding-top:20px; padding-left:30px}",
       "<div id=\"t\">padded words<div class=\"box\"/></div><p>below</p>"},
      {"words aligned right in a box narrower than their lines", ".narrow{width:120px}",
       "<div class=\"narrow\"><div id=\"t\">" + longer + "</div></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "text-align:right"); }),
       ".narrow{width:120px} #t{text-align:right}",
       "<div class=\"narrow\"><div id=\"t\">" + longer + "</div></div><p>below</p>"},
      {"the same text again in a box narrower than its lines",
       "body{font-size:20px} #t{border:3px solid #00ff00; padding-top:7px; margin-top:9px}",
       "<div style=\"width:40%\"><p>x</p><div id=\"t\">" + longest + "</div></div><p>below</p>",
       once([longest](GRPWIDGETPAGE* page) { Text(page, widgettest::U(longest).c_str()); }),
       "body{font-size:20px} #t{border:3px solid #00ff00; padding-top:7px; margin-top:9px}",
       "<div style=\"width:40%\"><p>x</p><div id=\"t\">" + longest + "</div></div><p>below</p>"},
      {"an indent restyled in a box narrower than its lines",
       "body{font-size:20px} #t{border:3px solid #00ff00; padding-top:7px; margin-top:9px}",
       "<div style=\"width:40%\"><p>x</p><div id=\"t\">" + longest + "</div></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "text-indent:30px"); }),
       "body{font-size:20px} #t{border:3px solid #00ff00; padding-top:7px; margin-top:9px; text-indent:30px}",
       "<div style=\"width:40%\"><p>x</p><div id=\"t\">" + longest + "</div></div><p>below</p>"},
      {"a grown element in a span hidden by a restyle", "body{font-size:20px}",
       "<div><span>in <b id=\"t\">" + longest + "</b> line</span><div class=\"box\"/><span>more</span></div>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "display:none"); }),
       "body{font-size:20px} #t{display:none}",
       "<div><span>in <b id=\"t\">" + longest +
           "</b> line</span><div class=\"box\"/><span>more</span></div>"},
      {"the same text again in a box lower than what it holds", ".low{width:120px; height:40px}",
       "<div class=\"low\"><p id=\"t\">" + longer + "</p><div class=\"box\"/></div><p>below</p>",
       once([longer](GRPWIDGETPAGE* page) { Text(page, widgettest::U(longer).c_str()); }),
       ".low{width:120px; height:40px}",
       "<div class=\"low\"><p id=\"t\">" + longer + "</p><div class=\"box\"/></div><p>below</p>"},
      {"a border added by a restyle", "", "<div><p id=\"t\">bordered</p><p>beside</p></div>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "border:4px solid #00ff00"); }),
       "#t{border:4px solid #00ff00}", "<div><p id=\"t\">bordered</p><p>beside</p></div>"},
      {"a border made thinner by a restyle", "#t{border:12px solid #00ff00}",
       "<div><p id=\"t\">bordered</p><p>beside</p></div>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "border-width:2px"); }),
       "#t{border:12px solid #00ff00; border-width:2px}", "<div><p id=\"t\">bordered</p><p>beside</p></div>"},
      {"an element taken out of the flow by a restyle", "",
       "<div><p id=\"t\">" + longer + "</p><p>beside</p></div>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "position:absolute"); }), "#t{position:absolute}",
       "<div><p id=\"t\">" + longer + "</p><p>beside</p></div>"},
      {"an element hidden by a restyle", "", "<div><p id=\"t\">" + longer + "</p><p>beside</p></div>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "display:none"); }), "#t{display:none}",
       "<div><p id=\"t\">" + longer + "</p><p>beside</p></div>"},
      {"a font made smaller by a restyle", "#t{font-size:48px}", held,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "font-size:24px"); }), "#t{font-size:24px}", held},
      {"a font made smaller after a hover", "#t{font-size:24px} #t:hover{font-size:48px}", held, once(Hover),
       "#t{font-size:24px} #t:hover{font-size:48px}", held},
      {"a font size restyled, on the words of the element's descendants", descendants + "#t{font-size:40px}",
       nested, once([](GRPWIDGETPAGE* page) { Restyle(page, "font-size:20px"); }),
       descendants + "#t{font-size:20px}", nested},
      {"a font size while hovered, on the words of the element's descendants",
       descendants + "#t:hover{font-size:40px}", nested, [](GRPWIDGETPAGE* page, int) { Hover(page); },
       descendants + "#t{font-size:40px}", nested},
      {"a colour restyled, on the descendants' words, lines, shadows and borders",
       descendants + "#t{color:#00ff00}", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "color:#ff00ff"); }), descendants + "#t{color:#ff00ff}",
       nested},
      {"a colour while hovered, on the descendants' words, lines, shadows and borders",
       descendants + "#t:hover{color:#ff00ff}", nested, [](GRPWIDGETPAGE* page, int) { Hover(page); },
       descendants + "#t{color:#ff00ff}", nested},
      {"a font family restyled, on the words of the element's descendants",
       descendants + "#t{font-family:DejaVu Sans}", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "font-family:Liberation Sans"); }),
       descendants + "#t{font-family:Liberation Sans}", nested},
      {"a bold weight restyled, on the words of the element's descendants",
       descendants + "#t{font-family:DejaVu Sans}", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "font-weight:bold"); }),
       descendants + "#t{font-family:DejaVu Sans; font-weight:bold}", nested},
      {"a line height restyled, on the lines of the element's descendants",
       descendants + "#t{line-height:60px}", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "line-height:30px"); }),
       descendants + "#t{line-height:30px}", nested},
      {"a text alignment restyled, on the lines of the element and its descendants", descendants, nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "text-align:center"); }),
       descendants + "#t{text-align:center}", nested},
      {"a word spacing restyled, on the words of the element and its descendants",
       descendants + "#t{word-spacing:20px}", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "word-spacing:2px"); }),
       descendants + "#t{word-spacing:2px}", nested},
      {"a text indent restyled, on the first words of the element and its descendants",
       descendants + "#t{text-indent:40px}", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "text-indent:10px"); }),
       descendants + "#t{text-indent:10px}", nested},
      {"white space restyled, on the texts of the element and its descendants",
       descendants + "#t{white-space:nowrap}", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "white-space:normal"); }),
       descendants + "#t{white-space:normal}", nested},
      {"an underline restyled, on the element's own words only", descendants, nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "text-decoration:underline"); }),
       descendants + "#t{text-decoration:underline}", nested},
      {"a percentage height restyled after its parent grew", "#t{height:50%}",
       "<div><div id=\"t\" class=\"box\"/></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "width:40px"); }), "#t{height:50%; width:40px}",
       "<div><div id=\"t\" class=\"box\"/></div><p>below</p>"},
      {"a percentage height changed after its parent grew", "#t{height:50%}",
       "<div><div id=\"t\" class=\"box\"/></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "height:25%"); }), "#t{height:25%}",
       "<div><div id=\"t\" class=\"box\"/></div><p>below</p>"},
      {"percentage margins restyled after their parent grew", "#t{margin-top:10%; margin-left:10%}",
       "<div><div id=\"t\" class=\"box\"/><div class=\"box\" style=\"width:100px; height:200px\"/></div>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "width:40px"); }),
       "#t{margin-top:10%; margin-left:10%; width:40px}",
       "<div><div id=\"t\" class=\"box\"/><div class=\"box\" style=\"width:100px; height:200px\"/></div>"},
      {"percentage paddings of a box without a height, its text made shorter",
       "#t{width:100px; padding-top:10%; padding-bottom:20%}",
       "<div id=\"t\">" + longer + "</div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("short")); }),
       "#t{width:100px; padding-top:10%; padding-bottom:20%}", "<div id=\"t\">short</div><p>below</p>"},
      {"the block between two runs deleted", "",
       "<div id=\"t\"><b>bold</b><div id=\"gone\" class=\"box\"/><i>it</i></div>", once(gone), "",
       "<div id=\"t\"><b>bold</b><i>it</i></div>"},
      {"a block between runs deleted, another staying", "", runs, once(gone), "",
       "<div id=\"t\"><b>a</b><div class=\"box\"/><i>b</i><u>c</u></div>"},
      {"the only block deleted beside indented, centred words", "#t{padding-left:20px; text-align:center}",
       "<div id=\"t\">words here<div id=\"gone\" class=\"box\"/></div>", once(gone),
       "#t{padding-left:20px; text-align:center}", "<div id=\"t\">words here</div>"},
      {"a block deleted beside words, then the text emptied and given again", "",
       "<div id=\"t\">words<div id=\"gone\" class=\"box\"/><b>x</b></div>",
       [gone](GRPWIDGETPAGE* page, int frame)
       {
         // Deleting the block leaves the words and the b in one run. The text is then changed
         // while that joining is still to be laid out.
         if (frame == 1)
           gone(page);
         // The frames give "new words", an empty text, and "new words" again. The words' place
         // before the b thus has to be given up and found again, ending in the state of the fresh
         // page.
         Text(page, frame == 2 ? XT("") : XT("new words"));
       },
       "", "<div id=\"t\">new words<b>x</b></div>"},
      {"an inline element restyled to a block among inline siblings", "",
       "<div><b>a</b><span id=\"t\">x</span><i>b</i></div>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "display:block"); }), "#t{display:block}",
       "<div><b>a</b><span id=\"t\">x</span><i>b</i></div>"},
      {"a block restyled to inline between runs", "#t{display:block}",
       "<div><b>a</b><span id=\"t\">x</span><i>b</i></div>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "display:inline"); }), "#t{display:inline}",
       "<div><b>a</b><span id=\"t\">x</span><i>b</i></div>"},
      {"an inline element made a block while hovered", "#t:hover{display:block}",
       "<div><b>a</b><span id=\"t\">x</span><i>b</i></div>", [](GRPWIDGETPAGE* page, int) { Hover(page); },
       "#t{display:block}", "<div><b>a</b><span id=\"t\">x</span><i>b</i></div>"},
      {"a parent made narrower, its child a percentage of its width", "#t{width:400px}", half,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "width:200px"); }), "#t{width:200px}", half},
      {"a parent made wider, its child a percentage of its width", "#t{width:200px}", half,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "width:400px"); }), "#t{width:400px}", half},
      {"a parent made lower, its child a percentage of its height", "#t{height:200px}",
       "<div id=\"t\"><div class=\"box\" style=\"height:50%\"/></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "height:60px"); }), "#t{height:60px}",
       "<div id=\"t\"><div class=\"box\" style=\"height:50%\"/></div><p>below</p>"},
      {"a parent made narrower, its child's margin a percentage of its width", "#t{width:400px}",
       "<div id=\"t\"><div class=\"box\" style=\"margin-left:25%\"/></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "width:100px"); }), "#t{width:100px}",
       "<div id=\"t\"><div class=\"box\" style=\"margin-left:25%\"/></div><p>below</p>"},
      {"a parent made narrower, a percentage of the width its child inherits", "#t{width:400px}",
       "<div id=\"t\"><div><div class=\"box\" style=\"width:50%\"/></div></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "width:200px"); }), "#t{width:200px}",
       "<div id=\"t\"><div><div class=\"box\" style=\"width:50%\"/></div></div><p>below</p>"},
      {"a parent made narrower, the lines of its child's words", "#t{width:500px}",
       "<div id=\"t\"><p>" + longer + "</p></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "width:150px"); }), "#t{width:150px}",
       "<div id=\"t\"><p>" + longer + "</p></div><p>below</p>"},
      {"a container hidden by a restyle", "", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "visibility:hidden"); }), "#t{visibility:hidden}",
       nested},
      {"a container shown again by a restyle", "#t{visibility:hidden}", nested,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "visibility:visible"); }), "#t{visibility:visible}",
       nested},
      {"a container hidden while hovered", "#t:hover{visibility:hidden}", nested,
       [](GRPWIDGETPAGE* page, int) { Hover(page); }, "#t{visibility:hidden}", nested},
      {"an element aligned to the top of its line by a restyle", "",
       "<p>a <span id=\"t\">small</span> <b style=\"font-size:60px\">Big</b></p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "vertical-align:top"); }), "#t{vertical-align:top}",
       "<p>a <span id=\"t\">small</span> <b style=\"font-size:60px\">Big</b></p>"},
      {"a block added after words", "", "<div id=\"t\">some words</div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Add(page, XT("div"), XT("div box"), XT("")); }), "",
       "<div id=\"t\">some words<div class=\"box\"></div></div><p>below</p>"},
      {"an inline element added after a block", "", "<div id=\"t\"><div class=\"box\"/></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Add(page, XT("b"), XT("b"), XT("bold words")); }), "",
       "<div id=\"t\"><div class=\"box\"/><b>bold words</b></div><p>below</p>"},
      {"a block moved under words with Reparent", "",
       "<div id=\"t\">some words</div><div id=\"m\" class=\"box\"/>",
       once([](GRPWIDGETPAGE* page) { EXPECT_TRUE(page->FindWidget(XT("m"))->Reparent(Changed(page))); }), "",
       "<div id=\"t\">some words<div id=\"m\" class=\"box\"/></div>"},
      {"an inline element added after words", "", "<p id=\"t\">some words</p><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Add(page, XT("b"), XT("b"), XT("bold words")); }), "",
       "<p id=\"t\">some words<b>bold words</b></p><p>below</p>"},
      {"a block added after a block, then a block added to it after its words", "",
       "<div id=\"t\"><div class=\"box\"/></div><p>below</p>",
       once(
           [](GRPWIDGETPAGE* page)
           {
             // Both additions are made before the same frame, so the second goes into a widget
             // that has not been laid out yet.
             Add(page, XT("div"), XT("div"), XT("inner words"));
             // Add puts the new widget at the end, so the last child is the one just made and not
             // the box that was there before.
             GRPWIDGET* added = Changed(page)->GetChildren().GetLast();
             // The block comes after the inner words, so the added widget needs the same grouping
             // of its inline children as t, one level further down.
             added->AddChild(page->CreateWidget(XT("div"), XT(""), XT("div box"), XT(""), XT("")));
           }),
       "", "<div id=\"t\"><div class=\"box\"/><div>inner words<div class=\"box\"/></div></div><p>below</p>"},
      {"a cell's width restyled beside a cell spanning two columns", "", cells("", ""),
       once([](GRPWIDGETPAGE* page) { RestyleWidget(page, "c3", "width:150px"); }), "",
       cells("", " style=\"width:150px\"")},
      {"a spanning cell's width restyled", "", cells(" style=\"width:100px\"", ""),
       once([](GRPWIDGETPAGE* page) { RestyleWidget(page, "c1", "width:200px"); }), "",
       cells(" style=\"width:200px\"", "")},
      {"a block between runs moved into a paragraph with Reparent", "",
       "<div id=\"t\"><b id=\"b1\">a</b><div id=\"x1\" class=\"box\"/><i id=\"b2\">b</i>"
       "<div id=\"x2\" class=\"box\"/><u id=\"b3\">c</u></div><p id=\"below\">below</p>",
       once([](GRPWIDGETPAGE* page)
            { EXPECT_TRUE(page->FindWidget(XT("x1"))->Reparent(page->FindWidget(XT("below")))); }),
       "",
       "<div id=\"t\"><b id=\"b1\">a</b><i id=\"b2\">b</i><div id=\"x2\" class=\"box\"/><u id=\"b3\">c</u>"
       "</div><p id=\"below\">below<div id=\"x1\" class=\"box\"/></p>"},
      {"a text made empty beside a hidden element and a block", "",
       "<div id=\"t\">" + longer + "<b style=\"display:none\">x</b><div class=\"box\"/></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("")); }), "",
       "<div id=\"t\"><b style=\"display:none\">x</b><div class=\"box\"/></div><p>below</p>"},
      {"a text made empty before a block and a hidden element", "",
       "<div id=\"t\">" + longer + "<div class=\"box\"/><b style=\"display:none\">x</b></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Text(page, XT("")); }), "",
       "<div id=\"t\"><div class=\"box\"/><b style=\"display:none\">x</b></div><p>below</p>"},
      {"a parent made lower, the padding property of a table of its own height a percentage of the parent's",
       "#t{height:300px} td{background-color:#00ff00}",
       "<div id=\"t\"><table style=\"height:60px; padding:10%\"><tr><td>x</td></tr></table></div><p>below</p>",
       once([](GRPWIDGETPAGE* page) { Restyle(page, "height:100px"); }),
       "#t{height:100px} td{background-color:#00ff00}",
       "<div id=\"t\"><table style=\"height:60px; padding:10%\"><tr><td>x</td></tr></table></div><p>below</p>"},
      {"the only inline element between two blocks deleted", "",
       "<div id=\"t\"><div class=\"box\"/><b id=\"gone\">x</b><div class=\"box\"/></div><p>below</p>", once(gone),
       "", "<div id=\"t\"><div class=\"box\"/><div class=\"box\"/></div><p>below</p>"},
      {"a row restyled to the height of a table's class in a percentage-wide inline element", hightable,
       tablerows(""), once([](GRPWIDGETPAGE* page) { RestyleWidget(page, "e6", "height:144px"); }), hightable,
       tablerows(" style=\"height:144px\"")},
      {"a row of a table's class in a percentage-wide inline element, as loaded", hightable,
       tablerows(" class=\"c0\""), nullptr, hightable, tablerows(" class=\"c0\"")},
      {"sizes declared two and three times over tags, classes, ids and style attributes, as loaded",
       redeclared, redeclaredbody, nullptr, redeclared, redeclaredbody},
      {"a font size restyled above an element whose own rule gives the size it inherited",
       "span{font-size:24px}", keeps, once([](GRPWIDGETPAGE* page) { Restyle(page, "font-size:12px"); }),
       "span{font-size:24px} #t{font-size:12px}", keeps},
      {"a font size restyled above an element whose style attribute gives the size it inherited", "",
       keepsown, once([](GRPWIDGETPAGE* page) { Restyle(page, "font-size:12px"); }), "#t{font-size:12px}",
       keepsown},
      {"an element whose own rule gives the size it inherited moved with Reparent under another size",
       "em{font-size:30px}",
       "<div style=\"font-size:30px\"><p id=\"m\">moved <em>own size</em></p></div><div id=\"t\">here</div>",
       once([](GRPWIDGETPAGE* page) { EXPECT_TRUE(page->FindWidget(XT("m"))->Reparent(Changed(page))); }),
       "em{font-size:30px}",
       "<div style=\"font-size:30px\"></div><div id=\"t\">here<p id=\"m\">moved <em>own size</em></p></div>"},
      {"an italic restyled off above an element whose own rule makes it bold",
       "#t{font-family:DejaVu Sans; font-style:italic} span{font-weight:bold}", keeps,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "font-style:normal"); }),
       "#t{font-family:DejaVu Sans; font-style:normal} span{font-weight:bold}", keeps},
      {"a bold weight restyled off above an element whose own rule makes it italic",
       "#t{font-family:DejaVu Sans; font-weight:bold} span{font-style:italic}", keeps,
       once([](GRPWIDGETPAGE* page) { Restyle(page, "font-weight:normal"); }),
       "#t{font-family:DejaVu Sans; font-weight:normal} span{font-style:italic}", keeps},
  };
  for (const CASE& c : cases)
  {
    // The trace lasts for one turn of the loop, so each failure below carries the name of its own
    // case.
    SCOPED_TRACE(c.name);
    // The shared rules come before the case's own, so that a case can override them with a rule of
    // equal weight, as those that set another font size on the body do.
    const DRAWN changed = DrawPage("<html><head><style>" + common + " " + c.style + "</style></head><body>" +
                                       c.body + "</body></html>",
                                   c.change);
    // The fresh page goes through the same number of frames in a scene of its own. What differs
    // between the two can then only come from the change.
    const DRAWN fresh = DrawPage("<html><head><style>" + common + " " + c.freshstyle +
                                     "</style></head><body>" + c.freshbody + "</body></html>",
                                 nullptr);
    // Two pages that both failed to load would have equal layouts and equal pixels. Ending the
    // test here keeps such a pair from passing.
    ASSERT_FALSE(fresh.layout.empty());
    // A page can come out right on the last frame although one of its updates gave up before, so
    // settling is checked apart from the result, and on both sides.
    EXPECT_FALSE(changed.unsettled);
    EXPECT_FALSE(fresh.unsettled);
    // The layout shows moves that leave no trace in the pixels, such as those of empty or hidden
    // widgets, and its text says which widget is off.
    EXPECT_EQ(changed.layout, fresh.layout);
    // The loop below indexes both buffers by the size of the fresh one, so the sizes must agree
    // before it starts.
    ASSERT_EQ(changed.pixels.size(), fresh.pixels.size());
    size_t differ = 0;
    // Whole pixels are compared, four bytes at a time, and differ counts pixels and not channels.
    for (size_t i = 0; i < fresh.pixels.size(); i += 4)
      differ += std::memcmp(&changed.pixels[i], &fresh.pixels[i], 4) != 0;
    // There is no tolerance: both pages are drawn by the same code in the same window, so equal
    // states must give equal bytes, down to the blended glyph edges.
    EXPECT_EQ(differ, 0u);
  }
}
