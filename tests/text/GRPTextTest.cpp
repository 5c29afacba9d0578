// Texts: the align tool's placement tables, the print format of animated values (never a format from
// outside), text elements laid out and merged (and refused past 16-bit indices), text boxes with one
// element per character, and the loaded object's texts made from locator nodes.
#include "GRPArrayAlignTool.h"
#include "GRPElement.h"
#include "GRPFileTTF.h"
#include "GRPFont.h"
#include "GRPFontManager.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPScene.h"
#include "GRPTextBox.h"
#include "GRPTextElement.h"

#include "FontTestSupport.h"

#include <cstring>
#include <memory>
#include <new>

using namespace fonttest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

// An object of n elements on nodes, each with the box values given.
struct ROW
{
  GRPOBJECT object;
  std::vector<GRPELEMENT*> elements;
  ROW(int count, float advance, float height, float lineheight)
  {
    for (int index = 0; index < count; index++)
    {
      GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
      GRPNODE* node = object.CreateNode();
      element->SetNode(node);
      element->SetParent(node);
      GRPBB* box = element->GetBoundingBox();
      box->SetAdvance(advance);
      box->SetLineHeight(lineheight);
      box->minpoint = GRPPOINT(0, 0, 0);
      box->maxpoint = GRPPOINT(advance, height, 0);
      box->UpdateExtents();
      object.AddElement(element);
      elements.push_back(element);
    }
  }
  std::vector<float> X() const
  {
    std::vector<float> result;
    for (GRPELEMENT* element : elements)
      result.push_back(element->GetNode()->GetPosition()->x);
    return result;
  }
  std::vector<float> Y() const
  {
    std::vector<float> result;
    for (GRPELEMENT* element : elements)
      result.push_back(element->GetNode()->GetPosition()->y);
    return result;
  }
};

std::unique_ptr<GRPFONT> Font(const char* path)
{
  auto font = std::make_unique<GRPFONT>();
  return font->Load(Wide(path).Get()) ? std::move(font) : nullptr;
}

// The x of every vertex of the mesh.
std::pair<float, float> XRange(const GRPMESH* mesh)
{
  float low = 1e9f, high = -1e9f;
  for (int32_t v = 0; v < mesh->GetNumVertex(); v++)
  {
    low = std::min(low, mesh->GetVertexData()[v].position[0]);
    high = std::max(high, mesh->GetVertexData()[v].position[0]);
  }
  return {low, high};
}
} // namespace

// Rows of three glyphs of advance 1 (and height 2): alignment, spacing, the y axis, margins.
TEST(GRPTextTest, AlignToolTables)
{
  struct CASE
  {
    const char* what;
    int32_t alignment;
    int32_t axis;
    uint32_t distribution;
    std::vector<float> x;
    std::vector<float> y;
  };
  const CASE cases[] = {
      {"centre", GRPARRAYALIGNTOOL_ALIGNMENT_CENTER, 0, GRPARRAYALIGNTOOL_ADVANCE, {-1.5f, -0.5f, 0.5f}, {0, 0, 0}},
      {"end", GRPARRAYALIGNTOOL_ALIGNMENT_END, 0, GRPARRAYALIGNTOOL_ADVANCE, {-3, -2, -1}, {0, 0, 0}},
      {"none", GRPARRAYALIGNTOOL_ALIGNMENT_NONE, 0, GRPARRAYALIGNTOOL_ADVANCE, {0, 1, 2}, {0, 0, 0}},
      {"spacing, centre", GRPARRAYALIGNTOOL_ALIGNMENT_CENTER, 0,
       GRPARRAYALIGNTOOL_ADVANCE | GRPARRAYALIGNTOOL_SPACING, {-2.25f, -0.75f, 0.75f}, {0, 0, 0}},
      {"y axis by height", GRPARRAYALIGNTOOL_ALIGNMENT_CENTER, 1, 0, {0, 0, 0}, {0, -2, -4}},
      {"fixed cell", GRPARRAYALIGNTOOL_ALIGNMENT_NONE, 0, GRPARRAYALIGNTOOL_CELL, {0, 3, 6}, {0, 0, 0}},
  };
  for (const CASE& c : cases)
  {
    ROW row(3, 1.0f, 2.0f, 1.2f);
    GRPARRAYALIGNTOOL tool;
    tool.alignment = c.alignment;
    tool.axis = c.axis;
    tool.distribution = c.distribution;
    tool.spacing = GRPPOINT(0.5f, 0, 0);
    tool.cell = GRPPOINT(3, 0, 0);
    tool.Align(&row.object);
    EXPECT_EQ(row.X(), c.x) << c.what;
    EXPECT_EQ(row.Y(), c.y) << c.what;
  }
  // Margins: the first element's leading margin is not applied.
  ROW margins(2, 1.0f, 1.0f, 1.0f);
  for (GRPELEMENT* element : margins.elements)
  {
    element->GetBoundingBox()->SetMarginLeft(0.25f);
    element->GetBoundingBox()->SetMarginRight(0.5f);
  }
  GRPARRAYALIGNTOOL tool;
  tool.alignment = GRPARRAYALIGNTOOL_ALIGNMENT_NONE;
  tool.distribution = GRPARRAYALIGNTOOL_MARGINS;
  tool.Align(&margins.object);
  EXPECT_EQ(margins.X(), (std::vector<float>{0.0f, 1.75f}));
  // Wrapping at a width of 2.5 with line height 1.2.
  ROW wrapped(5, 1.0f, 1.0f, 1.2f);
  GRPBB box(0, 0, 2.5f, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  box.UpdateExtents();
  GRPARRAYALIGNTOOL wrapper;
  wrapper.AlignWrapped(&wrapped.object, &box);
  EXPECT_EQ(wrapped.X(), (std::vector<float>{0, 1, 2, 0, 1}));
  EXPECT_EQ(wrapped.Y(), (std::vector<float>{0, 0, 0, 1.2f, 1.2f}));
  // Nothing to place: both operations leave an empty object alone.
  GRPOBJECT empty;
  wrapper.Align(&empty);
  wrapper.AlignWrapped(&empty, &box);
  EXPECT_EQ(empty.GetElements()->GetSize(), 0u);
}

// The print format comes from scene files: one floating conversion is taken, anything else refused
// and the format kept; animated values show through it, and the same text twice rebuilds nothing.
TEST(GRPTextTest, PrintFormatIsNeverAFormatFromOutside)
{
  GRPTEXTELEMENT text;
  EXPECT_EQ(Narrow(text.GetFormat()), "%.02f");
  struct CASE
  {
    const char16_t* mask;
    bool taken;
  };
  const CASE cases[] = {
      {u"%.1f", true},    {u"Score: %05.0f pts", true}, {u"%g", true},       {u"%e%%", true},
      {u"%s", false},     {u"%n", false},               {u"%*f", false},     {u"%f %f", false},
      {u"%d", false},     {u"%p", false},               {u"no conversion", false}, {u"%.*f", false},
  };
  for (const CASE& c : cases)
  {
    GRPTEXTELEMENT element;
    EXPECT_EQ(element.SetFormat(reinterpret_cast<const XCHAR*>(c.mask)), c.taken)
        << Narrow(XSTRING(reinterpret_cast<const XCHAR*>(c.mask)));
    if (!c.taken)
    {
      EXPECT_EQ(Narrow(element.GetFormat()), "%.02f");
    }
  }
  std::unique_ptr<GRPFONT> font = Font(DEJAVUSANS);
  ASSERT_NE(font, nullptr);
  GRPTEXTELEMENT value;
  value.SetFont(font.get());
  EXPECT_TRUE(value.SetAnimationValue(GRPTEXTCONTAINER_USERVALUE, GRPANIMATIONCHANNEL_NONE, 3.14159, 0.0));
  EXPECT_EQ(Narrow(value.GetText()), "3.14");
  const GRPMESH* mesh = value.GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(value.SetAnimationValue(GRPTEXTCONTAINER_USERVALUE, GRPANIMATIONCHANNEL_NONE, 3.141, 0.0));
  EXPECT_EQ(value.GetMesh(), mesh);
  value.SetFormat(XT("%.0f%%"));
  value.SetAnimationValue(GRPTEXTCONTAINER_USERVALUE, GRPANIMATIONCHANNEL_NONE, 42.4, 0.0);
  EXPECT_EQ(Narrow(value.GetText()), "42%");
}

// A text element lays its glyphs out by the align tool and merges them: right alignment ends the text
// at the node's origin, centre straddles it; glyph meshes stay shared and unchanged; a text without a
// drawable character ends with zeros in its box.
TEST(GRPTextTest, TextElementLaysOutAndMerges)
{
  std::unique_ptr<GRPFONT> font = Font(DEJAVUSANS);
  ASSERT_NE(font, nullptr);
  GRPNODE left, right, centre;
  std::unique_ptr<GRPTEXTELEMENT> a(font->CreateTextElement(&left, XT("HI"), GRPTEXTALIGN_LEFT));
  std::unique_ptr<GRPTEXTELEMENT> b(font->CreateTextElement(&right, XT("HI"), GRPTEXTALIGN_RIGHT));
  std::unique_ptr<GRPTEXTELEMENT> c(font->CreateTextElement(&centre, XT("HI"), GRPTEXTALIGN_CENTER));
  ASSERT_TRUE(a && b && c);
  float h = 0, i = 0, bearing = 0;
  font->GetFile()->GetMetrics(u'H', &h, &bearing, nullptr, nullptr, nullptr);
  font->GetFile()->GetMetrics(u'I', &i, nullptr, nullptr, nullptr, nullptr);
  const float total = h + i + font->GetFile()->GetKerning(u'H', u'I');
  const auto [leftlow, lefthigh] = XRange(a->GetMesh());
  EXPECT_NEAR(leftlow, bearing, 1e-5f);
  EXPECT_LE(lefthigh, total);
  const auto [rightlow, righthigh] = XRange(b->GetMesh());
  EXPECT_NEAR(rightlow, leftlow - total, 1e-5f);
  EXPECT_NEAR(righthigh, lefthigh - total, 1e-5f);
  const auto [centrelow, centrehigh] = XRange(c->GetMesh());
  EXPECT_NEAR(centrelow, leftlow - total / 2, 1e-5f);
  EXPECT_EQ(a->GetMesh()->GetNumVertex(),
            font->GetGlyphElement(u'H')->GetMesh()->GetNumVertex() + font->GetGlyphElement(u'I')->GetMesh()->GetNumVertex());
  // The glyph's own mesh still starts where it did.
  const auto [glyphlow, glyphhigh] = XRange(font->GetGlyphElement(u'H')->GetMesh());
  EXPECT_NEAR(glyphlow, bearing, 1e-5f);
  (void)glyphhigh;
  (void)centrehigh;
  EXPECT_EQ(a->GetBoundingBox()->GetAdvance(), i);

  a->SetText(XT("   "));
  EXPECT_TRUE(a->Update(true));
  EXPECT_EQ(a->GetMesh()->GetNumVertex(), 0);
  EXPECT_EQ(a->GetBoundingBox()->GetAscent(), font->GetGlyphElement(u' ')->GetBoundingBox()->GetAscent());
  a->SetText(XT(""));
  EXPECT_TRUE(a->Update(true));
  EXPECT_EQ(a->GetBoundingBox()->GetAdvance(), 0.0f);
  EXPECT_EQ(a->GetBoundingBox()->GetLineHeight(), 0.0f);
}

// A text element's mesh is its glyphs' meshes in text order, each moved to where the align tool puts
// it, exactly as merging the laid-out glyph elements gives it: compared with such a merge, vertex by
// vertex and index by index, with kerning, a blank, a character the font lacks, the three alignments,
// the tool's spacing and offsets, a wrap box (which no offset moves) and a line of some thousand glyphs.
TEST(GRPTextTest, TextElementMeshIsTheMergeOfItsLaidOutGlyphs)
{
  std::unique_ptr<GRPFONT> font = Font(DEJAVUSANS);
  ASSERT_NE(font, nullptr);
  GRPBB wrapbox;
  wrapbox.extents[0] = 1.5f;
  // As many times a kerned piece as one mesh holds.
  const XSTRING piece(XT("AVATAR To, "));
  int64_t piecevertices = 0;
  for (int index = 0; index < piece.GetSize(); index++)
    piecevertices += font->GetGlyphElement(piece.Get()[index])->GetMesh()->GetNumVertex();
  XSTRING line;
  for (int64_t vertices = piecevertices; vertices <= GRPMESH_MAXVERTICES; vertices += piecevertices)
    line.Add(piece);
  const uint32_t spaced = GRPARRAYALIGNTOOL_ADVANCE | GRPARRAYALIGNTOOL_SPACING | GRPARRAYALIGNTOOL_STARTOFFSET |
                          GRPARRAYALIGNTOOL_ENDOFFSET;
  struct CASE
  {
    const char* name;
    const XCHAR* text;
    int32_t align;
    GRPBB* wrap;
    uint32_t distribution;
  };
  const CASE cases[] = {
      {"kerned, left", XT("AVATAR To"), GRPTEXTALIGN_LEFT, nullptr, GRPARRAYALIGNTOOL_ADVANCE},
      {"centre", XT("Wave"), GRPTEXTALIGN_CENTER, nullptr, GRPARRAYALIGNTOOL_ADVANCE},
      {"right, a blank and a character the font lacks", XT("a b\uE000"), GRPTEXTALIGN_RIGHT, nullptr,
       GRPARRAYALIGNTOOL_ADVANCE},
      {"wrapped", XT("wrapped into lines"), GRPTEXTALIGN_LEFT, &wrapbox, GRPARRAYALIGNTOOL_ADVANCE},
      {"one glyph", XT("g"), GRPTEXTALIGN_LEFT, nullptr, GRPARRAYALIGNTOOL_ADVANCE},
      {"spaced and offset, centre", XT("AVATAR To"), GRPTEXTALIGN_CENTER, nullptr, spaced},
      {"spaced and offset, right", XT("Wave"), GRPTEXTALIGN_RIGHT, nullptr, spaced},
      {"spaced and offset, wrapped", XT("wrapped into lines"), GRPTEXTALIGN_LEFT, &wrapbox, spaced},
      {"a long line, centre", line.Get(), GRPTEXTALIGN_CENTER, nullptr, GRPARRAYALIGNTOOL_ADVANCE},
      {"a long line, wrapped", line.Get(), GRPTEXTALIGN_LEFT, &wrapbox, GRPARRAYALIGNTOOL_ADVANCE},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    GRPNODE node;
    std::unique_ptr<GRPTEXTELEMENT> text(c.wrap ? font->CreateTextElementWrapped(&node, c.text, c.wrap)
                                                : font->CreateTextElement(&node, c.text, c.align));
    ASSERT_NE(text, nullptr);
    if (c.distribution != GRPARRAYALIGNTOOL_ADVANCE)
    {
      text->SetDistribution(c.distribution);
      GRPARRAYALIGNTOOL* tool = text->GetAlignTool();
      tool->spacing = GRPPOINT(0.25f, 0.0f, 0.0f);
      tool->startoffset = GRPPOINT(3.0f, 0.5f, 0.125f);
      tool->endoffset = GRPPOINT(7.0f, 0.0f, 0.0f);
      ASSERT_TRUE(text->Update(true));
    }

    // The reference: one element per drawn glyph sharing its mesh, laid out by the text's own tool,
    // then merged.
    GRPOBJECT layout;
    GRPNODE* root = layout.CreateNode();
    layout.SetNode(root);
    const XSTRING& characters = text->GetText();
    for (int index = 0; index < characters.GetSize(); index++)
    {
      GRPELEMENT* glyph = font->GetGlyphElement(characters.Get()[index]);
      if (!glyph)
        continue;
      GRPELEMENT* element = new GRPELEMENT();
      GRPNODE* glyphnode = layout.CreateNode();
      element->SetSharedMesh(glyph->GetMesh());
      element->SetNode(glyphnode);
      element->SetParent(glyphnode);
      glyphnode->LinkTo(root);
      *element->GetBoundingBox() = *glyph->GetBoundingBox();
      element->GetBoundingBox()->SetKerning(
          index + 1 < characters.GetSize()
              ? font->GetFile()->GetKerning(characters.Get()[index], characters.Get()[index + 1])
              : 0.0f);
      element->GetBoundingBox()->SetLineHeight(font->GetLineHeight());
      ASSERT_TRUE(layout.AddElement(element));
    }
    text->GetAlignTool()->AlignWrapped(&layout, c.wrap);
    ASSERT_TRUE(layout.MergeElements());
    const GRPMESH* expected = layout.GetElements()->Get(0)->GetMesh();
    const GRPMESH* mesh = text->GetMesh();
    ASSERT_EQ(mesh->GetNumVertex(), expected->GetNumVertex());
    ASSERT_EQ(mesh->GetNumIndex(), expected->GetNumIndex());
    EXPECT_EQ(std::memcmp(mesh->GetVertexData(), expected->GetVertexData(),
                          static_cast<size_t>(mesh->GetNumVertex()) * sizeof(GRPVERTEX)),
              0);
    EXPECT_EQ(std::memcmp(mesh->GetIndexData(), expected->GetIndexData(),
                          static_cast<size_t>(mesh->GetNumIndex()) * sizeof(uint16_t)),
              0);
  }
}

// A text knows the font it is set in from one made later where that font was, after it was deleted (as
// the widgets' fonts go with the object builder): the text is not set in the newer font.
TEST(GRPTextTest, ATextTellsItsFontFromOneMadeLaterAtItsAddress)
{
  alignas(GRPFONT) unsigned char place[sizeof(GRPFONT)];
  GRPFONT* gone = new (place) GRPFONT();
  GRPTEXTELEMENT text;
  EXPECT_FALSE(text.IsSetIn(nullptr));
  text.SetFont(gone);
  EXPECT_TRUE(text.IsSetIn(gone));
  gone->~GRPFONT();
  GRPFONT* later = new (place) GRPFONT();
  ASSERT_EQ(static_cast<void*>(later), static_cast<void*>(gone));
  EXPECT_FALSE(text.IsSetIn(later));
  text.SetFont(later);
  EXPECT_TRUE(text.IsSetIn(later));
  GRPFONT other;
  EXPECT_FALSE(text.IsSetIn(&other));
  later->~GRPFONT();
}

// A merged text past what 16-bit indices address is refused, never wrapped: the element keeps the mesh
// it had and every index of it stays inside its vertices.
TEST(GRPTextTest, MergedTextPastSixteenBitIndicesIsRefused)
{
  std::unique_ptr<GRPFONT> font = Font(DEJAVUSANS);
  ASSERT_NE(font, nullptr);
  GRPNODE node;
  std::unique_ptr<GRPTEXTELEMENT> text(font->CreateTextElement(&node, XT("88"), GRPTEXTALIGN_LEFT));
  ASSERT_NE(text, nullptr);
  const int32_t before = text->GetMesh()->GetNumVertex();
  const int32_t each = font->GetGlyphElement(u'8')->GetMesh()->GetNumVertex();
  ASSERT_GT(each, 0);
  std::u16string many(static_cast<size_t>(65536 / each + 2), u'8');
  text->SetText(reinterpret_cast<const XCHAR*>(many.c_str()));
  EXPECT_FALSE(text->Update(true));
  EXPECT_EQ(text->GetMesh()->GetNumVertex(), before);
  const GRPMESH* mesh = text->GetMesh();
  for (int32_t index = 0; index < mesh->GetNumIndex(); index++)
    ASSERT_LT(mesh->GetIndexData()[index], mesh->GetNumVertex());
  EXPECT_TRUE(text->IsIdle());
}

// A text box: one element per drawn character, each on its own scene node named after its glyph and
// sharing the glyph's mesh; merged on request; the diffuse factor is ignored by a box.
TEST(GRPTextTest, TextBoxOneElementPerCharacter)
{
  std::unique_ptr<GRPFONT> font = Font(LIBERATIONSANS);
  ASSERT_NE(font, nullptr);
  GRPSCENE scene;
  std::unique_ptr<GRPTEXTBOX> box(font->CreateTextBox(&scene, XT("AB A"), GRPTEXTALIGN_LEFT));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetElements()->GetSize(), 0u);
  ASSERT_TRUE(box->Update(false));
  ASSERT_EQ(box->GetElements()->GetSize(), 4u);
  const char* names[] = {"Glyph [A]", "Glyph [B]", "", "Glyph [A]"};
  for (uint32_t index = 0; index < 4; index++)
  {
    GRPELEMENT* element = box->GetElements()->Get(index);
    EXPECT_EQ(Narrow(*element->GetNode()->GetName()), names[index]);
    EXPECT_TRUE(element->IsMeshShared());
  }
  EXPECT_EQ(box->GetElements()->Get(0)->GetMesh(), box->GetElements()->Get(3)->GetMesh());
  float a = 0;
  font->GetFile()->GetMetrics(u'A', &a, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(box->GetElements()->Get(1)->GetNode()->GetPosition()->x, a + font->GetFile()->GetKerning(u'A', u'B'),
              1e-6f);
  const float before = box->GetNode()->GetPosition()->x;
  EXPECT_TRUE(box->SetAnimationValue(GRPNODE_ANIMATION_DIFFUSEFACTOR, GRPANIMATIONCHANNEL_NONE, 0.5, 0.0));
  EXPECT_EQ(box->GetNode()->GetPosition()->x, before);
  ASSERT_TRUE(box->Update(true));
  EXPECT_EQ(box->GetElements()->GetSize(), 1u);
  EXPECT_FALSE(box->GetElements()->Get(0)->IsMeshShared());
}

// Texts on locator nodes: the font named by "Font" (".ttf" appended) or the default name, the value
// shown as it stands (a "%s" in it prints as "%s"), a mask refused unless it is one floating
// conversion, an empty mask or an unknown font making nothing, and one text for a name, on the first
// locator of the name.
TEST(GRPTextTest, TextsFromLocators)
{
  GRPFONTMANAGER* fonts = GRPOBJECTBUILDER::GetInstance()->GetFontManager();
  ASSERT_TRUE(fonts->LoadFont(Wide(DEFAULTFONT).Get(), XT("arial.ttf"), nullptr));
  ASSERT_TRUE(fonts->LoadFont(Wide(DEJAVUSANS).Get(), XT("Title.ttf"), nullptr));

  GRPOBJECT object;
  GRPNODE* plain = object.CreateNode();
  plain->SetName(XT("Score"));
  plain->GetUserDataContainer()->Add(XT("UserValue"), XT("100%s%n"));
  GRPNODE* titled = object.CreateNode();
  titled->SetName(XT("Title"));
  titled->GetUserDataContainer()->Add(XT("Font"), XT("Title"));
  titled->GetUserDataContainer()->Add(XT("UserMask"), XT("%s"));
  titled->GetUserDataContainer()->Add(XT("Align"), XT("0"));
  GRPNODE* untouched = object.CreateNode();
  untouched->SetName(XT("Plain node"));
  GRPNODE* twin = object.CreateNode();
  twin->SetName(XT("Score"));
  twin->GetUserDataContainer()->Add(XT("UserValue"), XT("5"));

  ASSERT_TRUE(object.CreateTextsFromLocators());
  ASSERT_EQ(object.GetTexts()->GetSize(), 2u);
  GRPTEXTELEMENT* score = object.FindText(XT("Score"));
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(Narrow(score->GetText()), "100%s%n");
  EXPECT_EQ(score->GetFont(), fonts->GetFont(XT("arial.ttf")));
  EXPECT_EQ(score->GetAlign(), GRPTEXTALIGN_RIGHT);
  EXPECT_GT(score->GetMesh()->GetNumVertex(), 0);
  EXPECT_EQ(score->GetNode(), plain);
  EXPECT_NE(plain->GetLinkedAnimationTargets().Find(score), -1);
  EXPECT_NE(object.GetElements()->Find(score), -1);
  GRPTEXTELEMENT* title = object.FindText(XT("Title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetFont(), fonts->GetFont(XT("Title.ttf")));
  EXPECT_EQ(title->GetAlign(), GRPTEXTALIGN_LEFT);
  EXPECT_EQ(Narrow(title->GetFormat()), "%.02f");
  // The value animated on the node reaches the text through its format.
  plain->SetAnimationValue(GRPTEXTCONTAINER_USERVALUE, GRPANIMATIONCHANNEL_NONE, 7.0, 0.0);
  EXPECT_EQ(Narrow(score->GetText()), "7.00");
  // A second pass makes nothing new.
  ASSERT_TRUE(object.CreateTextsFromLocators());
  EXPECT_EQ(object.GetTexts()->GetSize(), 2u);

  GRPOBJECT failing;
  GRPNODE* emptymask = failing.CreateNode();
  emptymask->GetUserDataContainer()->Add(XT("UserMask"), XT(""));
  EXPECT_EQ(failing.CreateTextFromLocator(emptymask), nullptr);
  GRPNODE* unknown = failing.CreateNode();
  unknown->GetUserDataContainer()->Add(XT("Font"), XT("Nonexistent"));
  EXPECT_EQ(failing.CreateTextFromLocator(unknown), nullptr);
  EXPECT_FALSE(failing.CreateTextsFromLocators());
  EXPECT_EQ(failing.GetTexts()->GetSize(), 0u);
}

// A text on a locator deleted on its own, and texts merged away with the other elements: the object
// lists none of them afterwards, so looking a text up never reads a deleted one.
TEST(GRPTextTest, TextsThatGoLeaveTheObjectsTextList)
{
  GRPFONTMANAGER* fonts = GRPOBJECTBUILDER::GetInstance()->GetFontManager();
  ASSERT_TRUE(fonts->LoadFont(Wide(DEFAULTFONT).Get(), XT("arial.ttf"), nullptr));
  struct CASE
  {
    const char* name;
    bool merge; // all elements merged into one; else the first text deleted on its own
  };
  for (const CASE& test : {CASE{"deleted on its own", false}, CASE{"merged away", true}})
  {
    SCOPED_TRACE(test.name);
    GRPOBJECT object;
    GRPNODE* root = object.CreateNode();
    object.SetNode(root);
    for (const XCHAR* name : {XT("Score"), XT("Time")})
    {
      GRPNODE* locator = object.CreateNode();
      locator->SetName(name);
      locator->GetUserDataContainer()->Add(XT("UserValue"), XT("12"));
      locator->LinkTo(root);
    }
    ASSERT_TRUE(object.CreateTextsFromLocators());
    GRPTEXTELEMENT* score = object.FindText(XT("Score"));
    ASSERT_NE(score, nullptr);
    if (test.merge)
    {
      ASSERT_TRUE(object.MergeElements());
      EXPECT_TRUE(object.GetTexts()->IsEmpty());
      EXPECT_EQ(object.FindText(XT("Time")), nullptr);
    }
    else
    {
      GRPNODE* locator = score->GetNode();
      delete score;
      EXPECT_EQ(object.GetElements()->Find(score), -1);
      EXPECT_EQ(object.GetTexts()->Find(score), -1);
      ASSERT_NE(object.FindText(XT("Time")), nullptr);
      // Its node no longer hands its animated value on to it.
      EXPECT_EQ(locator->GetLinkedAnimationTargets().Find(score), -1);
      locator->SetAnimationValue(GRPTEXTCONTAINER_USERVALUE, GRPANIMATIONCHANNEL_NONE, 7.0, 0.0);
    }
    EXPECT_EQ(object.FindText(XT("Score")), nullptr);
  }
}
