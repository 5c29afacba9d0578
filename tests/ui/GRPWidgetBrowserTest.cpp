// The engine's layout of the comparison pages against what headless Chromium made of the same pages
// (tests/data/widgets/*.boxes, committed beside the pages, laid out with the engine's own font file):
// border boxes within a pixel, computed colours, colours while hovered, decoded entity text, and the
// line breaks and positions of words. The pages keep to what both agree on; the engine-only tests pin
// where the engine's rules differ.
#include "GRPColor.h"
#include "INPCursor.h"
#include "INPDevice.h"

#include "BrowserReference.h"
#include "WidgetTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

const std::string PAGES = std::string(OSTREL_TEST_DATA) + "/widgets/";
// Pixels by which a word may stand off the browser's place for it.
constexpr float TEXTTOLERANCE = 3.0f;

// A device with one cursor (x right, y upward from the window's bottom, as devices report it) and no
// buttons.
class CursorDevice : public INPDEVICE
{
public:
  CursorDevice() { cursors.Add(&cursor); }
  ~CursorDevice() override { cursors.DeleteAll(); }
  bool SetScreen(GRPSCREEN*) override { return true; }
  XVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  void MoveTo(float x, float y) { cursor.Set(x, y, 0.0f); }

private:
  INPCURSOR cursor;
  XVECTOR<INPCURSOR*> cursors;
};

std::string UTF8(const XSTRING& text)
{
  std::string out;
  for (int i = 0; i < text.GetSize(); i++)
  {
    const uint32_t c = text.Get()[i];
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::array<int, 4> Channels(const GRPCOLOR* colour)
{
  if (!colour)
    return {-1, -1, -1, -1};
  return {static_cast<int>(std::lround(colour->GetRed() * 255)), static_cast<int>(std::lround(colour->GetGreen() * 255)),
          static_cast<int>(std::lround(colour->GetBlue() * 255)), static_cast<int>(std::lround(colour->GetAlpha() * 255))};
}

class GRPWidgetBrowserTest : public TextPageTest, public ::testing::WithParamInterface<const char*>
{
protected:
  // The page and its image copied into the graphics folder, loaded; the reference read.
  GRPWIDGETPAGEHTML* Load(const std::string& page)
  {
    std::ifstream source(PAGES + page + ".xhtml", std::ios::binary);
    std::ifstream image(PAGES + "quad.png", std::ios::binary);
    WriteFile("quad.png", std::string(std::istreambuf_iterator<char>(image), {}));
    WriteFile(page + ".xhtml", std::string(std::istreambuf_iterator<char>(source), {}));
    EXPECT_TRUE(reference.Read(PAGES + page + ".boxes")) << page;
    GRPWIDGETPAGEHTML* loaded = pass->CreatePage(U(page + ".xhtml").c_str());
    EXPECT_TRUE(loaded->Load()) << page;
    return loaded;
  }

  BROWSERREFERENCE reference;
};
} // namespace

TEST_P(GRPWidgetBrowserTest, BoxesColoursAndTextsMatchTheBrowser)
{
  const std::string name = GetParam();
  GRPWIDGETPAGEHTML* page = Load(name);
  ASSERT_NE(page->GetRoot(), nullptr);
  ASSERT_FALSE(reference.boxes.empty());
  for (const auto& [id, expected] : reference.boxes)
  {
    GRPWIDGET* widget = page->FindWidget(U(id).c_str());
    ASSERT_NE(widget, nullptr) << name << " " << id;
    const GRPVECTOR at = WorldPosition(widget);
    const GRPWIDGETBOX& box = widget->GetBox();
    const float actual[4] = {at.x - box.borderleft, at.y - box.bordertop,
                             box.width + box.paddingleft + box.paddingright + box.borderleft + box.borderright,
                             box.height + box.paddingtop + box.paddingbottom + box.bordertop + box.borderbottom};
    for (int i = 0; i < 4; i++)
      EXPECT_NEAR(actual[i], expected[i], 1.0f) << name << " " << id << " x y w h"[2 * i + 1];
  }
  for (const auto& [key, expected] : reference.colours)
  {
    GRPWIDGET* widget = page->FindWidget(U(key.first).c_str());
    ASSERT_NE(widget, nullptr) << key.first;
    const GRPCOLOR* colour = nullptr;
    if (key.second == "color")
      colour = widget->GetColor(GRPWIDGETSECTION_TEXT);
    else if (key.second == "background")
      colour = widget->GetOwnColor(GRPWIDGETSECTION_BACKGROUND);
    else
      colour = widget->GetColor(GRPWIDGETSECTION_BORDER);
    const std::array<int, 4> actual = Channels(colour);
    for (int c = 0; c < 4; c++)
      EXPECT_NEAR(actual[c], expected[c], 1) << name << " " << key.first << " " << key.second << " channel " << c;
  }
  for (const auto& [id, expected] : reference.texts)
    EXPECT_EQ(UTF8(Find(page, id.c_str())->GetText()), expected) << name << " " << id;
  // Words: the same line breaks, and positions within a few pixels per line. The engine's glyphs are
  // 0.9 % larger than the browser's for fonts of 2048 units per em, its gap between words is the space
  // advance cut to whole pixels, centring counts the gap after a line's last word, and a line is as
  // high as its tallest word cut to whole pixels.
  for (const auto& [id, expected] : reference.words)
  {
    const std::vector<GRPWIDGET*> words = Words(Find(page, id.c_str()));
    ASSERT_EQ(words.size(), expected.size()) << name << " " << id;
    for (size_t i = 0; i < words.size(); i++)
    {
      const GRPVECTOR at = WorldPosition(words[i]);
      const bool newline = i == 0 || expected[i][1] != expected[i - 1][1];
      EXPECT_EQ(i == 0 || at.y != WorldPosition(words[i - 1]).y, newline) << name << " " << id << " word " << i;
      EXPECT_NEAR(at.x, expected[i][0], TEXTTOLERANCE) << name << " " << id << " word " << i;
      EXPECT_NEAR(at.y, expected[i][1], TEXTTOLERANCE) << name << " " << id << " word " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, GRPWidgetBrowserTest,
                         ::testing::Values("colours", "lengths", "cascade", "blocks", "inline", "tables", "positions",
                                           "drawing", "hover", "entities", "text"));

TEST_F(PageTest, HoveredColoursMatchTheBrowser)
{
  std::ifstream source(PAGES + "hover.xhtml", std::ios::binary);
  WriteFile("hover.xhtml", std::string(std::istreambuf_iterator<char>(source), {}));
  BROWSERREFERENCE reference;
  ASSERT_TRUE(reference.Read(PAGES + "hover.boxes"));
  ASSERT_FALSE(reference.hovers.empty());
  GRPWIDGETPAGEHTML* page = pass->CreatePage(XT("hover.xhtml"));
  ASSERT_TRUE(page->Load());
  CursorDevice device;
  page->AddInputDevice(&device);
  for (const auto& [id, expected] : reference.hovers)
  {
    const std::array<float, 4>& box = reference.boxes.at(id);
    device.MoveTo(box[0] + box[2] / 2, static_cast<float>(HEIGHT) - (box[1] + box[3] / 2));
    page->ProcessInput();
    GRPWIDGET* widget = Find(page, id.c_str());
    page->GetRoot()->Update();
    EXPECT_EQ(widget->GetState(), GRPWIDGETSTATE_HOVER) << id;
    const std::array<int, 4> actual = Channels(widget->GetColor(GRPWIDGETSECTION_TEXT));
    for (int c = 0; c < 4; c++)
      EXPECT_NEAR(actual[c], expected[c], 1) << id << " channel " << c;
    // The other widget is not under the cursor and keeps its colour.
    EXPECT_EQ(Channels(Find(page, "n")->GetColor(GRPWIDGETSECTION_TEXT)), reference.colours.at({"n", "color"}));
  }
}
