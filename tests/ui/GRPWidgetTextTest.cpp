// Words of text: the font their family names (else the first registered font, else the default font
// of the fonts folder), never changing a font other texts use; their boxes measured from the font as
// fontTools reads it; decorations, shadows and colours; font changes that reach the words of an
// element; gaps and paddings kept through restyles; the meshes words share, kept for the words an
// update makes again.
#include "GRPColor.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPFontAttributes.h"
#include "GRPFontManager.h"
#include "GRPMaterialAttributes.h"
#include "GRPMesh.h"
#include "GRPTextElement.h"
#include "GRPWidgetWordMeshes.h"

#include "WidgetTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

const std::string DEJAVUSANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DEJAVUSANSBOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Font units of every font to pixels, per pixel of font size.
constexpr double UNITSCALE = 3.375 / 6853.0;

// What fontTools reads of a font, in font units: the hhea ascent, descent and line gap, the space's
// advance, and per word the pen's advance over it (advances and kern-table pairs) and its glyphs'
// highest and lowest points.
struct FONTREFERENCE
{
  double ascent = 0.0;
  double descent = 0.0;
  double linegap = 0.0;
  double space = 0.0;
  struct WORD
  {
    double pen = 0.0;
    double top = 0.0;
    double bottom = 0.0;
  };
  std::map<std::string, WORD> words;

  bool Read(const std::string& font, const std::vector<std::string>& list)
  {
    const std::string scriptpath = "/tmp/ostrel-widget-fonttools-" + std::to_string(getpid()) + ".py";
    {
      std::ofstream out(scriptpath);
      out << "import sys\n"
             "from fontTools.ttLib import TTFont\n"
             "f = TTFont(sys.argv[1])\n"
             "cmap, glyf, hmtx = f.getBestCmap(), f['glyf'], f['hmtx']\n"
             "kern = f['kern'].kernTables[0].kernTable if 'kern' in f else {}\n"
             "print('metrics', f['hhea'].ascent, f['hhea'].descent, f['hhea'].lineGap, hmtx[cmap[32]][0])\n"
             "for word in sys.argv[2:]:\n"
             "    names = [cmap.get(ord(c), '.notdef') for c in word]\n"
             "    pen = sum(hmtx[n][0] for n in names) + sum(kern.get(p, 0) for p in zip(names, names[1:]))\n"
             "    glyphs = [glyf[n] for n in names if glyf[n].numberOfContours]\n"
             "    print('word', word, pen, max(g.yMax for g in glyphs), min(g.yMin for g in glyphs))\n";
    }
    std::string command = "/usr/bin/python3 " + scriptpath + " '" + font + "'";
    for (const std::string& word : list)
      command += " '" + word + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char line[512];
    while (pipe && fgets(line, sizeof(line), pipe))
    {
      std::istringstream fields(line);
      std::string kind;
      fields >> kind;
      if (kind == "metrics")
        fields >> ascent >> descent >> linegap >> space;
      else if (kind == "word")
      {
        std::string word;
        WORD values;
        fields >> word >> values.pen >> values.top >> values.bottom;
        words[word] = values;
      }
    }
    const bool read = pipe && pclose(pipe) == 0;
    unlink(scriptpath.c_str());
    return read && words.size() == list.size();
  }
};

class GRPWidgetTextTest : public TextPageTest
{
protected:
  static GRPTEXTELEMENT* TextOf(GRPWIDGET* word)
  {
    return dynamic_cast<GRPTEXTELEMENT*>(word->GetSectionElement(GRPWIDGETSECTION_TEXT));
  }

  // The font file a widget's first word is drawn with; empty when it has no glyphs.
  static std::string FontFileOf(GRPWIDGET* widget)
  {
    const std::vector<GRPWIDGET*> words = Words(widget);
    GRPTEXTELEMENT* text = words.empty() ? nullptr : TextOf(words[0]);
    return text && text->GetFont() ? N(text->GetFont()->GetFileName()) : "";
  }

  // Lowest and highest x and y of the element's vertices, in the coordinates of its node.
  static std::array<float, 4> Extent(GRPELEMENT* element)
  {
    std::array<float, 4> extent = {1e9f, 1e9f, -1e9f, -1e9f};
    const GRPMESH* mesh = element ? element->GetMesh() : nullptr;
    for (int32_t i = 0; mesh && i < mesh->GetNumVertex(); i++)
    {
      const float* p = mesh->GetVertexData()[i].position;
      extent = {std::min(extent[0], p[0]), std::min(extent[1], p[1]), std::max(extent[2], p[0]),
                std::max(extent[3], p[1])};
    }
    return extent;
  }

  GRPFONTMANAGER* Fonts() { return GRPOBJECTBUILDER::GetInstance()->GetFontManager(); }

  // The words of the widget's own text: its text children and those of its holders, in order.
  static std::vector<GRPWIDGET*> OwnWords(GRPWIDGET* widget)
  {
    std::vector<GRPWIDGET*> words;
    for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    {
      GRPWIDGET* child = widget->GetChildren().Get(i);
      const std::vector<GRPWIDGET*> held = IsHolder(child) ? Words(child) : std::vector<GRPWIDGET*>();
      if (child->IsText())
        words.push_back(child);
      words.insert(words.end(), held.begin(), held.end());
    }
    return words;
  }

  static bool IsHolder(GRPWIDGET* widget) { return N(*widget->GetName()) == "anonymousholder"; }

  // The subtree, one line per widget indented by its depth: its name, its box, where it stands on the
  // page and how many children it has.
  static std::string Tree(GRPWIDGET* widget, int depth = 0)
  {
    const GRPWIDGETBOX& box = widget->GetBox();
    const GRPVECTOR at = WorldPosition(widget);
    char line[256];
    snprintf(line, sizeof(line), "%*s%s %.2fx%.2f at %.2f,%.2f, %u children\n", depth * 2, "",
             N(*widget->GetName()).c_str(), static_cast<double>(box.width), static_cast<double>(box.height),
             static_cast<double>(at.x), static_cast<double>(at.y), widget->GetChildren().GetSize());
    std::string tree = line;
    for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
      tree += Tree(widget->GetChildren().Get(i), depth + 1);
    return tree;
  }

  // The words with glyphs in the widget's subtree, in the order they are drawn, each followed by "|".
  static std::string Shown(GRPWIDGET* widget)
  {
    std::string shown;
    if (widget->IsText() && TextOf(widget))
      shown += N(widget->GetText()) + "|";
    for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
      shown += Shown(widget->GetChildren().Get(i));
    return shown;
  }
};
} // namespace

TEST_F(GRPWidgetTextTest, WordsAreAsWideAsThePenMovesAndAsHighAsTheFontsLines)
{
  struct CASE
  {
    const char* id;
    const char* word;
    int size;
    int spacing;
  };
  // Kerned pairs (AV, VA, To), a word with descenders, a word spaced out, sizes from 10 to 40 pixels.
  const CASE cases[] = {{"a", "AVAST", 16, 0}, {"b", "Tower", 40, 0}, {"c", "jiggly", 10, 0}, {"d", "spaced", 20, 7}};
  std::string body;
  std::vector<std::string> list;
  for (const CASE& c : cases)
  {
    body += std::string("<p id=\"") + c.id + "\" style=\"font-size:" + std::to_string(c.size) +
            "px;word-spacing:" + std::to_string(c.spacing) + "px\">" + c.word + "</p>";
    list.push_back(c.word);
  }
  FONTREFERENCE font;
  ASSERT_TRUE(font.Read(FontsFolder() + "arial.ttf", list));
  GRPWIDGETPAGEHTML* page = LoadBody("p{font-family:Liberation Sans}", body);
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.word);
    const std::vector<GRPWIDGET*> words = Words(Find(page, c.id));
    ASSERT_EQ(words.size(), 1u);
    const GRPWIDGETBOX& box = words[0]->GetBox();
    const FONTREFERENCE::WORD& word = font.words.at(c.word);
    const double scale = UNITSCALE * c.size;
    EXPECT_NEAR(box.width, word.pen * scale, 0.01);
    EXPECT_NEAR(box.height, (font.ascent - font.descent + font.linegap) * scale, 0.01);
    // The gap after a word: the space's advance in whole pixels, and the word spacing.
    EXPECT_FLOAT_EQ(box.marginright, std::floor(font.space * scale) + c.spacing);
    // The glyphs stand on the baseline, one ascent below the box's top, upright in page space (y down).
    const std::array<float, 4> extent = Extent(TextOf(words[0]));
    EXPECT_NEAR(extent[1], (font.ascent - word.top) * scale, 0.05);
    EXPECT_NEAR(extent[3], (font.ascent - word.bottom) * scale, 0.05);
  }
  // A font size of 16 scales the glyphs by 54 pixels per engine unit: the word's ascent is 54 units.
  EXPECT_NEAR(Words(Find(page, "a"))[0]->GetBox().height,
              (font.ascent - font.descent + font.linegap) / 6853.0 * 54.0, 0.01);
}

TEST_F(GRPWidgetTextTest, FamiliesResolveByNameElseTheFirstRegisteredFontWhichKeepsItsAttributes)
{
  GRPFONTATTRIBUTES solid;
  ASSERT_TRUE(Fonts()->LoadFont(U(DEJAVUSANS).c_str(), XT("scene font"), &solid));
  GRPFONT* scenefont = Fonts()->GetFont(XT("scene font"));
  ASSERT_NE(scenefont, nullptr);
  GRPWIDGETPAGEHTML* page = LoadBody(
      "", "<p id=\"named\" style=\"font-family:Liberation Sans\">x</p>"
          "<p id=\"second\" style=\"font-family:Nowhere,liberation sans\">x</p>"
          "<p id=\"blank\" style=\"font-family:Nowhere, Liberation Sans\">x</p>"
          "<p id=\"quoted\" style=\"font-family:'Liberation Sans'\">x</p>"
          "<div style=\"font-family:Liberation Sans\"><p id=\"inherited\">x</p></div>");
  const std::string liberation = FontsFolder() + "arial.ttf";
  struct CASE
  {
    const char* id;
    std::string file;
  };
  // Names are cut at commas and compared without regard to case, kept as written: " Liberation Sans"
  // and "'Liberation Sans'" are no family, and the first registered font stands in.
  const CASE cases[] = {{"named", liberation},
                        {"second", liberation},
                        {"blank", DEJAVUSANS},
                        {"quoted", DEJAVUSANS},
                        {"inherited", liberation}};
  for (const CASE& c : cases)
    EXPECT_EQ(FontFileOf(Find(page, c.id)), c.file) << c.id;
  EXPECT_TRUE(WasTraced("Unable to resolve font-families: Nowhere, Liberation Sans"));
  EXPECT_FALSE(WasTraced("Unable to resolve font-families: Nowhere,liberation sans"));
  // The words are flat glyphs of the widgets' own copy of the file; the scene's font keeps its
  // extrusion and builds no glyph for the words.
  GRPFONT* used = TextOf(Words(Find(page, "blank"))[0])->GetFont();
  ASSERT_NE(used, scenefont);
  EXPECT_EQ(used->GetAttributes()->extrude, 0.0f);
  EXPECT_EQ(used->GetAttributes()->quality, 4);
  EXPECT_TRUE(used->GetAttributes()->front);
  EXPECT_EQ(scenefont->GetAttributes()->extrude, solid.extrude);
  EXPECT_FALSE(scenefont->IsGlyphElementCached('x'));
  const std::array<float, 4> extent = Extent(TextOf(Words(Find(page, "blank"))[0]));
  EXPECT_GT(extent[3], extent[1]);
  const GRPMESH* mesh = TextOf(Words(Find(page, "blank"))[0])->GetMesh();
  for (int32_t i = 0; i < mesh->GetNumVertex(); i++)
    ASSERT_EQ(mesh->GetVertexData()[i].position[2], 0.0f) << "vertex " << i;
}

TEST_F(GRPWidgetTextTest, WithoutARegisteredFontTheFontsFoldersDefaultStandsIn)
{
  GRPWIDGETPAGEHTML* page = LoadBody("", "<p id=\"p\">default font</p>");
  // The built-in sheet's families are not in the fonts folder, which holds the default file.
  EXPECT_TRUE(WasTraced("Unable to resolve font-families: Times New Roman, Arial, Roboto"));
  EXPECT_EQ(FontFileOf(Find(page, "p")), FontsFolder() + "arial.ttf");
}

TEST_F(GRPWidgetTextTest, WithoutAnyFontWordsHaveNoGlyphs)
{
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, U(folder + "nofonts/").c_str());
  GRPWIDGETPAGEHTML* page = LoadBody("", "<p id=\"p\">no glyphs</p>");
  const std::vector<GRPWIDGET*> words = Words(Find(page, "p"));
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0]->GetSectionElement(GRPWIDGETSECTION_TEXT), nullptr);
  EXPECT_FALSE(words[0]->CreateText());
  EXPECT_FLOAT_EQ(words[0]->GetBox().width, 0.0f);
}

TEST_F(GRPWidgetTextTest, StyleFlagsPickTheFaceOfTheFamily)
{
  const std::string fonts = folder + "fonts/";
  ASSERT_EQ(std::system(("mkdir -p '" + fonts + "' && cp '" + DEJAVUSANS + "' '" + DEJAVUSANSBOLD + "' '" + fonts + "'")
                            .c_str()),
            0);
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, U(fonts).c_str());
  GRPWIDGETPAGEHTML* page = LoadBody("p{font-family:DejaVu Sans}",
                                     "<p id=\"regular\">x</p><p id=\"bold\" style=\"font-weight:bold\">x</p>"
                                     "<h1 id=\"heading\">x</h1><p id=\"italic\" style=\"font-style:italic\">x</p>");
  EXPECT_EQ(FontFileOf(Find(page, "regular")), fonts + "DejaVuSans.ttf");
  EXPECT_EQ(FontFileOf(Find(page, "bold")), fonts + "DejaVuSans-Bold.ttf");
  // The built-in sheet makes headings bolder; their family is the built-in one, which falls back.
  EXPECT_FALSE(FontFileOf(Find(page, "heading")).empty());
  // No italic face: one of the family's faces.
  const std::string italic = FontFileOf(Find(page, "italic"));
  EXPECT_TRUE(italic == fonts + "DejaVuSans.ttf" || italic == fonts + "DejaVuSans-Bold.ttf") << italic;
  EXPECT_TRUE(Fonts()->IsIndexed());
}

TEST_F(GRPWidgetTextTest, FontAndColourChangesOfAnElementReachItsWords)
{
  GRPWIDGETPAGEHTML* page = LoadBody("#p{font-family:Liberation Sans; font-size:16px; font-weight:normal; color:#0000ff}"
                                     " #p:hover{font-size:32px; color:#ff0000}",
                                     "<p id=\"p\">two words</p>");
  GRPWIDGET* p = Find(page, "p");
  std::vector<GRPWIDGET*> words = Words(p);
  ASSERT_EQ(words.size(), 2u);
  GRPTEXTELEMENT* first = TextOf(words[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetColor(), GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(first->GetNode()->GetMaterialAttributes()->GetDiffuse(), GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  const float height = words[0]->GetBox().height;
  const float second = WorldPosition(words[1]).x - WorldPosition(p).x;

  // A restyle that changes no font keeps the glyphs (font-weight is applied again on every restyle).
  p->AddDirty(GRPWIDGETDIRTY_STYLE);
  page->GetRoot()->Update();
  EXPECT_EQ(TextOf(words[0]), first);

  p->SetState(GRPWIDGETSTATE_HOVER);
  page->GetRoot()->Update();
  EXPECT_NE(TextOf(words[0]), nullptr);
  EXPECT_NEAR(words[0]->GetBox().height, 2.0f * height, 0.01f);
  EXPECT_NEAR(WorldPosition(words[1]).x - WorldPosition(p).x, 2.0f * second, 4.0f);
  for (GRPWIDGET* word : words)
  {
    EXPECT_EQ(TextOf(word)->GetColor(), GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(TextOf(word)->GetNode()->GetMaterialAttributes()->GetDiffuse(), GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  }
}

// A word made larger (a hover rule) and back keeps no room of its larger glyphs.
TEST_F(GRPWidgetTextTest, WordsGrowAndShrinkWithTheirFont)
{
  GRPWIDGETPAGEHTML* page = LoadBody("p{font-family:Liberation Sans; font-size:16px} #p:hover{font-size:32px}",
                                     "<p id=\"p\">grow shrink</p>");
  GRPWIDGET* p = Find(page, "p");
  const std::vector<GRPWIDGET*> words = Words(p);
  ASSERT_EQ(words.size(), 2u);
  const float width = words[0]->GetBox().width;
  const float second = WorldPosition(words[1]).x - WorldPosition(p).x;
  p->SetState(GRPWIDGETSTATE_HOVER);
  page->GetRoot()->Update();
  EXPECT_NEAR(words[0]->GetBox().width, 2.0f * width, 0.5f);
  p->SetState(GRPWIDGETSTATE_NONE);
  page->GetRoot()->Update();
  EXPECT_EQ(Words(p), words);
  EXPECT_FLOAT_EQ(words[0]->GetBox().width, width);
  EXPECT_FLOAT_EQ(WorldPosition(words[1]).x - WorldPosition(p).x, second);
}

// Rule: underline and overline are a border of a tenth of the word's height (whole pixels) in the text
// colour, just below or above the word's box; line-through is kept but not drawn.
TEST_F(GRPWidgetTextTest, DecorationsDrawALineATenthOfTheWordHigh)
{
  struct CASE
  {
    const char* id;
    int size;
    bool bottom;
    bool top;
  };
  const CASE cases[] = {{"under", 24, true, false},
                        {"small", 16, true, false},
                        {"large", 40, true, false},
                        {"over", 24, false, true},
                        {"struck", 24, false, false},
                        {"plain", 24, false, false}};
  GRPWIDGETPAGEHTML* page = LoadBody(
      "*{font-family:Liberation Sans; color:#00ff00} #under, #small, #large {font-size:24px}"
      " #small{font-size:16px} #large{font-size:40px} #over{text-decoration:overline; font-size:24px}"
      " #struck, #plain{font-size:24px}",
      "<u id=\"under\">under lined</u><u id=\"small\">small</u><u id=\"large\">large</u><p id=\"over\">over</p>"
      "<s id=\"struck\">struck</s><p id=\"plain\">plain</p>");
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.id);
    const std::vector<GRPWIDGET*> words = Words(Find(page, c.id));
    ASSERT_FALSE(words.empty());
    for (GRPWIDGET* word : words)
    {
      GRPELEMENT* line = word->GetSectionElement(GRPWIDGETSECTION_BORDER);
      ASSERT_EQ(line != nullptr, c.bottom || c.top);
      if (!line)
        continue;
      const GRPWIDGETBOX& box = word->GetBox();
      const float thickness = std::floor(box.height / 10.0f);
      EXPECT_EQ(word->GetProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH), static_cast<uint32_t>(thickness));
      EXPECT_EQ(thickness, std::floor(UNITSCALE * c.size * 2355.0 / 10.0));
      const std::array<float, 4> extent = Extent(line);
      EXPECT_NEAR(extent[0], 0.0f, 0.01f);
      EXPECT_NEAR(extent[2], box.width, 0.01f);
      EXPECT_NEAR(extent[1], c.bottom ? box.height : -thickness, 0.01f);
      EXPECT_NEAR(extent[3], c.bottom ? box.height + thickness : 0.0f, 0.01f);
      EXPECT_EQ(line->GetColor(), GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
      // The line takes no room: the word's box and its place in the line stay as they were.
      EXPECT_FLOAT_EQ(box.borderbottom + box.bordertop, 0.0f);
    }
  }
}

TEST_F(GRPWidgetTextTest, TextShadowsShareTheWordsGlyphsAtTheElementsOffset)
{
  GRPWIDGETPAGEHTML* page = LoadBody(
      "p{font-family:Liberation Sans; font-size:20px; color:rgba(255,0,0,0.5)} #own{text-shadow:2px 3px #00ff00}"
      " #half{text-shadow:-2px 4px} #none{text-shadow:0px 3px} #grow:hover{font-size:30px}",
      "<p id=\"own\">own colour</p><p id=\"half\">half alpha</p><p id=\"none\">no shadow</p>"
      "<p id=\"grow\" style=\"text-shadow:1px 1px\">grows</p>"
      "<div style=\"height:200px\"><p id=\"tenth\" style=\"text-shadow:3px 10% blue\">a tenth down</p></div>");
  struct CASE
  {
    const char* id;
    bool shadow;
    float x, y;
    GRPCOLOR colour;
    float opacity;
  };
  const CASE cases[] = {{"own", true, 2.0f, 3.0f, GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), 1.0f},
                        {"half", true, -2.0f, 4.0f, GRPCOLOR(1.0f, 0.0f, 0.0f, 0.5f), 0.25f},
                        {"none", false, 0.0f, 0.0f, GRPCOLOR(), 0.0f},
                        // Each offset in its own unit: 10 % of the 200 pixels above.
                        {"tenth", true, 3.0f, 20.0f, GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f), 1.0f}};
  for (const CASE& c : cases)
    for (GRPWIDGET* word : Words(Find(page, c.id)))
    {
      SCOPED_TRACE(c.id);
      GRPELEMENT* shadow = word->GetSectionElement(GRPWIDGETSECTION_TEXTSHADOW);
      ASSERT_EQ(shadow != nullptr, c.shadow);
      if (!shadow)
        continue;
      EXPECT_EQ(shadow->GetMesh(), TextOf(word)->GetMesh());
      const GRPVECTOR* at = shadow->GetNode()->GetPosition();
      EXPECT_FLOAT_EQ(at->x, c.x);
      EXPECT_FLOAT_EQ(at->y, c.y);
      EXPECT_EQ(shadow->GetColor(), c.colour);
      EXPECT_FLOAT_EQ(shadow->GetNode()->GetMaterialAttributes()->GetOpacity(), c.opacity);
      // Drawn just before the word's glyphs.
      XMAP<uint32_t, GRPELEMENT*>& order = word->GetSectionElements();
      uint32_t text = 0;
      while (text < order.GetSize() && order.GetKey(text) != GRPWIDGETSECTION_TEXT)
        text++;
      ASSERT_GT(text, 0u);
      ASSERT_LT(text, order.GetSize());
      EXPECT_EQ(order.GetKey(text - 1), static_cast<uint32_t>(GRPWIDGETSECTION_TEXTSHADOW));
    }
  // Glyphs made again at another size take their shadow along.
  GRPWIDGET* grow = Find(page, "grow");
  grow->SetState(GRPWIDGETSTATE_HOVER);
  page->GetRoot()->Update();
  GRPWIDGET* word = Words(grow)[0];
  ASSERT_NE(word->GetSectionElement(GRPWIDGETSECTION_TEXTSHADOW), nullptr);
  EXPECT_EQ(word->GetSectionElement(GRPWIDGETSECTION_TEXTSHADOW)->GetMesh(), TextOf(word)->GetMesh());
}

TEST_F(GRPWidgetTextTest, WordsKeepTheirGapsThroughRestylesAndHoldTheirPaddings)
{
  GRPWIDGETPAGEHTML* page = LoadBody("*{margin:0; font-family:Liberation Sans; font-size:16px}"
                                     " anonymous_text{padding-top:2px; padding-bottom:3px}",
                                     "<p id=\"p\">first second</p>");
  const std::vector<GRPWIDGET*> words = Words(Find(page, "p"));
  ASSERT_EQ(words.size(), 2u);
  GRPFONT* font = TextOf(words[0])->GetFont();
  const float gap = std::floor(font->GetSpaceAdvance() * 54.0f);
  const float lineheight = font->GetLineHeight() * 54.0f;
  for (int pass = 0; pass < 2; pass++)
  {
    // The second time after both words are styled again (the universal rule sets their margins to 0).
    for (GRPWIDGET* word : words)
    {
      EXPECT_FLOAT_EQ(word->GetBox().marginright, gap) << "pass " << pass;
      EXPECT_NEAR(word->GetBox().height, lineheight + 5.0f, 0.001f) << "pass " << pass;
      word->AddDirty(GRPWIDGETDIRTY_STYLE);
    }
    page->GetRoot()->Update();
  }
  EXPECT_NEAR(WorldPosition(words[1]).x - WorldPosition(words[0]).x, words[0]->GetBox().width + gap, 0.01f);
}

TEST_F(GRPWidgetTextTest, ALongTextMakesGlyphsUpToThePagesWidgetLimitAndSettles)
{
  std::string words;
  while (words.size() < 100000)
    words += "wo ";
  GRPWIDGETPAGEHTML* page = LoadBody("p{font-family:Liberation Sans}", "<p id=\"p\">" + words + "</p>");
  EXPECT_EQ(page->GetWidgetCount(), GRPWIDGETPAGE::MAXWIDGETS);
  const std::vector<GRPWIDGET*> made = Words(Find(page, "p"));
  ASSERT_FALSE(made.empty());
  EXPECT_NE(TextOf(made.back()), nullptr);
  // Lines run on past the screen, which the paragraph does not grow beyond.
  EXPECT_GT(WorldPosition(made.back()).y, static_cast<float>(HEIGHT));
  EXPECT_FLOAT_EQ(Find(page, "p")->GetBox().height, static_cast<float>(HEIGHT));
  EXPECT_FALSE(WasTraced("did not settle"));
}

// The shadow an element declares falls under all the words of its text, those held before a block as
// well as those that stand in it directly, at its offset and in its colour, as loaded, after new text
// and after a restyle; a holder in an element without a shadow of its own gives its words none,
// whatever an element further up declares. Decorations reach held words likewise.
TEST_F(GRPWidgetTextTest, HeldWordsTakeTheShadowAndDecorationOfTheElementWhoseTextTheyShow)
{
  GRPWIDGETPAGEHTML* page = LoadBody(
      "*{font-family:Liberation Sans; color:#ff0000} .s{text-shadow:2px 3px #00ff00}"
      " #line{text-decoration:underline}",
      "<div id=\"held\" class=\"s\">hello there<p>x</p></div><div id=\"alone\" class=\"s\">hello there</div>"
      "<div class=\"s\"><div id=\"inner\">hello there<p>x</p></div></div>"
      "<div id=\"line\">hello there<p>x</p></div>");
  const auto shadowed = [&](const char* id, bool held, bool shadow)
  {
    SCOPED_TRACE(id);
    GRPWIDGET* element = Find(page, id);
    const std::vector<GRPWIDGET*> words = OwnWords(element);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(IsHolder(words[0]->GetParent()), held);
    for (GRPWIDGET* word : words)
    {
      GRPELEMENT* cast = word->GetSectionElement(GRPWIDGETSECTION_TEXTSHADOW);
      ASSERT_EQ(cast != nullptr, shadow) << N(word->GetText());
      if (!cast)
        continue;
      EXPECT_EQ(cast->GetMesh(), TextOf(word)->GetMesh());
      EXPECT_FLOAT_EQ(cast->GetNode()->GetPosition()->x, 2.0f);
      EXPECT_FLOAT_EQ(cast->GetNode()->GetPosition()->y, 3.0f);
      EXPECT_EQ(cast->GetColor(), GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
    }
  };
  for (int pass = 0; pass < 3; pass++)
  {
    SCOPED_TRACE(pass == 0 ? "as loaded" : (pass == 1 ? "after new text" : "after a restyle"));
    shadowed("held", true, true);
    shadowed("alone", false, true);
    shadowed("inner", true, false);
    GRPWIDGET* held = Find(page, "held");
    if (pass == 0)
      held->SetText(XT("new text"));
    for (const char* id : {"held", "alone", "inner"})
      Find(page, id)->AddDirty(GRPWIDGETDIRTY_STYLE);
    page->GetRoot()->Update();
  }
  for (GRPWIDGET* word : OwnWords(Find(page, "line")))
  {
    GRPELEMENT* line = word->GetSectionElement(GRPWIDGETSECTION_BORDER);
    ASSERT_NE(line, nullptr) << N(word->GetText());
    EXPECT_EQ(Extent(line)[1], word->GetBox().height);
  }
}

// A score or a timer that blanks between values: an empty text takes its words away, and their holder
// with them when it holds nothing else; the next text stands where the old one stood (before the block
// that follows it, between two blocks, before the other children of its holder), however often the
// text goes and comes back. A widget that never had text is left as it was.
TEST_F(GRPWidgetTextTest, EmptyTextsLeaveNoHoldersAndNewTextStandsFirstAsOnALoadedPage)
{
  GRPWIDGETPAGEHTML* page =
      LoadBody("*{font-family:Liberation Sans}",
               "<div id=\"before\" style=\"line-height:30px\">level nine<div id=\"child\"/></div>"
               "<div id=\"between\"><p id=\"a\">a</p></div><div><p id=\"b\">b</p></div>"
               "<div id=\"shared\">level nine <b id=\"x\">x</b><p id=\"y\">y</p></div>"
               "<p id=\"alone\">level nine</p><div id=\"never\"><p id=\"z\">z</p></div>");
  const struct
  {
    const char* id;
    const char* shown;
    const char* emptied;
    uint32_t children;
  } cases[] = {{"before", "level|nine|", "", 1},
               {"between", "level|nine|a|b|", "a|b|", 2},
               {"shared", "level|nine|x|y|", "x|y|", 2},
               {"alone", "level|nine|", "", 0}};
  // Text stands before an element's children as a page is read, whenever it is given: a text given
  // after a first block, with a second one added after it, stands before both.
  GRPWIDGET* between = Find(page, "between");
  ASSERT_TRUE(between->SetText(XT("level nine")));
  between->AddChild(Find(page, "b"));
  page->GetRoot()->Update();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.id);
    GRPWIDGET* element = Find(page, c.id);
    ASSERT_TRUE(element->SetText(XT("level nine")));
    const std::string once = Tree(element);
    EXPECT_EQ(Shown(element), c.shown);
    for (int round = 0; round < 3; round++)
    {
      // Twice empty: the second time there is nothing left to take.
      for (int empty = 0; empty < 2; empty++)
      {
        ASSERT_TRUE(element->SetText(XT("")));
        EXPECT_EQ(Shown(element), c.emptied);
        EXPECT_EQ(element->GetChildren().GetSize(), c.children);
        for (uint32_t i = 0; i < element->GetChildren().GetSize(); i++)
        {
          GRPWIDGET* child = element->GetChildren().Get(i);
          EXPECT_FALSE(IsHolder(child) && child->GetChildren().IsEmpty()) << "an empty holder at " << i;
        }
      }
      ASSERT_TRUE(element->SetText(XT("level nine")));
      EXPECT_EQ(Tree(element), once) << "round " << round;
    }
  }
  // Never had text: an empty one changes nothing; a text that comes and goes leaves no holder behind.
  GRPWIDGET* never = Find(page, "never");
  ASSERT_TRUE(never->SetText(XT("")));
  EXPECT_EQ(never->GetChildren().GetSize(), 1u);
  ASSERT_TRUE(never->SetText(XT("w")));
  EXPECT_EQ(Shown(never), "w|z|");
  ASSERT_TRUE(never->SetText(XT("")));
  EXPECT_EQ(Shown(never), "z|");
  EXPECT_EQ(never->GetChildren().GetSize(), 1u);

  // 5,000 texts of which 1,000 are empty end as one text does.
  GRPWIDGET* before = Find(page, "before");
  const std::string once = Tree(before);
  const float y = WorldPosition(OwnWords(before)[0]).y;
  EXPECT_LT(y, WorldPosition(Find(page, "child")).y);
  const uint32_t widgets = page->GetWidgetCount();
  for (int i = 1; i <= 5000; i++)
    before->SetText(i % 5 == 0 ? XT("") : XT("level nine"));
  before->SetText(XT("level nine"));
  EXPECT_EQ(Tree(before), once);
  EXPECT_EQ(before->GetChildren().GetSize(), 2u);
  EXPECT_EQ(WorldPosition(OwnWords(before)[0]).y, y);
  EXPECT_EQ(page->GetWidgetCount(), widgets);
}

// An element that holds text and a block keeps its words in a holder before the block. Restyles that
// touch the font (the built-in address and i rules, font-weight, line-height) and new text must
// neither leave the old words there nor add new ones after the block.
TEST_F(GRPWidgetTextTest, EachWordIsShownOnceThroughRestylesAndNewText)
{
  GRPWIDGETPAGEHTML* page = LoadBody("*{font-family:Liberation Sans} h1{line-height:20px}",
                                     "<address id=\"address\">hello<p>x</p></address>"
                                     "<div id=\"bold\" style=\"font-weight:bold\">hello<p>x</p></div>"
                                     "<h1 id=\"heading\">hello<div>x</div></h1>"
                                     "<i id=\"italic\">hello<p>x</p></i>"
                                     "<p id=\"plain\" style=\"font-style:italic\">hello <b>x</b></p>");
  for (const char* id : {"address", "bold", "heading", "italic", "plain"})
  {
    SCOPED_TRACE(id);
    GRPWIDGET* element = Find(page, id);
    for (int restyle = 0; restyle < 3; restyle++)
    {
      EXPECT_EQ(Shown(element), "hello|x|") << "after " << restyle << " restyles";
      element->AddDirty(GRPWIDGETDIRTY_STYLE);
      page->GetRoot()->Update();
    }
    ASSERT_TRUE(element->SetText(XT("new words")));
    EXPECT_EQ(Shown(element), "new|words|x|");
    element->AddDirty(GRPWIDGETDIRTY_STYLE);
    page->GetRoot()->Update();
    EXPECT_EQ(Shown(element), "new|words|x|");
  }
}

// A score or a timer: the words it no longer shows give their place under the page's widget limit back.
TEST_F(GRPWidgetTextTest, TextChangedThousandsOfTimesShowsTheLastText)
{
  GRPWIDGETPAGEHTML* page = LoadBody("p{font-family:Liberation Sans}", "<p id=\"score\">0</p>");
  GRPWIDGET* score = Find(page, "score");
  const uint32_t widgets = page->GetWidgetCount();
  for (int i = 1; i <= 3000; i++)
    score->SetText(U(std::to_string(i)).c_str());
  EXPECT_EQ(Shown(score), "3000|");
  EXPECT_EQ(page->GetWidgetCount(), widgets);
  // No text, no words.
  score->SetText(XT(""));
  EXPECT_EQ(Shown(score), "");
  EXPECT_EQ(page->GetWidgetCount(), widgets - 1);
}

// A page shows many words of few texts: the words of one font, size and text show one mesh, made for
// the first of them, and every word stands and measures as if it had made its own. Words that go leave
// the others' mesh alone; the last word of a text takes its mesh along.
TEST_F(GRPWidgetTextTest, WordsOfOneFontSizeAndTextShareOneMesh)
{
  GRPWIDGETPAGEHTML* page = LoadBody("p{font-family:Liberation Sans; font-size:20px} #shade{text-shadow:1px 2px}"
                                     " #big{font-size:30px}",
                                     "<p id=\"a\">the cat the dog</p><p id=\"shade\">the cat</p><p id=\"big\">the</p>");
  const std::vector<GRPWIDGET*> a = Words(Find(page, "a"));
  const std::vector<GRPWIDGET*> shade = Words(Find(page, "shade"));
  const std::vector<GRPWIDGET*> big = Words(Find(page, "big"));
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(shade.size(), 2u);
  ASSERT_EQ(big.size(), 1u);
  GRPTEXTELEMENT* the = TextOf(a[0]);
  GRPTEXTELEMENT* cat = TextOf(a[1]);
  ASSERT_NE(the, nullptr);
  ASSERT_NE(cat, nullptr);
  ASSERT_NE(TextOf(a[3]), nullptr);
  ASSERT_NE(TextOf(big[0]), nullptr);
  EXPECT_NE(the->GetMesh(), cat->GetMesh());
  EXPECT_NE(the->GetMesh(), TextOf(a[3])->GetMesh());
  EXPECT_NE(the->GetMesh(), TextOf(big[0])->GetMesh());
  struct CASE
  {
    GRPWIDGET* word;
    GRPWIDGET* maker;
  };
  const CASE cases[] = {{a[2], a[0]}, {shade[0], a[0]}, {shade[1], a[1]}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(N(c.word->GetText()));
    GRPTEXTELEMENT* text = TextOf(c.word);
    GRPTEXTELEMENT* first = TextOf(c.maker);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetMesh(), first->GetMesh());
    EXPECT_EQ(N(text->GetText()), N(first->GetText()));
    EXPECT_EQ(text->GetFont(), first->GetFont());
    EXPECT_EQ(text->GetPriority(), first->GetPriority());
    GRPBB* box = text->GetBoundingBox();
    GRPBB* made = first->GetBoundingBox();
    EXPECT_EQ(std::memcmp(&box->minpoint, &made->minpoint, sizeof(GRPPOINT)), 0);
    EXPECT_EQ(std::memcmp(&box->maxpoint, &made->maxpoint, sizeof(GRPPOINT)), 0);
    EXPECT_EQ(std::memcmp(box->extents, made->extents, sizeof(box->extents)), 0);
    EXPECT_EQ(std::memcmp(box->lastnine, made->lastnine, sizeof(box->lastnine)), 0);
    // The glyphs are baked: the word's text node stands where the first word's does.
    GRPNODE* node = text->GetNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node, c.word->GetSectionNode(GRPWIDGETSECTION_TEXT));
    for (const GRPVECTOR* value : {node->GetPosition(), first->GetNode()->GetPosition()})
    {
      EXPECT_EQ(value->x, 0.0f);
      EXPECT_EQ(value->y, 0.0f);
    }
    for (const GRPVECTOR* value : {node->GetScale(), first->GetNode()->GetScale()})
    {
      EXPECT_EQ(value->x, 1.0f);
      EXPECT_EQ(value->y, 1.0f);
    }
    EXPECT_EQ(c.word->GetBox().width, c.maker->GetBox().width);
    EXPECT_EQ(c.word->GetBox().height, c.maker->GetBox().height);
  }
  // One mesh for each font size and text.
  EXPECT_EQ(page->GetWordMeshes().GetSize(), 4u);
  // The shadows show their words' glyphs.
  for (GRPWIDGET* word : shade)
  {
    ASSERT_NE(word->GetSectionElement(GRPWIDGETSECTION_TEXTSHADOW), nullptr);
    EXPECT_EQ(word->GetSectionElement(GRPWIDGETSECTION_TEXTSHADOW)->GetMesh(), TextOf(word)->GetMesh());
  }

  // The paragraph that made the meshes shows other words: those of the others still hold their glyphs.
  const GRPMESH* shared = the->GetMesh();
  const int32_t vertices = shared->GetNumVertex();
  const std::vector<GRPVERTEX> before(shared->GetVertexData(), shared->GetVertexData() + vertices);
  ASSERT_TRUE(Find(page, "a")->SetText(XT("dog")));
  page->GetRoot()->Update();
  EXPECT_EQ(TextOf(shade[0])->GetMesh(), shared);
  ASSERT_EQ(shared->GetNumVertex(), vertices);
  EXPECT_EQ(std::memcmp(shared->GetVertexData(), before.data(), before.size() * sizeof(GRPVERTEX)), 0);
  EXPECT_EQ(page->GetWordMeshes().GetSize(), 4u);
  // The last words of a text go with their shadows, and their mesh with them.
  ASSERT_TRUE(Find(page, "shade")->SetText(XT("cat")));
  page->GetRoot()->Update();
  ASSERT_EQ(Words(Find(page, "shade")).size(), 1u);
  ASSERT_NE(TextOf(Words(Find(page, "shade"))[0]), nullptr);
  EXPECT_EQ(page->GetWordMeshes().GetSize(), 3u);
}

// A page of many words of few texts holds one mesh per text, however many words show it.
TEST_F(GRPWidgetTextTest, ManyWordsOfFewTextsHoldAMeshPerText)
{
  const char* texts[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
  std::string body;
  for (int i = 0; i < 600; i++)
    body += std::string("<div>") + texts[i % 5] + "</div>";
  GRPWIDGETPAGEHTML* page = LoadBody("div{font-family:Liberation Sans; font-size:12px}", body);
  std::vector<const GRPMESH*> meshes;
  int words = 0;
  for (GRPWIDGET* widget : Subtree(page->GetRoot()))
  {
    if (!widget->IsText())
      continue;
    ASSERT_NE(TextOf(widget), nullptr);
    if (std::find(meshes.begin(), meshes.end(), TextOf(widget)->GetMesh()) == meshes.end())
      meshes.push_back(TextOf(widget)->GetMesh());
    words++;
  }
  EXPECT_EQ(words, 600);
  EXPECT_EQ(meshes.size(), 5u);
  EXPECT_EQ(page->GetWordMeshes().GetSize(), 5u);
}

namespace
{
// The fonts, sizes and texts of the words of the subtree that show glyphs, each once.
void ShownKeys(GRPWIDGET* widget, std::set<std::tuple<const GRPFONT*, uint32_t, std::string>>& keys)
{
  const GRPTEXTELEMENT* text =
      dynamic_cast<GRPTEXTELEMENT*>(widget->GetSectionElement(GRPWIDGETSECTION_TEXT));
  if (widget->IsText() && text)
    keys.insert({text->GetFont(), widget->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE), N(widget->GetText())});
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    ShownKeys(widget->GetChildren().Get(i), keys);
}

uint32_t DistinctShown(GRPWIDGETPAGE* page)
{
  std::set<std::tuple<const GRPFONT*, uint32_t, std::string>> keys;
  ShownKeys(page->GetRoot(), keys);
  return static_cast<uint32_t>(keys.size());
}
} // namespace

// A word's mesh lives exactly as long as a word shows it, whatever deletes the word: new text and no
// text (words beside a block stand in a holder), a restyle that makes the words anew, a holder made
// around words already built, the element deleted. The page keeps one mesh for each font, size and
// text its words show, and none once no word shows one.
TEST_F(GRPWidgetTextTest, AWordsMeshLivesAsLongAsAWordShowsIt)
{
  GRPWIDGETPAGEHTML* page = LoadBody("*{font-family:Liberation Sans} body{font-size:16px}"
                                     " .box{display:block; width:10px; height:10px}",
                                     "<div id=\"score\">0 1<div class=\"box\"/></div><p id=\"plain\">0 2</p>"
                                     "<div id=\"later\"/>");
  ASSERT_EQ(DistinctShown(page), 3u);
  // Built beside a block, the words were rebuilt in their holder: each counted once.
  EXPECT_EQ(page->GetWordMeshes().GetSize(), 3u);
  GRPWIDGET* score = Find(page, "score");
  for (int i = 0; i < 300; i++)
  {
    ASSERT_TRUE(score->SetText(U(std::to_string(i % 150)).c_str()));
    ASSERT_TRUE(score->SetText(XT("")));
  }
  page->GetRoot()->Update();
  EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  EXPECT_EQ(DistinctShown(page), 2u);

  // Words made anew at another size, then at the first one again, by their element's rule or by the
  // size their elements inherit.
  ASSERT_TRUE(score->SetText(XT("7 8 7")));
  for (GRPWIDGET* element : {score, score->GetParent()})
    for (const char* size : {"font-size:20px", "font-size:16px"})
    {
      SCOPED_TRACE(std::string(size) + " on " + N(element->GetTag()));
      page->GetParser()->ParseDeclarations(element->GetInlineStyle(), XSTRING(size));
      element->AddDirty(GRPWIDGETDIRTY_STYLE);
      page->GetRoot()->Update();
      EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
    }

  // Words already built, then a block beside them: they move into a holder and are built again there.
  GRPWIDGET* later = Find(page, "later");
  ASSERT_TRUE(later->SetText(XT("held words")));
  GRPWIDGET* block = page->CreateWidget(XT("div"), XT("block"), XT("div box"), XT(""), XT(""));
  ASSERT_NE(block, nullptr);
  later->AddChild(block);
  later->SelectAligner();
  page->GetRoot()->Update();
  ASSERT_EQ(N(*later->GetChildren().Get(0)->GetName()), "anonymousholder");
  EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  // The block goes: the holder opens and its words stand among the element's children again.
  delete block;
  page->GetRoot()->Update();
  ASSERT_EQ(Words(later).size(), 2u);
  EXPECT_EQ(later->GetChildren().GetSize(), 2u);
  EXPECT_EQ(Shown(later), "held|words|");
  EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));

  // Deleted with their elements.
  delete Find(page, "plain");
  delete later;
  page->GetRoot()->Update();
  EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  ASSERT_TRUE(score->SetText(XT("")));
  EXPECT_EQ(DistinctShown(page), 0u);
  EXPECT_EQ(page->GetWordMeshes().GetSize(), 0u);
}

// A word's text element may outlive the store that lent it its mesh: the mesh goes with the last
// element that shows it, and the store forgets it.
TEST_F(GRPWidgetTextTest, WordMeshesGoWithTheLastElementThatShowsThem)
{
  GRPWIDGETPAGEHTML* page = LoadBody("p{font-family:Liberation Sans}", "<p id=\"p\">x</p>");
  GRPFONT* font = TextOf(Words(Find(page, "p"))[0])->GetFont();
  ASSERT_NE(font, nullptr);
  auto store = std::make_unique<GRPWIDGETWORDMESHES>();
  GRPTEXTELEMENT* first = font->CreateTextElement(nullptr, XT("kept"), GRPTEXTALIGN_LEFT);
  ASSERT_NE(first, nullptr);
  const GRPMESH* made = first->GetMesh();
  ASSERT_TRUE(store->Keep(font, 16, first->GetText(), first));
  EXPECT_EQ(first->GetMesh(), made);
  EXPECT_TRUE(first->IsMeshShared());
  // Kept once: the same key again, or an element without a mesh of its own, is refused.
  GRPTEXTELEMENT* again = font->CreateTextElement(nullptr, XT("kept"), GRPTEXTALIGN_LEFT);
  EXPECT_FALSE(store->Keep(font, 16, again->GetText(), again));
  EXPECT_FALSE(store->Keep(font, 17, first->GetText(), first));
  delete again;
  GRPBB box;
  std::shared_ptr<GRPMESH> lent = store->Share(font, 16, first->GetText(), box);
  ASSERT_EQ(lent.get(), made);
  EXPECT_EQ(store->Share(font, 17, first->GetText(), box), nullptr);
  GRPTEXTELEMENT* second = new GRPTEXTELEMENT();
  second->ShowMesh(lent, box);
  lent.reset();
  EXPECT_EQ(store->GetSize(), 1u);
  delete first;
  EXPECT_EQ(store->GetSize(), 1u);
  EXPECT_EQ(second->GetMesh(), made);
  EXPECT_EQ(second->GetMesh()->GetNumVertex(), made->GetNumVertex());
  // The store goes first; the element still shows the mesh, and deleting it frees it.
  store.reset();
  EXPECT_GT(second->GetMesh()->GetNumIndex(), 0);
  delete second;
}

namespace
{
// A mark the test puts on the meshes words show: a mesh made anew, even at a freed one's address, has
// none.
constexpr uint64_t SHOWNMARK = 0xC0DE;

// The words of the subtree that show glyphs.
void ShowingWords(GRPWIDGET* widget, std::vector<GRPWIDGET*>& words)
{
  const GRPELEMENT* text = widget->GetSectionElement(GRPWIDGETSECTION_TEXT);
  if (widget->IsText() && text && text->GetMesh())
    words.push_back(widget);
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    ShowingWords(widget->GetChildren().Get(i), words);
}

void MarkShown(GRPWIDGET* top)
{
  std::vector<GRPWIDGET*> words;
  ShowingWords(top, words);
  for (GRPWIDGET* word : words)
    word->GetSectionElement(GRPWIDGETSECTION_TEXT)->GetMesh()->SetGUID(SHOWNMARK);
}

// The texts of the words of the subtree whose mesh has no mark, each followed by "|".
std::string Unmarked(GRPWIDGET* top)
{
  std::vector<GRPWIDGET*> words;
  ShowingWords(top, words);
  std::string texts;
  for (GRPWIDGET* word : words)
    if (word->GetSectionElement(GRPWIDGETSECTION_TEXT)->GetMesh()->GetGUID() != SHOWNMARK)
      texts += N(word->GetText()) + "|";
  return texts;
}

// A block of paragraphs, spans, a table and a list, an empty block to move things into, and a block
// that words stand beside once a block is added to it.
const char* const CHANGEDSTYLE = "*{font-family:Liberation Sans} body{font-size:16px}"
                                 " .box{display:block; width:10px; height:10px}";
std::string ChangedBody(const std::string& topstyle, bool moved, bool boxed)
{
  const std::string b = "<p id=\"b\">two <span id=\"s\">four five</span></p>";
  return "<div id=\"top\" style=\"" + topstyle + "\"><p id=\"a\">one two three</p>" + (moved ? "" : b) +
         "<table><tr><td>six one</td><td>seven</td></tr></table><ul><li>eight two</li></ul></div>"
         "<div id=\"target\">" +
         (moved ? b : "") + "</div><div id=\"beside\">held words" + (boxed ? "<div class=\"box\"/>" : "") +
         "</div>";
}
} // namespace

// Changes that leave every word's font and size as they were make no mesh, whether the words stand
// (alignment, colour, a move) or are made again in the update (a text split anew under another
// white-space, words moved into a holder beside a new block): each word then shows the mesh it showed
// before, and the page lays out as the changed page loaded fresh.
TEST_F(GRPWidgetTextTest, ChangesThatKeepAWordsFontAndSizeMakeNoMesh)
{
  struct CASE
  {
    const char* name;
    const char* before;
    const char* after;
    bool move;
    bool box;
  };
  const CASE cases[] = {
      {"white-space, nowrap to pre", "white-space:nowrap", "white-space:pre", false, false},
      {"text-align", "", "text-align:center", false, false},
      {"color", "", "color:#ff0000", false, false},
      {"a move", "", "", true, false},
      {"a block beside words", "", "", false, true},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    GRPWIDGETPAGEHTML* page = LoadBody(CHANGEDSTYLE, ChangedBody(c.before, false, false));
    MarkShown(page->GetRoot());
    GRPWIDGET* top = Find(page, "top");
    if (*c.after)
    {
      page->GetParser()->ParseDeclarations(top->GetInlineStyle(), XSTRING(U(c.after).c_str()));
      top->AddDirty(GRPWIDGETDIRTY_STYLE);
    }
    if (c.move)
    {
      ASSERT_TRUE(Find(page, "b")->Reparent(Find(page, "target")));
    }
    if (c.box)
    {
      GRPWIDGET* box = page->CreateWidget(XT("div"), XT(""), XT("box"), XT(""), XT(""));
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(Find(page, "beside")->AddChild(box));
    }
    page->GetRoot()->Update();
    EXPECT_EQ(Unmarked(page->GetRoot()), "");
    EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
    GRPWIDGETPAGEHTML* fresh =
        LoadBody(CHANGEDSTYLE, ChangedBody(*c.after ? c.after : c.before, c.move, c.box));
    EXPECT_EQ(Layout(page->GetRoot()), Layout(fresh->GetRoot()));
  }
}

// Every way a word's mesh is let go leaves the page's meshes those its words show once an update ended:
// words deleted by new text whose update makes the same texts again (they show the same meshes), words
// deleted in one update and their texts made in a later one (new meshes), a word deleted outside an
// update, the fonts gone with the object builder (the words draw on with their meshes, and are made
// anew from the fonts that come next), and the page deleted while a mesh of it is still held (which
// stays whole).
TEST_F(GRPWidgetTextTest, EveryWayAWordsMeshIsLetGoLeavesThoseWordsShow)
{
  GRPWIDGETPAGEHTML* page = LoadBody(CHANGEDSTYLE, ChangedBody("", false, false));
  GRPWIDGET* a = Find(page, "a");
  {
    SCOPED_TRACE("the same texts made again in the update that deleted their words");
    MarkShown(page->GetRoot());
    ASSERT_TRUE(a->SetText(XT("three one two")));
    page->GetRoot()->Update();
    EXPECT_EQ(Shown(a), "three|one|two|");
    EXPECT_EQ(Unmarked(page->GetRoot()), "");
    EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  }
  {
    SCOPED_TRACE("texts made again in a later update than the one that deleted their words");
    ASSERT_TRUE(a->SetText(XT("")));
    ASSERT_TRUE(Find(page, "s")->SetText(XT("")));
    page->GetRoot()->Update();
    EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
    ASSERT_TRUE(Find(page, "s")->SetText(XT("four five")));
    page->GetRoot()->Update();
    EXPECT_EQ(Unmarked(page->GetRoot()), "four|five|");
    EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  }
  {
    SCOPED_TRACE("a word deleted outside an update");
    std::vector<GRPWIDGET*> words = Words(Find(page, "s"));
    ASSERT_EQ(words.size(), 2u);
    delete words[1];
    // Kept for the next update, to its end.
    EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page) + 1);
    page->GetRoot()->Update();
    EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  }
  {
    SCOPED_TRACE("the fonts gone with the object builder");
    ASSERT_TRUE(a->SetText(XT("one two three")));
    page->GetRoot()->Update();
    GRPOBJECTBUILDER::DelInstance();
    std::vector<GRPWIDGET*> words;
    ShowingWords(page->GetRoot(), words);
    ASSERT_FALSE(words.empty());
    for (GRPWIDGET* word : words)
    {
      const GRPMESH* mesh = word->GetSectionElement(GRPWIDGETSECTION_TEXT)->GetMesh();
      ASSERT_GT(mesh->GetNumVertex(), 0);
      EXPECT_TRUE(std::isfinite(mesh->GetVertexData()[mesh->GetNumVertex() - 1].position[0]));
    }
    ASSERT_TRUE(GRPOBJECTBUILDER::GetInstance()->Ini());
    MarkShown(page->GetRoot());
    for (GRPWIDGET* word : words)
      word->AddDirty(GRPWIDGETDIRTY_CREATETEXT);
    page->GetRoot()->Update();
    std::string remade;
    for (GRPWIDGET* word : words)
      remade += N(word->GetText()) + "|";
    EXPECT_EQ(Unmarked(page->GetRoot()), remade);
    EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  }
  {
    SCOPED_TRACE("the page deleted while a mesh of it is held");
    std::vector<GRPWIDGET*> words;
    ShowingWords(page->GetRoot(), words);
    ASSERT_FALSE(words.empty());
    std::shared_ptr<GRPMESH> held = words[0]->GetSectionElement(GRPWIDGETSECTION_TEXT)->GetMeshHandle();
    ASSERT_NE(held, nullptr);
    const int32_t vertices = held->GetNumVertex();
    pass->GetPages().Delete(page);
    delete page;
    ASSERT_EQ(held->GetNumVertex(), vertices);
    EXPECT_TRUE(std::isfinite(held->GetVertexData()[vertices - 1].position[1]));
  }
}

namespace
{
// The page of a score beside a block, a message beside an inline element and a caption in a span, with
// their texts.
std::string ScorePage(const std::string& score, const std::string& message, const std::string& caption)
{
  return "<div id=\"score\">" + score + "<div class=\"box\"/></div><p id=\"message\">" + message +
         "<b>x</b></p><div id=\"frame\"><span id=\"caption\">" + caption + "</span></div>";
}
} // namespace

// A score, a message and a caption given 5,000 texts in turn, longer, shorter, repeated and empty (the
// score counts, blank between values), one frame each, lay out as the page loaded fresh with their last
// texts: no box keeps room a longer text needed. The page keeps one word mesh per font, size and text shown,
// and the heap does not grow with the number of changes.
TEST_F(GRPWidgetTextTest, FiveThousandTextChangesLayOutAsTheFreshPage)
{
  const std::string style = "*{font-family:Liberation Sans; font-size:16px} #score{background-color:#0000ff}"
                            " .box{display:block; width:10px; height:10px} #frame{background-color:#00ff00}";
  GRPWIDGETPAGEHTML* page = LoadBody(style, ScorePage("0", "ready", "a caption"));
  GRPWIDGET* widgets[] = {Find(page, "score"), Find(page, "message"), Find(page, "caption")};
  const char* const texts[] = {"",          "1", "12345", "a much longer text than the others",
                               "two words", "",  "x",     "three short words",
                               "999"};
  constexpr size_t TEXTS = sizeof(texts) / sizeof(texts[0]);
  XTRACE::SetSink(KeepUnsettled);
  size_t settled = 0;
  for (int i = 0; i < 5000; i++)
  {
    // The score counts, with a blank between values; the others take the texts in an order of their own.
    const std::string text = i % 3 == 0
                                 ? (i % 2 ? "" : std::to_string(i))
                                 : texts[(static_cast<size_t>(i) * 7 + static_cast<size_t>(i) / 3) % TEXTS];
    widgets[i % 3]->SetText(U(text).c_str());
    page->GetRoot()->Update();
    if (i == 499)
      settled = LiveHeapBytes();
  }
  const double grown = static_cast<double>(LiveHeapBytes()) - static_cast<double>(settled);
  XTRACE::SetSink(Capture);
  EXPECT_FALSE(WasTraced("did not settle"));
  EXPECT_LT(grown, 4.0 * 1048576.0);
  EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  widgets[0]->SetText(XT("12"));
  widgets[1]->SetText(XT("done"));
  widgets[2]->SetText(XT(""));
  page->GetRoot()->Update();
  EXPECT_EQ(page->GetWordMeshes().GetSize(), DistinctShown(page));
  GRPWIDGETPAGEHTML* fresh = LoadBody(style, ScorePage("12", "done", ""));
  EXPECT_EQ(Layout(page->GetRoot()), Layout(fresh->GetRoot()));
}

namespace
{
// Tables nested depth deep, each of two rows whose first cell (c0 the innermost, c1 the next) spans
// both and holds the next table, with words in the other cells; the innermost holds the paragraph deep.
std::string NestedTables(int depth)
{
  std::string inner = "<p id=\"deep\">deepest words</p>";
  for (int level = 0; level < depth; level++)
    inner = "<table><tr><td rowspan=\"2\" id=\"c" + std::to_string(level) + "\">" + inner +
            "</td><td>side words</td></tr><tr><td>lower words</td></tr></table>";
  return inner;
}
} // namespace

// A round of an update builds and lays out each widget it reaches at most twice, however deep the widget
// stands: tables nested up to eight deep, restyled or given new text or a new child at the deepest
// paragraph or at the innermost cells.
TEST_F(GRPWidgetTextTest, ARoundBuildsAndLaysOutEachWidgetAtMostTwiceAtAnyDepth)
{
  struct CHANGE
  {
    const char* target;
    // Declarations for the target's style attribute, or new text, or (both null) a child added.
    const char* declarations;
    const char* text;
  };
  const CHANGE changes[] = {
      {"deep", "font-size:30px", nullptr},     {"deep", "white-space:nowrap", nullptr},
      {"deep", "display:block", nullptr},      {"deep", "height:30px", nullptr},
      {"c0", "display:block", nullptr},        {"c0", "margin-left:13px", nullptr},
      {"c0", "width:50%", nullptr},            {"c0", "font-weight:bold", nullptr},
      {"deep", nullptr, "new and longer words"}, {"deep", nullptr, nullptr},
  };
  for (int depth = 1; depth <= 8; depth++)
    for (const CHANGE& change : changes)
    {
      const std::string what = std::string(change.target) + " " +
                               (change.declarations ? change.declarations : change.text ? change.text : "child");
      SCOPED_TRACE(std::to_string(depth) + " deep, " + what);
      GRPWIDGETPAGEHTML* page =
          LoadBody("body{font-family:Liberation Sans; font-size:16px}", NestedTables(depth));
      page->GetRoot()->Update();
      GRPWIDGET* widget = Find(page, change.target);
      ASSERT_NE(widget, nullptr);
      if (change.declarations)
      {
        page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(change.declarations));
        widget->AddDirty(GRPWIDGETDIRTY_STYLE);
      }
      else if (change.text)
      {
        // The text's own update, checked as the root's that follows.
        EXPECT_TRUE(widget->SetText(U(change.text).c_str()));
        ASSERT_LE(MostWork(page->GetRoot()).builds, 2u);
        ASSERT_LE(MostWork(page->GetRoot()).layouts, 2u);
      }
      else
        widget->AddChild(page->CreateWidget(XT("b"), XT(""), XT("b"), XT(""), XT("added words")));
      page->GetRoot()->Update();
      ASSERT_LE(MostWork(page->GetRoot()).builds, 2u);
      ASSERT_LE(MostWork(page->GetRoot()).layouts, 2u);
      pass->GetPages().Delete(page);
      delete page;
    }
}

// A font size, line height or text indent written with a fraction or an exponent is truncated toward
// zero, in pixels as in ems: each paragraph's words stand as those of the paragraph written in whole
// pixels, where 12.5px, and even 12.0px, gave a font size of 0 and the words no glyphs.
TEST_F(GRPWidgetTextTest, FontSizesLineHeightsAndIndentsWithAFractionAreTruncatedNotLost)
{
  const char* const forms[] = {"font-size:12.5px; line-height:20.5px; text-indent:10.5px",
                               "font-size:12.0px; line-height:20.9px; text-indent:10.99px",
                               "font-size:1.25e1px; line-height:2.05e1px; text-indent:1.05e1px",
                               "font-size:0.78125em; line-height:1.28125em; text-indent:0.65625em"};
  std::string body =
      "<p id=\"whole\" style=\"font-size:12px; line-height:20px; text-indent:10px\">two words</p>";
  for (size_t i = 0; i < sizeof(forms) / sizeof(forms[0]); i++)
    body += "<p id=\"p" + std::to_string(i) + "\" style=\"" + forms[i] + "\">two words</p>";
  GRPWIDGETPAGEHTML* page = LoadBody("p{font-family:Liberation Sans}", body);
  GRPWIDGET* whole = Find(page, "whole");
  EXPECT_EQ(whole->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE), 12u);
  const std::vector<GRPWIDGET*> expected = Words(whole);
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_NE(TextOf(expected[0]), nullptr);
  for (size_t i = 0; i < sizeof(forms) / sizeof(forms[0]); i++)
  {
    SCOPED_TRACE(forms[i]);
    GRPWIDGET* p = Find(page, ("p" + std::to_string(i)).c_str());
    EXPECT_EQ(p->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE), 12u);
    EXPECT_EQ(p->GetProperty(GRPWIDGETSTYLETYPE_LINEHEIGHT), 20u);
    EXPECT_EQ(p->GetProperty(GRPWIDGETSTYLETYPE_TEXTINDENT), 10u);
    const std::vector<GRPWIDGET*> words = Words(p);
    ASSERT_EQ(words.size(), 2u);
    for (size_t w = 0; w < words.size(); w++)
    {
      ASSERT_NE(TextOf(words[w]), nullptr);
      EXPECT_EQ(words[w]->GetBox(), expected[w]->GetBox());
      // Places on the page told apart from each paragraph's, which stand lower down the page.
      EXPECT_NEAR(WorldPosition(words[w]).x - WorldPosition(p).x,
                  WorldPosition(expected[w]).x - WorldPosition(whole).x, 0.001);
      EXPECT_NEAR(WorldPosition(words[w]).y - WorldPosition(p).y,
                  WorldPosition(expected[w]).y - WorldPosition(whole).y, 0.001);
    }
  }
}
