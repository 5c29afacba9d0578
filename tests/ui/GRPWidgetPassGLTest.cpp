// Pages drawn by the widget pass into a window and read back: background colours, borders, an image
// from url() and overflow clipping land on the pixels headless Chromium showed for the same page
// (tests/data/widgets/drawing.boxes).
#include "GRPFrameStatistics.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderProgram.h"
#include "GRPViewport.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "XPathsManager.h"

#include "../graphics/render/GRPTestGraphicsFactory.h"
#include "../graphics/render/PassSceneTestSupport.h"
#include "BrowserReference.h"
#include "WidgetTestSupport.h"

#include <GL/glew.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using widgettest::BROWSERREFERENCE;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

const std::string PAGES = std::string(OSTREL_TEST_DATA) + "/widgets/";
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

class GRPWidgetPassGLTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    GRPFACTORY::SetInstance(&graphics);
    window = new RenderGLWindow();
    opened = window->Open(WIDTH, HEIGHT);
    if (opened)
      GRPSHADERLIBRARY::GetInstance()->Ini();
  }
  static void TearDownTestSuite()
  {
    GRPSHADERLIBRARY::DelInstance();
    window->Close();
    delete window;
    window = nullptr;
    GRPFACTORY::SetInstance(nullptr);
  }

  void SetUp() override
  {
    ASSERT_TRUE(opened) << "no window or GL context";
    GRPOPENGLSTATE::ResetState();
    char pattern[] = "/tmp/ostrel-widgets-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = std::string(pattern) + "/";
    for (const char* file : {"drawing.xhtml", "quad.png"})
    {
      std::ifstream in(PAGES + file, std::ios::binary);
      std::ofstream out(folder + file, std::ios::binary);
      out << in.rdbuf();
    }
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, widgettest::U(folder).c_str());
    GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(widgettest::U(folder).c_str()));
    scene = new GRPSCENE(window->GetScreen());
    ASSERT_TRUE(
        scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA | GRPSCENESETUP_VIEWPORT));
  }

  void TearDown() override
  {
    delete scene;
    GRPPASSMANAGER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    XPATHSMANAGER::DelInstance();
    GRPSHADERPROGRAM::ResetCurrent();
    glUseProgram(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // One frame of the scene over black; the scene's own pass draws nothing.
  void Frame()
  {
    GRPFRAMESTATISTICS::StartFrame();
    ClearFrame(0.0f, 0.0f, 0.0f);
    scene->Render();
    glFinish();
  }

  // The page drawn alone by a widget pass of its own, and the pixels (RGB, rows from the bottom) of the
  // rectangle from x, y of w by h, y counted from the top.
  std::vector<uint8_t> Drawn(const std::string& page, int x, int y, int w, int h)
  {
    {
      std::ofstream out(folder + "page.xhtml", std::ios::binary);
      out << page;
    }
    GRPWIDGETPASS pass;
    pass.SetClearMask(0);
    EXPECT_NE(pass.CreatePage(XT("page.xhtml")), nullptr);
    EXPECT_TRUE(scene->AddPass(&pass, false));
    Frame();
    Frame();
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, HEIGHT - y - h, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    scene->GetPasses()->Delete(&pass);
    return pixels;
  }

  bool Listed(GRPPASS* pass)
  {
    for (XLISTDATA<GRPPASS*>* node = scene->GetPasses()->GetFirstNode(); node; node = node->GetNext())
      if (node->GetData() == pass)
        return true;
    return false;
  }

  static inline GRPTESTGRAPHICSFACTORY graphics;
  static inline RenderGLWindow* window = nullptr;
  static inline bool opened = false;
  std::string folder;
  GRPSCENE* scene = nullptr;
};
} // namespace

TEST_F(GRPWidgetPassGLTest, DrawnPageShowsWhatTheBrowserShowed)
{
  BROWSERREFERENCE reference;
  ASSERT_TRUE(reference.Read(PAGES + "drawing.boxes"));
  ASSERT_FALSE(reference.pixels.empty());
  GRPPASS* made = scene->CreatePass(XT("widget"), 300, false);
  GRPWIDGETPASS* pass = dynamic_cast<GRPWIDGETPASS*>(made);
  ASSERT_NE(pass, nullptr);
  pass->SetClearMask(0);
  ASSERT_NE(pass->CreatePage(XT("drawing.xhtml")), nullptr);
  ASSERT_TRUE(scene->AddPass(pass, false));
  // Twice: the first frame loads the page, every frame draws it.
  Frame();
  Frame();
  EXPECT_TRUE(pass->IsInitialised());
  for (const BROWSERREFERENCE::PIXEL& pixel : reference.pixels)
  {
    const std::array<int, 3> actual = PixelRGB(pixel.x, HEIGHT - 1 - pixel.y);
    for (int c = 0; c < 3; c++)
      EXPECT_NEAR(actual[c], pixel.rgb[c], 2) << "at " << pixel.x << "," << pixel.y << " channel " << c;
  }
  // The scissor the clipping widget used is off again.
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GRPWidgetPassGLTest, AMissingPageStopsThePassAndAPassWithoutPagesDrawsNothing)
{
  GRPWIDGETPASS empty;
  empty.SetClearMask(0);
  ASSERT_TRUE(scene->AddPass(&empty, false));
  Frame();
  EXPECT_TRUE(empty.IsInitialised());
  EXPECT_EQ(empty.GetCurrentPage(), nullptr);
  EXPECT_EQ(PixelRGB(WIDTH / 2, HEIGHT / 2), (std::array<int, 3>{0, 0, 0}));
  scene->GetPasses()->Delete(&empty);
  EXPECT_FALSE(Listed(&empty));

  GRPWIDGETPASS broken;
  broken.SetClearMask(0);
  broken.CreatePage(XT("drawing.xhtml"));
  broken.CreatePage(XT("absent.xhtml"));
  ASSERT_TRUE(scene->AddPass(&broken, false));
  Frame();
  // The scene dropped the pass whose set-up failed.
  EXPECT_FALSE(Listed(&broken));
}

TEST_F(GRPWidgetPassGLTest, APagePastTheWidgetLimitIsDrawnUpToTheCut)
{
  // A red block first, then more elements than a page may make widgets for, the last a blue block.
  std::string page = "<html><head><style>body{margin:0} div{display:block; width:100px; height:100px}"
                     " #first{background-color:#ff0000} #last{background-color:#0000ff}</style></head>"
                     "<body><div id=\"first\"/>";
  for (int i = 0; i < 5000; i++)
    page += "<i/>";
  page += "<div id=\"last\"/></body></html>";
  {
    std::ofstream out(folder + "many.xhtml", std::ios::binary);
    out << page;
  }
  GRPWIDGETPASS* pass = dynamic_cast<GRPWIDGETPASS*>(scene->CreatePass(XT("widget"), 300, false));
  ASSERT_NE(pass, nullptr);
  pass->SetClearMask(0);
  ASSERT_NE(pass->CreatePage(XT("many.xhtml")), nullptr);
  ASSERT_TRUE(scene->AddPass(pass, false));
  Frame();
  Frame();
  EXPECT_TRUE(Listed(pass));
  EXPECT_EQ(PixelRGB(50, HEIGHT - 1 - 50), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(pass->GetCurrentPage()->FindWidget(XT("last")), nullptr);
}

// Every box shadow is drawn with the library's one shadow program: each takes its own shade (blur
// against spread) however many widgets built theirs after it, so two shadows drawn together look each
// as it looks alone.
TEST_F(GRPWidgetPassGLTest, EachBoxShadowIsDrawnWithItsOwnShade)
{
  const auto page = [](const std::string& body)
  {
    return "<html><head><style>body{margin:0} div{display:block; width:100px; height:40px; margin-left:40px}"
           " .top{margin-top:40px} .low{margin-top:100px} #a{box-shadow:0px 0px 20px 0px #ff0000}"
           " #b{box-shadow:0px 0px 20px 20px #ff0000}</style></head><body>" +
           body + "</body></html>";
  };
  // Where each widget and its ring of 20 pixels stand, apart from the other's.
  const struct
  {
    const char* name;
    const char* alone;
    int top;
  } widgets[] = {{"a", "<div id=\"a\" class=\"top\"/><div class=\"low\"/>", 10},
                 {"b", "<div class=\"top\"/><div id=\"b\" class=\"low\"/>", 150}};
  const std::string both = page("<div id=\"a\" class=\"top\"/><div id=\"b\" class=\"low\"/>");
  std::vector<uint8_t> shades[2];
  for (int i = 0; i < 2; i++)
  {
    SCOPED_TRACE(widgets[i].name);
    const std::vector<uint8_t> alone = Drawn(page(widgets[i].alone), 0, widgets[i].top, 200, 100);
    // The shadow is drawn at all, and the other widget's is not there.
    EXPECT_TRUE(std::any_of(alone.begin(), alone.end(), [](uint8_t value) { return value != 0; }));
    const std::vector<uint8_t> other = Drawn(page(widgets[i].alone), 0, widgets[1 - i].top, 200, 100);
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](uint8_t value) { return value == 0; }));
    const std::vector<uint8_t> together = Drawn(both, 0, widgets[i].top, 200, 100);
    ASSERT_EQ(together.size(), alone.size());
    size_t differing = 0;
    for (size_t at = 0; at < alone.size(); at++)
      differing += together[at] != alone[at] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "channels that differ from the shadow drawn alone";
    shades[i] = alone;
  }
  // The two shades differ: a shadow drawn in the other's shade would show.
  EXPECT_TRUE(shades[0] != shades[1]);
}

// A box clipped to itself (overflow: hidden) stands where the boxes around it place it, each within the
// largest length of the one around it: 140 boxes deep, each 16,777,216 pixels below the top of the one
// around it, it stands past the 32-bit pixels. Its clip is held within them, and the red box at the top
// of the page is drawn as it is alone.
TEST_F(GRPWidgetPassGLTest, ABoxClippedPastTheThirtyTwoBitPixelsClipsWithinThem)
{
  std::string body = "<div id=\"top\"/>";
  for (int depth = 0; depth < 140; depth++)
    body += "<div class=\"deep\">";
  for (int depth = 0; depth < 140; depth++)
    body += "</div>";
  const std::string page = "<html><head><style>body{margin:0} div{display:block; width:100px; height:40px}"
                           " #top{background-color:#ff0000} .deep{overflow:hidden; padding-top:16777216px;"
                           " background-color:#0000ff}</style></head><body>" +
                           body + "</body></html>";
  const std::vector<uint8_t> pixels = Drawn(page, 0, 0, 100, 40);
  for (size_t at = 0; at < pixels.size(); at += 3)
    ASSERT_EQ((std::array<int, 3>{pixels[at], pixels[at + 1], pixels[at + 2]}),
              (std::array<int, 3>{255, 0, 0}))
        << at / 3;
}
