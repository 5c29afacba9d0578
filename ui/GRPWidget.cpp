#include "GRPWidget.h"

#include "GRPColor.h"
#include "GRPElement.h"
#include "GRPFileTTF.h"
#include "GRPFont.h"
#include "GRPFontAttributes.h"
#include "GRPFontManager.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPOpenGLState.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPTextElement.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "GRPWidgetAlignBlock.h"
#include "GRPWidgetAlignInline.h"
#include "GRPWidgetAlignTable.h"
#include "GRPWidgetAlignTableRow.h"
#include "GRPWidgetAligner.h"
#include "GRPWidgetPage.h"
#include "GRPWidgetStyle.h"
#include "GRPWidgetStyleParser.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace
{
GRPSHADERPROGRAM* Program(const XCHAR* name)
{
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  return library ? library->GetProgramByName(name) : nullptr;
}

// A stored property as the signed number it was written as.
float Signed(uint32_t value)
{
  return static_cast<float>(static_cast<int32_t>(value));
}

// How far into the box shadow's ring its shade starts: spread against blur; without a blur it starts
// at once.
float ShadowGradient(float blur, float spread)
{
  return blur != 0.0f ? 2.0f * spread / blur - 1.0f : -1.0f;
}

// Pixels of page space per font unit of glyph outlines, per pixel of font size.
constexpr float GLYPHSCALE = 3.375f;

// How far the pen moves over the text, in font units: the advances and kerning that place its glyphs,
// characters without a glyph left out, as the text element lays them out.
float PenAdvance(GRPFONT* font, const XSTRING& text)
{
  float pen = 0.0f;
  const int size = text.GetSize();
  for (int index = 0; index < size; index++)
  {
    const XCHAR character = text.Get()[index];
    GRPELEMENT* glyph = font->GetGlyphElement(character);
    if (!glyph)
      continue;
    pen += glyph->GetBoundingBox()->GetAdvance();
    if (index + 1 < size && font->GetFile())
      pen += font->GetFile()->GetKerning(character, text.Get()[index + 1]);
  }
  return pen;
}

// The name under which the widgets' flat copy of a font file is registered.
XSTRING TextFontName(const XSTRING& path)
{
  XSTRING name(XT("widget text:"));
  name.Add(path);
  return name;
}

// The widgets' copy of the font file, made flat: loaded and registered the first time it is asked for.
// A font that scenes or the console use keeps its own attributes and glyph cache.
GRPFONT* TextFont(GRPFONTMANAGER* fonts, const XSTRING& path)
{
  const XSTRING name = TextFontName(path);
  GRPFONT* font = fonts->GetFont(name.Get());
  if (font)
    return font;
  GRPFONTATTRIBUTES flat;
  flat.quality = 4;
  flat.front = true;
  flat.extrude = 0.0f;
  if (!fonts->LoadFont(path.Get(), name.Get(), &flat))
    return nullptr;
  return fonts->GetFont(name.Get());
}

// The values a widget has before any rule: display inline, position relative, float none,
// vertical-align baseline, the rest unset.
struct DEFAULTVALUE
{
  GRPWIDGETSTYLETYPE id;
  uint32_t value;
};
constexpr DEFAULTVALUE DEFAULTS[] = {{GRPWIDGETSTYLETYPE_FLOAT, 1},
                                     {GRPWIDGETSTYLETYPE_POSITION, GRPWIDGETPOSITION_RELATIVE},
                                     {GRPWIDGETSTYLETYPE_DISPLAY, GRPWIDGETDISPLAY_INLINE},
                                     {GRPWIDGETSTYLETYPE_CLEAR, 0},
                                     {GRPWIDGETSTYLETYPE_VISIBILITY, 0},
                                     {GRPWIDGETSTYLETYPE_MAXWIDTH, 0},
                                     {GRPWIDGETSTYLETYPE_MAXHEIGHT, 0},
                                     {GRPWIDGETSTYLETYPE_VERTICALALIGN, GRPWIDGETVALIGN_BASELINE},
                                     {GRPWIDGETSTYLETYPE_TEXTDECORATION, 0}};

// The create and update bits of each section, by section number.
constexpr uint32_t CREATEBITS[] = {GRPWIDGETDIRTY_CREATEBORDER,     GRPWIDGETDIRTY_CREATEOUTLINE,
                                   GRPWIDGETDIRTY_CREATEBACKGROUND, GRPWIDGETDIRTY_CREATEBOXSHADOW,
                                   GRPWIDGETDIRTY_CREATECONTENT,    GRPWIDGETDIRTY_CREATETEXT,
                                   GRPWIDGETDIRTY_CREATETEXTSHADOW};
constexpr uint32_t UPDATEBITS[] = {GRPWIDGETDIRTY_UPDATEBORDER,     GRPWIDGETDIRTY_UPDATEOUTLINE,
                                   GRPWIDGETDIRTY_UPDATEBACKGROUND, GRPWIDGETDIRTY_UPDATEBOXSHADOW,
                                   GRPWIDGETDIRTY_UPDATECONTENT,    GRPWIDGETDIRTY_UPDATETEXT,
                                   GRPWIDGETDIRTY_UPDATETEXTSHADOW};

// The sections whose shape or look reads each colour: its own, and the text's when they have none.
constexpr uint32_t COLOURREADERS[] = {
    1u << GRPWIDGETSECTION_BORDER,
    1u << GRPWIDGETSECTION_OUTLINE,
    0, // a background's colour is its own, never an ancestor's (InheritedChanged)
    1u << GRPWIDGETSECTION_BOXSHADOW,
    0, // the content is an image
    (1u << GRPWIDGETSECTION_BORDER) | (1u << GRPWIDGETSECTION_OUTLINE) | (1u << GRPWIDGETSECTION_BOXSHADOW) |
        (1u << GRPWIDGETSECTION_TEXT) | (1u << GRPWIDGETSECTION_TEXTSHADOW),
    1u << GRPWIDGETSECTION_TEXTSHADOW};

// The drawing order of the sections: where each stands among the elements of a widget.
constexpr uint32_t DRAWINGPLACE[] = {2, 3, 1, 0, 4, 6, 5};

// The forms of value both lists below take, each as the values it writes or compares.
template <class LIST> struct INPUTFORMS
{
  LIST& Number(float value) { return Self().Value(std::bit_cast<uint32_t>(value)); }
  LIST& Object(const void* object) { return Self().Value(reinterpret_cast<uintptr_t>(object)); }
  // A colour's channels, none when there is no colour.
  LIST& Colour(const GRPCOLOR* colour)
  {
    Self().Value(colour != nullptr);
    if (colour)
      Number(colour->GetRed())
          .Number(colour->GetGreen())
          .Number(colour->GetBlue())
          .Number(colour->GetAlpha());
    return Self();
  }

private:
  LIST& Self() { return static_cast<LIST&>(*this); }
};

// Writes the values a section or a styling is made from into a list, as bit patterns: two lists are
// equal when every value is the same.
struct INPUTLIST : INPUTFORMS<INPUTLIST>
{
  explicit INPUTLIST(std::vector<uint64_t>& values) : values(values) { values.clear(); }
  INPUTLIST& Value(uint64_t value)
  {
    values.push_back(value);
    return *this;
  }
  // Its length, then its characters four to a value.
  INPUTLIST& Text(const XSTRING& text)
  {
    const size_t size = static_cast<size_t>(text.GetSize());
    values.push_back(size);
    const size_t at = values.size();
    values.resize(at + (size + 3) / 4, 0);
    std::memcpy(values.data() + at, text.Get(), size * sizeof(XCHAR));
    return *this;
  }
  std::vector<uint64_t>& values;
};

// Compares the values a section is made from, as INPUTLIST writes them, with a list written before,
// without writing them: whether each is the same.
struct INPUTMATCH : INPUTFORMS<INPUTMATCH>
{
  explicit INPUTMATCH(const std::vector<uint64_t>& values) : values(values) {}
  INPUTMATCH& Value(uint64_t value)
  {
    same = same && at < values.size() && values[at] == value;
    at++;
    return *this;
  }
  INPUTMATCH& Text(const XSTRING& text)
  {
    const size_t size = static_cast<size_t>(text.GetSize());
    Value(size);
    const size_t words = (size + 3) / 4;
    if (same && at + words <= values.size())
    {
      // The written characters, and the zeros after the last one.
      same = std::memcmp(values.data() + at, text.Get(), size * sizeof(XCHAR)) == 0;
      const uint8_t* tail = reinterpret_cast<const uint8_t*>(values.data() + at) + size * sizeof(XCHAR);
      for (size_t i = size * sizeof(XCHAR); same && i < words * sizeof(uint64_t); i++, tail++)
        same = *tail == 0;
    }
    else
      same = false;
    at += words;
    return *this;
  }
  // Every value was the same, and there were as many.
  bool Matches() const { return same && at == values.size(); }
  const std::vector<uint64_t>& values;
  size_t at = 0;
  bool same = true;
};

bool IsBlockDisplay(uint32_t display)
{
  return display == GRPWIDGETDISPLAY_BLOCK || display == GRPWIDGETDISPLAY_LISTITEM;
}

bool IsInlineDisplay(uint32_t display)
{
  return display == 0 || display == GRPWIDGETDISPLAY_INLINE || display == GRPWIDGETDISPLAY_INITIAL ||
         display == GRPWIDGETDISPLAY_INLINEBLOCK;
}

// A table, a row and a cell take their aligner from their own display and group nothing.
bool IsTablePart(uint32_t display)
{
  return display == GRPWIDGETDISPLAY_TABLE || display == GRPWIDGETDISPLAY_TABLEROW ||
         display == GRPWIDGETDISPLAY_TABLECELL;
}

// Widgets deleted over the program's run (the count may wrap), and the marks given to the words of
// texts being deleted (DeleteWords), one more for each deletion. Main thread only, as the widgets are.
uint32_t widgetsdeleted = 0;
uint64_t wordmarks = 0;
} // namespace

uint32_t GRPWIDGET::GetDeletions()
{
  return widgetsdeleted;
}

GRPWIDGET::GRPWIDGET()
{
  Clean();
}

GRPWIDGET::~GRPWIDGET()
{
  widgetsdeleted++;
  // Out of the tree and out of the page first: an observer told of a child's end below may delete the
  // parent or the page, which then no longer hold this widget to delete it a second time.
  if (parent)
  {
    GRPWIDGET* from = parent;
    parent = nullptr;
    RemoveObserver(from);
    from->RemoveChild(this);
  }
  if (page)
  {
    page->Forget(this);
    page = nullptr;
  }
  DeleteSections();
  // Each child leaves the list, and stops telling this widget of its end, before it goes: an observer
  // told of that end may delete another child, which then leaves the list itself, or add one, which the
  // loop then takes too. In document order, as observers have always seen children go.
  while (!children.IsEmpty())
  {
    GRPWIDGET* child = children.Get(0);
    children.DeleteIndex(0);
    child->RemoveObserver(this);
    child->parent = nullptr;
    delete child;
  }
  delete aligner;
  aligner = nullptr;
  // Each node leaves the map, and stops telling this widget of its end, before it goes: an observer told
  // of that end may delete another of them (or end the scene, which deletes them all), which then leaves
  // the map itself.
  while (sectionnodes.GetSize() != 0)
  {
    GRPNODE* sectionnode = sectionnodes.GetElement(0);
    sectionnodes.Delete(sectionnodes.GetKey(0));
    sectionnode->RemoveObserver(this);
    delete sectionnode;
  }
  delete node;
  node = nullptr;
  // Told while the widget is whole, so that observers can still see what it is.
  Publish(GRPMSG_DESTROYED);
}

void GRPWIDGET::Clean()
{
  GRPSUBJECT::Clean();
  // Stored, not set: the defaults are where the first styling starts from.
  for (const DEFAULTVALUE& entry : DEFAULTS)
    WriteProperty(entry.id, entry.value, GRPWIDGETSTYLEUNIT_PIXELS);
  SetName(XT("undefined"));
  backgroundscalex = 1.0f;
  backgroundscaley = 1.0f;
  backgroundoffsetx = 0.0f;
  backgroundoffsety = 0.0f;
  imagecoversbox = false;
  page = nullptr;
  root = nullptr;
  parent = nullptr;
  reparenttarget = nullptr;
  node = nullptr;
  aligner = nullptr;
  alignerkind = ALIGNEROTHER;
  holder = false;
  firstword = false;
  state = GRPWIDGETSTATE_NONE;
  dirty = 0;
  statesonly = false;
  pendingtext.Empty();
  textspace = 0.0f;
  textsize = 0;
  textwidth = 0.0f;
  textheight = 0.0f;
  basewidth = 0.0f;
  baseheight = 0.0f;
  laidwidth = -1.0f;
  laidheight = -1.0f;
  ownwidth = -1.0f;
  ownheight = -1.0f;
  rowplacex = 0.0f;
  rowplacey = 0.0f;
  placedwidth = 0.0f;
  restylebelow = false;
  buildbelow = false;
  regroup = false;
  percentof = 0;
  ownpassed = 0;
  fontstyleown = 0;
  ownzero.reset();
  resolved = 0;
  colourresolved = 0;
  familyresolved = false;
  work = WORKCOUNT();
  for (int side = 0; side < 4; side++)
  {
    paddingpercents[side] = 0.0f;
    paddingispercent[side] = false;
  }
}

// ---- Identity and tree ----

void GRPWIDGET::SetTag(const XCHAR* value)
{
  tag.Set(value);
}

void GRPWIDGET::SetClasses(const XCHAR* value)
{
  classes.Set(value);
}

bool GRPWIDGET::Notify(int32_t code, GRPSUBJECT* subject)
{
  switch (code)
  {
  case GRPMSG_DESTROYED:
  {
    // The scene may delete the nodes it made before the widget goes: the widget then forgets them.
    if (subject && subject == static_cast<GRPSUBJECT*>(node))
    {
      node = nullptr;
      return true;
    }
    for (uint32_t i = 0; i < sectionnodes.GetSize(); i++)
      if (subject && subject == static_cast<GRPSUBJECT*>(sectionnodes.GetElement(i)))
      {
        sectionnodes.Delete(sectionnodes.GetKey(i));
        return true;
      }
    GRPWIDGET* widget = dynamic_cast<GRPWIDGET*>(subject);
    if (!widget)
      return false;
    RemoveChild(widget);
    return true;
  }
  case GRPWIDGETMSG_HOVER:
    SetState(GRPWIDGETSTATE_HOVER);
    return true;
  case GRPWIDGETMSG_PRESSED:
    if (state != GRPWIDGETSTATE_ACTIVE)
    {
      SetState(GRPWIDGETSTATE_ACTIVE);
      Publish(GRPWIDGETMSG_ACTIVATED);
    }
    return true;
  default:
    return true;
  }
}

void GRPWIDGET::SetNode(GRPNODE* value)
{
  node = value;
  if (node)
    node->AddObserver(this);
}

bool GRPWIDGET::RemoveChild(GRPWIDGET* child)
{
  const int32_t index = children.Find(child);
  if (index == -1)
    return false;
  children.DeleteIndex(static_cast<uint32_t>(index));
  // What held the child may now be too large for what it holds, and the runs of inline children around
  // it may be grouped otherwise.
  AddDirty(GRPWIDGETDIRTY_LAYOUT);
  RequestRegroup();
  return true;
}

bool GRPWIDGET::AddChild(GRPWIDGET* child)
{
  if (!child)
    return false;
  if (child->Holds(this))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPWIDGET::AddChild: [%s] is this widget or one above it"),
                       child->GetName()->Get());
    return false;
  }
  if (child->parent)
  {
    child->parent->RemoveChild(child);
    child->RemoveObserver(child->parent);
  }
  child->SetParentLink(this);
  if (child->node && node)
    child->node->SetParent(node);
  children.Add(child);
  // Watching the child lets this widget drop it when it is deleted elsewhere.
  child->AddObserver(this);
  child->TakeRoot(root);
  // Styled here as the load styles it; what that changes of what it passes on restyles the widgets
  // below it (a subtree made elsewhere or outside the page), each as its own styling finds. Its old
  // words go on the way, whose observers may delete either widget.
  const GRPWATCH self(this);
  const GRPWATCH added(child);
  child->Rebuild();
  if (self.IsGone() || added.IsGone())
    return false;
  // Laid out in its new place from its own state, the widgets below it too: a table it left may have
  // sized them.
  child->LayOutSubtree();
  AddDirty(GRPWIDGETDIRTY_LAYOUT);
  return Grouped(child);
}

void GRPWIDGET::LayOutSubtree()
{
  AddDirty(GRPWIDGETDIRTY_LAYOUT);
  VisitBelow([](GRPWIDGET* widget) { widget->AddDirty(GRPWIDGETDIRTY_LAYOUT); });
}

bool GRPWIDGET::Grouped(GRPWIDGET* child)
{
  // Children are grouped once the page has chosen this widget's aligner: until then the page groups
  // them all after its load. Words are grouped by the text that makes them.
  if (!aligner || child->IsText())
    return true;
  const GRPWATCH self(this);
  child->SelectAligner();
  if (self.IsGone())
    return false;
  RequestRegroup();
  return true;
}

bool GRPWIDGET::Reparent(GRPWIDGET* widget)
{
  if (!widget)
    return true;
  if (root == this || Holds(widget))
  {
    XTRACE::PrintLevel(
        XTRACELEVEL_ERROR,
        XT("GRPWIDGET::Reparent: [%s] is the root, or the widget it would move under is it or below it"),
        GetName()->Get());
    return false;
  }
  if (parent)
  {
    parent->RemoveChild(this);
    RemoveObserver(parent);
  }
  SetParentLink(widget);
  if (node && widget->node)
    node->SetParent(widget->node);
  widget->children.Add(this);
  AddObserver(widget);
  reparenttarget = widget;
  TakeRoot(widget->root);
  InheritFromParent();
  LayOutSubtree();
  widget->AddDirty(GRPWIDGETDIRTY_LAYOUT);
  widget->Grouped(this);
  return true;
}

template <class VISIT> void GRPWIDGET::VisitBelow(VISIT visit)
{
  // A loop, not a recursion: a deep page must not use up the stack.
  std::vector<GRPWIDGET*> pending(children.GetSize());
  for (uint32_t i = 0; i < children.GetSize(); i++)
    pending[i] = children.Get(i);
  // Calls out to nothing: its visits set fields of the widgets below.
  while (!pending.empty())
  {
    GRPWIDGET* widget = pending.back();
    pending.pop_back();
    visit(widget);
    for (uint32_t i = 0; i < widget->children.GetSize(); i++)
      pending.push_back(widget->children.Get(i));
  }
}

void GRPWIDGET::TakeRoot(GRPWIDGET* value)
{
  // The widgets of a subtree share their root: a subtree that has it already has it throughout.
  if (root == value)
    return;
  root = value;
  VisitBelow([value](GRPWIDGET* widget) { widget->root = value; });
}

bool GRPWIDGET::Holds(const GRPWIDGET* widget) const
{
  // A widget without children holds only itself: adding a new widget below the deepest one costs the
  // same at any depth.
  if (children.IsEmpty())
    return widget == this;
  for (const GRPWIDGET* link = widget; link; link = link->parent)
    if (link == this)
      return true;
  return false;
}

int GRPWIDGET::GetDepth() const
{
  int depth = 0;
  for (const GRPWIDGET* ancestor = parent; ancestor; ancestor = ancestor->parent)
    depth++;
  return depth;
}

XSTRING GRPWIDGET::GetDescription() const
{
  XSTRING description;
  description.Format(XT("%010x"), static_cast<int32_t>(reinterpret_cast<uintptr_t>(this)));
  for (int i = GetDepth(); i > 0; i--)
    description.Add(XT(" > "));
  for (uint32_t i = 0; i < collectedrules.GetSize(); i++)
  {
    description.Add(collectedrules.Get(i)->selector.name);
    description.Add(XCHAR(' '));
  }
  return description;
}

void GRPWIDGET::AddParentLayout()
{
  // What the rules ask for waits for what their styling changed (ApplyStyles).
  if (styling)
    return;
  GRPWIDGET* placer = GetPlacer();
  if (placer)
    placer->AddDirty(GRPWIDGETDIRTY_LAYOUT);
  // A cell's row also holds it at its own layout, which a table in whose row place the row's table
  // stands takes; and a row's own layout takes its cells back to their own sizes, which its table then
  // gives them again: the parent a table's part stands in lays out too.
  if (parent && parent != placer)
    parent->AddDirty(GRPWIDGETDIRTY_LAYOUT);
}

void GRPWIDGET::AddDirty(uint32_t bits)
{
  if (styling)
    return;
  if (bits & GRPWIDGETDIRTY_STYLE)
    statesonly = false;
  dirty |= bits;
  TellAncestors();
}

void GRPWIDGET::TellAncestors()
{
  // An ancestor that knows has told the ones above it.
  if (HasRestyleWork())
    for (GRPWIDGET* ancestor = parent; ancestor && !ancestor->restylebelow; ancestor = ancestor->parent)
      ancestor->restylebelow = true;
  if (HasBuildWork())
    for (GRPWIDGET* ancestor = parent; ancestor && !ancestor->buildbelow; ancestor = ancestor->parent)
      ancestor->buildbelow = true;
}

// ---- Properties ----

namespace
{
// The slot of each inherited property in what a widget keeps resolved; NOSLOT for the others.
constexpr uint8_t NOSLOT = 0xFF;
constexpr auto INHERITEDSLOT = []
{
  std::array<uint8_t, GRPWIDGETSTYLETYPE_TEXTFLAG + 1> table{};
  table.fill(NOSLOT);
  uint8_t slot = 0;
  for (const GRPWIDGETSTYLETYPE id : GRPWIDGETSTYLEPARSER::INHERITED)
    table[id] = slot++;
  return table;
}();

// What a widget passes on when its width or its height changes.
constexpr uint64_t WIDTHPASSED = uint64_t(1) << INHERITEDSLOT[GRPWIDGETSTYLETYPE_WIDTH];
constexpr uint64_t HEIGHTPASSED = uint64_t(1) << INHERITEDSLOT[GRPWIDGETSTYLETYPE_HEIGHT];

// The values only the sections read: a change of them builds the sections again and lays nothing out.
constexpr auto LOOKONLY = []
{
  std::array<bool, GRPWIDGETSTYLETYPE_TEXTFLAG + 1> table{};
  for (const GRPWIDGETSTYLETYPE id : {GRPWIDGETSTYLETYPE_VISIBILITY,
                                      GRPWIDGETSTYLETYPE_COLOR,
                                      GRPWIDGETSTYLETYPE_BACKGROUNDCOLOR,
                                      GRPWIDGETSTYLETYPE_BACKGROUNDSIZE,
                                      GRPWIDGETSTYLETYPE_BACKGROUNDSIZEX,
                                      GRPWIDGETSTYLETYPE_BACKGROUNDSIZEY,
                                      GRPWIDGETSTYLETYPE_BACKGROUNDPOSITION,
                                      GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONX,
                                      GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONY,
                                      GRPWIDGETSTYLETYPE_BORDERCOLOR,
                                      GRPWIDGETSTYLETYPE_BORDERRADIUS,
                                      GRPWIDGETSTYLETYPE_OPACITY,
                                      GRPWIDGETSTYLETYPE_OVERFLOW,
                                      GRPWIDGETSTYLETYPE_TEXTDECORATION,
                                      GRPWIDGETSTYLETYPE_BOXSHADOW,
                                      GRPWIDGETSTYLETYPE_BOXSHADOWX,
                                      GRPWIDGETSTYLETYPE_BOXSHADOWY,
                                      GRPWIDGETSTYLETYPE_BOXSHADOWBLUR,
                                      GRPWIDGETSTYLETYPE_BOXSHADOWSPREAD,
                                      GRPWIDGETSTYLETYPE_TEXTSHADOW,
                                      GRPWIDGETSTYLETYPE_TEXTSHADOWX,
                                      GRPWIDGETSTYLETYPE_TEXTSHADOWY,
                                      GRPWIDGETSTYLETYPE_OUTLINE,
                                      GRPWIDGETSTYLETYPE_OUTLINEWIDTH,
                                      GRPWIDGETSTYLETYPE_OUTLINESTYLE,
                                      GRPWIDGETSTYLETYPE_OUTLINECOLOR,
                                      GRPWIDGETSTYLETYPE_OUTLINEOFFSET})
    table[id] = true;
  return table;
}();
} // namespace

uint32_t GRPWIDGET::GetProperty(GRPWIDGETSTYLETYPE id) const
{
  const uint32_t slot = id < INHERITEDSLOT.size() ? INHERITEDSLOT[id] : NOSLOT;
  // A value of its own that is no percentage is read as stored: most reads are of these.
  if (slot == NOSLOT)
    return id < PROPERTIES && values[id] != 0 && units[id] != GRPWIDGETSTYLEUNIT_PERCENT ? values[id]
                                                                                         : Resolve(id);
  const uint32_t bit = 1u << slot;
  if (!(resolved & bit))
  {
    resolvedvalues[slot] = Resolve(id);
    resolved |= bit;
  }
  return resolvedvalues[slot];
}

void GRPWIDGET::ForgetInherited()
{
  if (!resolved && !colourresolved && !familyresolved)
    return;
  if (styling)
  {
    resolved = 0;
    colourresolved = 0;
    familyresolved = false;
    return;
  }
  // A loop, not a recursion: a deep page must not use up the stack.
  std::vector<GRPWIDGET*> pending = {this};
  while (!pending.empty())
  {
    GRPWIDGET* widget = pending.back();
    pending.pop_back();
    if (!widget->resolved && !widget->colourresolved && !widget->familyresolved)
      continue;
    widget->resolved = 0;
    widget->colourresolved = 0;
    widget->familyresolved = false;
    for (uint32_t i = 0; i < widget->children.GetSize(); i++)
      pending.push_back(widget->children.Get(i));
  }
}

const XSTRING* GRPWIDGET::GetFamily() const
{
  if (!familyresolved)
  {
    resolvedfamily = !fontfamily.IsEmpty() ? &fontfamily : (parent ? parent->GetFamily() : nullptr);
    familyresolved = true;
  }
  return resolvedfamily;
}

void GRPWIDGET::SetParentLink(GRPWIDGET* value)
{
  parent = value;
  // What this subtree kept was resolved through the old parent.
  ForgetInherited();
}

GRPSCENE* GRPWIDGET::GetScene() const
{
  return page ? page->GetScene() : nullptr;
}

void GRPWIDGET::SetPage(GRPWIDGETPAGE* value)
{
  page = value;
  // The page's parser tells which properties are inherited.
  ForgetInherited();
}

uint32_t GRPWIDGET::Resolve(GRPWIDGETSTYLETYPE id) const
{
  const uint32_t value = id < PROPERTIES ? values[id] : 0;
  if (!parent)
    return value;
  // The style bits its own rules decide are the widget's, whatever their value; the others it inherits.
  if (id == GRPWIDGETSTYLETYPE_FONTSTYLE && fontstyleown)
    return (parent->GetProperty(id) & ~fontstyleown) | (value & fontstyleown);
  // Its own value, when not a percentage of its parent's.
  if (value != 0 && units[id] != GRPWIDGETSTYLEUNIT_PERCENT)
    return value;
  const GRPWIDGETSTYLEPARSER* parser = page ? page->GetParser() : nullptr;
  const GRPWIDGETSTYLE* definition = parser ? parser->GetDefinition(id) : nullptr;
  if (value == 0)
  {
    // A 0 a rule gave as a length is the widget's own.
    if (id < ownzero.size() && ownzero.test(id))
      return 0;
    if (definition && definition->inherited)
      return parent->GetProperty(id);
    if (!definition && parser)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("unknown property %d "), static_cast<int32_t>(id));
    return 0;
  }
  if (units[id] == GRPWIDGETSTYLEUNIT_PERCENT && definition &&
      definition->reference != GRPWIDGETSTYLETYPE_NONE)
  {
    // A percentage may be negative and the parent's value large: the result saturates.
    const uint32_t reference = parent->GetProperty(definition->reference);
    const double of = static_cast<double>(static_cast<int32_t>(reference));
    const double percent = static_cast<double>(static_cast<int32_t>(value));
    return static_cast<uint32_t>(GRPWIDGETSTYLE::Truncate(GRPWIDGETSTYLE::Percentage(percent, of)));
  }
  return value;
}

void GRPWIDGET::SetProperty(GRPWIDGETSTYLETYPE id, uint32_t value, int32_t unit)
{
  WriteProperty(id, value, unit);
  AddDirty(GRPWIDGETDIRTY_STYLE);
}

void GRPWIDGET::SetOwnLength(GRPWIDGETSTYLETYPE id, uint32_t value, int32_t unit)
{
  SetProperty(id, value, unit);
  if (value == 0 && id < ownzero.size() && !ownzero.test(id))
  {
    ownzero.set(id);
    ForgetInherited();
  }
}

void GRPWIDGET::SetGivenProperty(GRPWIDGETSTYLETYPE id, uint32_t value, int32_t unit)
{
  for (GIVEN& entry : given)
    if (entry.id == id)
    {
      entry = {id, value, unit};
      SetProperty(id, value, unit);
      return;
    }
  given.push_back({id, value, unit});
  SetProperty(id, value, unit);
}

void GRPWIDGET::SetGivenBase(float w, float h)
{
  givenwidth = w;
  givenheight = h;
}

void GRPWIDGET::WriteProperty(GRPWIDGETSTYLETYPE id, uint32_t value, int32_t unit)
{
  if (id >= PROPERTIES)
    return;
  const uint8_t storedunit = static_cast<uint8_t>(unit);
  // What the widgets below resolved through this one may be taken from this value: from the property
  // itself, or from a width or height its percentages are of, all of them inherited.
  if (INHERITEDSLOT[id] != NOSLOT && (values[id] != value || units[id] != storedunit))
    ForgetInherited();
  values[id] = value;
  units[id] = storedunit;
}

void GRPWIDGET::SetFontStyle(uint32_t style, uint32_t decided)
{
  if (decided & ~fontstyleown)
    ForgetInherited();
  fontstyleown |= decided;
  SetProperty(GRPWIDGETSTYLETYPE_FONTSTYLE, style & fontstyleown, GRPWIDGETSTYLEUNIT_PIXELS);
}

int32_t GRPWIDGET::GetUnit(GRPWIDGETSTYLETYPE id) const
{
  for (const GRPWIDGET* widget = this; widget; widget = widget->parent)
  {
    const uint32_t unit = id < PROPERTIES ? widget->units[id] : 0;
    if (unit)
      return static_cast<int32_t>(unit);
  }
  return 0;
}

bool GRPWIDGET::IsDeclared(GRPWIDGETSTYLETYPE id) const
{
  for (uint32_t i = 0; i < collectedrules.GetSize(); i++)
  {
    const GRPWIDGETSTYLECLASS* rule = collectedrules.Get(i);
    if (rule->MatchState(this) && rule->Declares(id))
      return true;
  }
  return inlinestyle.Declares(id);
}

// ---- Style and state ----

bool GRPWIDGET::ApplyStyles()
{
  // Where the box's layout starts, before the rules give it again: another base is laid out anew.
  const float widthbefore = GetBaseWidth();
  const float heightbefore = GetBaseHeight();
  styling = true;
  StartStyle();
  for (uint32_t i = 0; i < collectedrules.GetSize(); i++)
  {
    GRPWIDGETSTYLECLASS* rule = collectedrules.Get(i);
    if (rule->MatchState(this))
      rule->Apply(this);
  }
  inlinestyle.Apply(this);
  FinishStyle();
  ownpassed = OwnPassed();
  styling = false;
  styledstate = state;
  statesonly = false;
  if (basewidth != widthbefore)
    box.width = laidwidth = basewidth;
  if (baseheight != heightbefore)
    box.height = laidheight = baseheight;
  ClearDirty(GRPWIDGETDIRTY_STYLE);
  Restyled();
  return true;
}

void GRPWIDGET::StartStyle()
{
  values.fill(0);
  units.fill(0);
  for (const DEFAULTVALUE& entry : DEFAULTS)
    WriteProperty(entry.id, entry.value, GRPWIDGETSTYLEUNIT_PIXELS);
  for (const GIVEN& entry : given)
    WriteProperty(entry.id, entry.value, entry.unit);
  fontstyleown = 0;
  ownzero.reset();
  resolved = 0;
  colourresolved = 0;
  familyresolved = false;
  // The first word of a text is indented by its element.
  const GRPWIDGET* owner = firstword ? GetTextOwner() : nullptr;
  const uint32_t indent = owner ? owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTINDENT) : 0;
  if (indent != 0)
    WriteProperty(GRPWIDGETSTYLETYPE_MARGINLEFT, indent, GRPWIDGETSTYLEUNIT_PIXELS);
  // The colours stay as objects until the rules have given theirs (SetColor), so that the widgets
  // below that found one keep a valid colour when the rules give it again.
  colourclaimed = 0;
  sectionmaterials.DeleteAll();
  fontfamily.Empty();
  box.margintop = box.marginright = box.marginbottom = box.marginleft = 0.0f;
  box.paddingtop = box.paddingright = box.paddingbottom = box.paddingleft = 0.0f;
  box.bordertop = box.borderright = box.borderbottom = box.borderleft = 0.0f;
  basewidth = givenwidth;
  baseheight = givenheight;
  backgroundscalex = 1.0f;
  backgroundscaley = 1.0f;
  backgroundoffsetx = 0.0f;
  backgroundoffsety = 0.0f;
  imagecoversbox = false;
  for (bool& noted : paddingispercent)
    noted = false;
  // Under its parent's node: a rule may take it under the root's (position: absolute).
  if (node && parent && parent->node && node->GetParent() != parent->node)
    node->SetParent(parent->node);
}

void GRPWIDGET::FinishStyle()
{
  ResolvePaddingPercents();
  // The sizes of the parent its values in percent are taken of.
  percentof = 0;
  const GRPWIDGETSTYLEPARSER* parser = page ? page->GetParser() : nullptr;
  for (uint32_t id = 0; parser && id < PROPERTIES; id++)
    if (units[id] == GRPWIDGETSTYLEUNIT_PERCENT && values[id] != 0)
    {
      const GRPWIDGETSTYLE* definition = parser->GetDefinition(static_cast<GRPWIDGETSTYLETYPE>(id));
      const uint32_t reference = definition ? definition->reference : GRPWIDGETSTYLETYPE_NONE;
      if (reference == GRPWIDGETSTYLETYPE_WIDTH)
        percentof |= PERCENTOFWIDTH;
      else if (reference == GRPWIDGETSTYLETYPE_HEIGHT)
        percentof |= PERCENTOFHEIGHT;
    }
  // A word's gaps are its font's, whatever margins a universal rule gives every widget, and its size
  // is what its glyphs give it, unless its rules give one.
  if (IsText() && sectionelements.Get(GRPWIDGETSECTION_TEXT))
  {
    box.marginright = GRPWIDGETBOX::Sum(textspace, Signed(GetProperty(GRPWIDGETSTYLETYPE_WORDSPACING)));
    box.marginleft = Signed(GetProperty(GRPWIDGETSTYLETYPE_MARGINLEFT));
    if (!IsDeclared(GRPWIDGETSTYLETYPE_WIDTH))
      basewidth = textwidth;
    if (!IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
      baseheight = GRPWIDGETBOX::Sum(textheight, box.paddingtop, box.paddingbottom);
  }
  // The border's sides take its width, as the border's section will draw them: a word's line is a
  // tenth of its height, and only a decoration draws it.
  const bool word = IsText();
  const uint32_t decoration = word ? GetTextDecoration() : 0;
  if (word && decoration != GRPWIDGETDECORATION_NONE)
    WriteProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH,
                  static_cast<uint32_t>(GRPWIDGETSTYLE::Truncate(baseheight / 10.0f)),
                  GRPWIDGETSTYLEUNIT_PIXELS);
  if (word ? decoration != GRPWIDGETDECORATION_NONE : GetProperty(GRPWIDGETSTYLETYPE_BORDERSTYLE) != 0)
  {
    const float width = Signed(GetProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH));
    if (GetProperty(GRPWIDGETSTYLETYPE_BORDERBOTTOM) != 0)
      box.borderbottom = width;
    if (GetProperty(GRPWIDGETSTYLETYPE_BORDERTOP) != 0)
      box.bordertop = width;
    if (GetProperty(GRPWIDGETSTYLETYPE_BORDERLEFT) != 0)
      box.borderleft = width;
    if (GetProperty(GRPWIDGETSTYLETYPE_BORDERRIGHT) != 0)
      box.borderright = width;
  }
  // A content image covers the box once every rule has given its size.
  if (imagecoversbox)
  {
    backgroundscalex = GetBaseWidth();
    backgroundscaley = GetBaseHeight();
  }
  // The colours no rule gave again go.
  for (uint32_t i = sectioncolours.GetSize(); i > 0; i--)
  {
    const uint32_t section = sectioncolours.GetKey(i - 1);
    if (colourclaimed & (1u << section))
      continue;
    GRPCOLOR* colour = sectioncolours.GetElement(i - 1);
    sectioncolours.Delete(section);
    delete colour;
    colourdropped = true;
  }
  if (node)
    node->SetVisible(GetProperty(GRPWIDGETSTYLETYPE_VISIBILITY) != GRPWIDGETVISIBILITY_HIDDEN);
}

bool GRPWIDGET::STYLED::operator==(const STYLED& other) const
{
  return display == other.display && geometry == other.geometry && look == other.look &&
         childstyling == other.childstyling && inherited == other.inherited && colours == other.colours &&
         familyfound == other.familyfound && family.Compare(other.family) == 0;
}

void GRPWIDGET::TakeStyled(STYLED& record) const
{
  record.display = GetProperty(GRPWIDGETSTYLETYPE_DISPLAY);
  INPUTLIST geometry(record.geometry);
  INPUTLIST look(record.look);
  // Each stored value as its number, unit and value: a declared size of 0 resolves as none, yet stops
  // the box's growth.
  for (uint32_t id = 0; id < PROPERTIES; id++)
    if (values[id] || units[id])
      (LOOKONLY[id] ? look : geometry)
          .Value((static_cast<uint64_t>(id) << 40) | (static_cast<uint64_t>(units[id]) << 32) | values[id]);
  // A word's gaps and base are what its glyphs give it, made from its font and values.
  const bool word = IsText();
  geometry.Number(word ? 0.0f : box.margintop)
      .Number(word ? 0.0f : box.marginright)
      .Number(word ? 0.0f : box.marginbottom)
      .Number(word ? 0.0f : box.marginleft)
      .Number(box.paddingtop)
      .Number(box.paddingright)
      .Number(box.paddingbottom)
      .Number(box.paddingleft)
      .Number(box.bordertop)
      .Number(box.borderright)
      .Number(box.borderbottom)
      .Number(box.borderleft)
      .Number(word ? 0.0f : GetBaseWidth())
      .Number(word ? 0.0f : GetBaseHeight());
  // The sizes of the parent that its values in percent are of: they change with them.
  if (parent)
    geometry.Value(percentof & PERCENTOFWIDTH ? parent->GetProperty(GRPWIDGETSTYLETYPE_WIDTH) : 0)
        .Value(percentof & PERCENTOFHEIGHT ? parent->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT) : 0);
  geometry.Object(root).Object(page);
  look.Number(backgroundscalex).Number(backgroundscaley).Number(backgroundoffsetx).Number(backgroundoffsety);
  float opacity = 0.0f;
  look.Value(InlineOpacity(opacity));
  look.Number(opacity);
  for (uint32_t section = 0; section < SECTIONS; section++)
    look.Object(sectionmaterials.Get(section));
  // The background reads the widget's own colour, whatever it resolves.
  look.Colour(sectioncolours.Get(GRPWIDGETSECTION_BACKGROUND));
  const GRPWIDGET* owner = GetTextOwner();
  if (owner)
    look.Value(owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTDECORATION))
        .Value(owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWX))
        .Value(owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWY));
  // The element whose text this widget's children show: this one, or the element above a holder.
  const GRPWIDGET* textowner = holder && parent ? parent : this;
  INPUTLIST(record.childstyling)
      .Number(GetBaseWidth())
      .Number(GetBaseHeight())
      .Value(textowner->GetProperty(GRPWIDGETSTYLETYPE_TEXTDECORATION))
      .Value(textowner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWX))
      .Value(textowner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWY))
      .Object(root)
      .Object(page);
  TakePassed(record, ~uint64_t(0));
}

void GRPWIDGET::TakePassed(STYLED& record, uint64_t bits) const
{
  // Only the bits set are visited.
  for (uint64_t slots = bits & ((uint64_t(1) << INHERITEDSLOTS) - 1); slots; slots &= slots - 1)
  {
    const uint32_t slot = static_cast<uint32_t>(std::countr_zero(slots));
    record.inherited[slot] = GetProperty(GRPWIDGETSTYLEPARSER::INHERITED[slot]);
  }
  for (uint64_t sections = (bits >> PASSEDCOLOURS) & ((uint64_t(1) << SECTIONS) - 1); sections;
       sections &= sections - 1)
  {
    const uint32_t section = static_cast<uint32_t>(std::countr_zero(sections));
    // The colour found, and its values: what the widgets below keep is the colour itself, whose values
    // its owner's styling may change in place.
    const GRPCOLOR* colour = GetColor(static_cast<GRPWIDGETSECTION>(section));
    record.colours[section] = {reinterpret_cast<uintptr_t>(colour),
                               colour ? std::bit_cast<uint32_t>(colour->GetRed()) : 0,
                               colour ? std::bit_cast<uint32_t>(colour->GetGreen()) : 0,
                               colour ? std::bit_cast<uint32_t>(colour->GetBlue()) : 0,
                               colour ? std::bit_cast<uint32_t>(colour->GetAlpha()) : 0};
  }
  if (bits & PASSEDFAMILY)
  {
    // Likewise the family text found, and the text.
    const XSTRING* family = GetFamily();
    record.familyfound = family;
    if (family)
      record.family.Set(*family);
    else
      record.family.Empty();
  }
}

uint64_t GRPWIDGET::PassedChanges(const STYLED& before, const STYLED& after)
{
  uint64_t changes = 0;
  for (uint32_t slot = 0; slot < INHERITEDSLOTS; slot++)
    if (before.inherited[slot] != after.inherited[slot])
      changes |= uint64_t(1) << slot;
  for (uint32_t section = 0; section < SECTIONS; section++)
    if (before.colours[section] != after.colours[section])
    {
      changes |= uint64_t(1) << (PASSEDCOLOURS + section);
      // A colour found, or lost: the first value is the colour found, the others its values.
      const std::array<uint64_t, 5>& was = before.colours[section];
      const std::array<uint64_t, 5>& is = after.colours[section];
      const bool found = (was[0] == 0) != (is[0] == 0);
      if (found)
        changes |= uint64_t(1) << (PASSEDCOLOURSFOUND + section);
      if (found || !std::equal(was.begin() + 1, was.end(), is.begin() + 1))
        changes |= uint64_t(1) << (PASSEDCOLOURVALUES + section);
    }
  const bool familytext = (before.familyfound == nullptr) != (after.familyfound == nullptr) ||
                          before.family.Compare(after.family) != 0;
  if (familytext || before.familyfound != after.familyfound)
    changes |= PASSEDFAMILY;
  if (familytext)
    changes |= PASSEDFAMILYTEXT;
  return changes;
}

uint64_t GRPWIDGET::OwnPassed() const
{
  uint64_t own = 0;
  const GRPWIDGETSTYLEPARSER* parser = page ? page->GetParser() : nullptr;
  for (uint32_t slot = 0; slot < INHERITEDSLOTS; slot++)
  {
    const GRPWIDGETSTYLETYPE id = GRPWIDGETSTYLEPARSER::INHERITED[slot];
    // A percentage of the parent's value of the same property is the parent's; one of another property
    // (a spacing of the width) replaces the parent's value as a length does, and follows that other.
    const GRPWIDGETSTYLE* definition =
        units[id] == GRPWIDGETSTYLEUNIT_PERCENT && parser ? parser->GetDefinition(id) : nullptr;
    // The style bits its rules decide are its own; those they do not are inherited.
    const bool mine =
        id == GRPWIDGETSTYLETYPE_FONTSTYLE
            ? fontstyleown == 3
            : (values[id] != 0 && !(definition && definition->reference == id)) || ownzero.test(id);
    if (mine)
      own |= uint64_t(1) << slot;
  }
  for (uint32_t i = 0; i < sectioncolours.GetSize(); i++)
    own |= (uint64_t(1) << (PASSEDCOLOURS + sectioncolours.GetKey(i))) |
           (uint64_t(1) << (PASSEDCOLOURSFOUND + sectioncolours.GetKey(i))) |
           (uint64_t(1) << (PASSEDCOLOURVALUES + sectioncolours.GetKey(i)));
  if (!fontfamily.IsEmpty())
    own |= PASSEDFAMILY | PASSEDFAMILYTEXT;
  return own;
}

void GRPWIDGET::CheckSplit()
{
  if (!IsText() && !holder && !text.IsEmpty() && pendingtext.IsEmpty() &&
      splitatblanks != (GetProperty(GRPWIDGETSTYLETYPE_WHITESPACE) == GRPWIDGETWHITESPACE_NORMAL))
  {
    pendingtext.Set(text);
    AddDirty(GRPWIDGETDIRTY_CREATETEXT);
  }
}

bool GRPWIDGET::Doomed() const
{
  const GRPWIDGET* owner = IsText() ? GetTextOwner() : nullptr;
  return owner && !owner->pendingtext.IsEmpty() &&
         (owner->dirty & (GRPWIDGETDIRTY_CREATETEXT | GRPWIDGETDIRTY_CREATETEXTCHILDREN));
}

void GRPWIDGET::RestyleChildren()
{
  for (uint32_t i = 0; i < children.GetSize(); i++)
  {
    GRPWIDGET* child = children.Get(i);
    // Words whose text is made anew go.
    const GRPWIDGET* owner = child->IsText() ? child->GetTextOwner() : nullptr;
    if (!owner || owner->pendingtext.IsEmpty())
      child->AddDirty(GRPWIDGETDIRTY_STYLE);
  }
}

void GRPWIDGET::Restyled()
{
  // The record of this styling, compared with the last one and swapped with it: one for all widgets
  // (main thread only, nothing in here styles another widget), which keeps the room of its lists.
  static STYLED scratch;
  STYLED& now = scratch;
  TakeStyled(now);
  const bool dropped = colourdropped;
  colourdropped = false;
  // A colour taken away may be one the widgets below found, whatever stands in for it.
  if (dropped)
    ForgetInherited();
  CheckSplit();
  if (hasstyled && now == styled)
    return;
  if (!hasstyled)
  {
    // The first styling: everything below reads it anew, and the widget is laid out and built.
    std::swap(styled, now);
    hasstyled = true;
    ForgetInherited();
    RestyleChildren();
    AddDirty(GRPWIDGETDIRTY_LAYOUT);
    AddParentLayout();
    return;
  }
  const uint64_t passed = PassedChanges(styled, now);
  const bool newdisplay = styled.display != now.display;
  // A table sized the widgets below, or will: it was or becomes one, a row or a cell, or it stands in
  // the place of a table's row or cell.
  const bool tablesized = IsTablePart(styled.display) || IsTablePart(now.display) ||
                          (parent && (parent->IsTable() || (parent->parent && parent->parent->IsTable())));
  const bool geometry = newdisplay || styled.geometry != now.geometry;
  const bool look = styled.look != now.look;
  const bool childstyling = styled.childstyling != now.childstyling;
  std::swap(styled, now);
  if (geometry)
  {
    AddDirty(GRPWIDGETDIRTY_LAYOUT);
    AddParentLayout();
  }
  // What the children's own styling reads restyles them, each going on as far as its own record
  // changes; what only passes on reaches the widgets below that resolve it.
  if (childstyling)
  {
    ForgetInherited();
    RestyleChildren();
  }
  else if (passed)
    PassOn(passed);
  InheritedChanged(passed, true);
  // The sections once the box has its size: at the layout, or now when there is none.
  if (look && !(dirty & GRPWIDGETDIRTY_LAYOUT))
    CheckSections();
  // Another display takes another aligner and may end or start a run of inline children; a holder's is
  // its own from the start.
  if (newdisplay && !holder)
  {
    RequestRegroup();
    if (parent)
      GetContainer()->RequestRegroup();
    // A table, or what stands in its parts' places, sized the widgets below: they are laid out anew
    // from their own state. Elsewhere the display decides only how this widget places its children
    // and is placed, which its own layout and its container's do again.
    if (tablesized)
      LayOutSubtree();
  }
}

void GRPWIDGET::ValuesChanged(uint64_t values, bool restyled)
{
  const auto changed = [values](GRPWIDGETSTYLETYPE id) { return ((values >> INHERITEDSLOT[id]) & 1) != 0; };
  const bool word = IsText();
  if (changed(GRPWIDGETSTYLETYPE_VISIBILITY) && node)
    node->SetVisible(GetProperty(GRPWIDGETSTYLETYPE_VISIBILITY) != GRPWIDGETVISIBILITY_HIDDEN);
  // Its lines are as wide as its width, and the largest sizes stop its box's growth. (Its values in
  // percent are of its parent's sizes: PassOn restyles it for them.)
  if (changed(GRPWIDGETSTYLETYPE_WIDTH) || changed(GRPWIDGETSTYLETYPE_HEIGHT) ||
      changed(GRPWIDGETSTYLETYPE_MAXWIDTH) || changed(GRPWIDGETSTYLETYPE_MAXHEIGHT))
  {
    AddDirty(GRPWIDGETDIRTY_LAYOUT);
    AddParentLayout();
  }
  // A word's gap after it, and the indent of an element's first word, which its styling reads.
  GRPWIDGET* indented = !word && changed(GRPWIDGETSTYLETYPE_TEXTINDENT) ? GetFirstWord() : nullptr;
  if (word && changed(GRPWIDGETSTYLETYPE_WORDSPACING))
    indented = this;
  if (indented)
  {
    if (!restyled || indented != this)
      indented->AddDirty(GRPWIDGETDIRTY_STYLE);
    indented->AddParentLayout();
  }
  // The lines it places, and the line it stands on.
  if (changed(GRPWIDGETSTYLETYPE_TEXTALIGN) && !children.IsEmpty())
    AddDirty(GRPWIDGETDIRTY_LAYOUT);
  if (changed(GRPWIDGETSTYLETYPE_LINEHEIGHT) || changed(GRPWIDGETSTYLETYPE_VERTICALALIGN))
    AddParentLayout();
  // A table spaces its rows, and a row its cells, by their own spacing.
  if (changed(GRPWIDGETSTYLETYPE_BORDERSPACING) || changed(GRPWIDGETSTYLETYPE_BORDERSPACINGX) ||
      changed(GRPWIDGETSTYLETYPE_BORDERSPACINGY))
  {
    if (IsTable())
      AddDirty(GRPWIDGETDIRTY_LAYOUT);
    if (parent && parent->IsTable())
      AddParentLayout();
  }
  if (changed(GRPWIDGETSTYLETYPE_WHITESPACE))
    CheckSplit();
}

void GRPWIDGET::InheritedChanged(uint64_t changes, bool restyled)
{
  // A colour or a family found elsewhere in the same values, alone, asks nothing of a widget below.
  constexpr uint64_t colours = (uint64_t(1) << SECTIONS) - 1;
  constexpr uint64_t asking = ((uint64_t(1) << INHERITEDSLOTS) - 1) | (colours << PASSEDCOLOURSFOUND) |
                              (colours << PASSEDCOLOURVALUES) | PASSEDFAMILYTEXT;
  if (!changes || (!restyled && !(changes & asking)))
    return;
  // Only the inherited values are tested by property (a colour alone skips them).
  const uint64_t values = changes & ((uint64_t(1) << INHERITEDSLOTS) - 1);
  const auto changed = [values](GRPWIDGETSTYLETYPE id) { return ((values >> INHERITEDSLOT[id]) & 1) != 0; };
  const bool word = IsText();
  if (values)
    ValuesChanged(values, restyled);
  // The sections that read the colours, the family and the font: a word's glyphs before the layout that
  // places it, the others once the box has its size (at the layout, when there is one to come). A
  // section's shape reads only whether a colour is found, its look the colour's values: a colour found
  // in other values changes only the looks, and one found elsewhere in the same values neither (its
  // text alone names the family's font).
  uint32_t sections = 0;
  uint32_t looks = 0;
  // Only the colours whose bits are set are visited.
  const uint64_t found = (changes >> PASSEDCOLOURSFOUND) & colours;
  for (uint64_t colour = found; colour; colour &= colour - 1)
    sections |= COLOURREADERS[std::countr_zero(colour)];
  for (uint64_t colour = (changes >> PASSEDCOLOURVALUES) & colours & ~found; colour; colour &= colour - 1)
    looks |= COLOURREADERS[std::countr_zero(colour)];
  // Its background reads its own colour, which only its own styling changes.
  if (restyled && (changes & (uint64_t(1) << (PASSEDCOLOURS + GRPWIDGETSECTION_BACKGROUND))))
    sections |= 1u << GRPWIDGETSECTION_BACKGROUND;
  if ((changes & PASSEDFAMILYTEXT) || changed(GRPWIDGETSTYLETYPE_FONTSIZE) ||
      changed(GRPWIDGETSTYLETYPE_FONTSTYLE))
    sections |= (1u << GRPWIDGETSECTION_TEXT) | (1u << GRPWIDGETSECTION_TEXTSHADOW);
  if (dirty & GRPWIDGETDIRTY_LAYOUT)
  {
    sections &= 1u << GRPWIDGETSECTION_TEXT;
    looks &= 1u << GRPWIDGETSECTION_TEXT;
  }
  if (!word)
  {
    sections &= ~((1u << GRPWIDGETSECTION_TEXT) | (1u << GRPWIDGETSECTION_TEXTSHADOW));
    looks &= ~((1u << GRPWIDGETSECTION_TEXT) | (1u << GRPWIDGETSECTION_TEXTSHADOW));
  }
  for (uint32_t checked = sections | looks; checked; checked &= checked - 1)
  {
    const uint32_t section = static_cast<uint32_t>(std::countr_zero(checked));
    if (sections & (1u << section))
      CheckSection(section);
    else
      CheckLook(section);
  }
}

void GRPWIDGET::PassOn(uint64_t changes)
{
  // A loop, not a recursion: a deep page must not use up the stack. Each widget below is visited at
  // most once, and not below one that has its own of everything passed on.
  std::vector<std::pair<GRPWIDGET*, uint64_t>> pending;
  for (uint32_t i = 0; i < children.GetSize(); i++)
    pending.emplace_back(children.Get(i), changes);
  while (!pending.empty())
  {
    const auto [widget, reaching] = pending.back();
    pending.pop_back();
    // Its values in percent are of its parent's sizes, whatever sizes of its own it has: taken again by
    // its restyle, which does what their new values ask.
    if (((reaching & WIDTHPASSED) && (widget->percentof & PERCENTOFWIDTH)) ||
        ((reaching & HEIGHTPASSED) && (widget->percentof & PERCENTOFHEIGHT)))
      widget->AddDirty(GRPWIDGETDIRTY_STYLE);
    const uint64_t passed = reaching & ~widget->ownpassed;
    if (!passed)
      continue;
    widget->ForgetPassed(passed);
    widget->InheritedChanged(passed, false);
    if (widget->hasstyled)
    {
      // Its inherited values as it resolves them (a percentage of another value follows that one).
      const uint64_t values = passed & ((uint64_t(1) << INHERITEDSLOTS) - 1);
      if (values)
        widget->TakePassed(widget->styled, values);
      if (passed != values)
        NoteFound(widget->styled, passed);
    }
    for (uint32_t i = 0; i < widget->children.GetSize(); i++)
      pending.emplace_back(widget->children.Get(i), passed);
  }
}

void GRPWIDGET::NoteFound(STYLED& record, uint64_t bits) const
{
  for (uint64_t sections = (bits >> PASSEDCOLOURS) & ((uint64_t(1) << SECTIONS) - 1); sections;
       sections &= sections - 1)
  {
    const uint32_t section = static_cast<uint32_t>(std::countr_zero(sections));
    record.colours[section] = styled.colours[section];
  }
  if (bits & PASSEDFAMILY)
  {
    record.familyfound = styled.familyfound;
    record.family.Set(styled.family);
  }
}

void GRPWIDGET::ForgetPassed(uint64_t changes)
{
  resolved &= ~static_cast<uint32_t>(changes & ((uint64_t(1) << INHERITEDSLOTS) - 1));
  colourresolved &= ~static_cast<uint32_t>((changes >> PASSEDCOLOURS) & ((uint64_t(1) << SECTIONS) - 1));
  if (changes & PASSEDFAMILY)
    familyresolved = false;
}

bool GRPWIDGET::SetFontFamily(const XSTRING& value)
{
  if (fontfamily.Compare(value) == 0)
    return false;
  fontfamily.Set(value);
  ForgetInherited();
  return true;
}

void GRPWIDGET::NotePaddingPercent(GRPWIDGETSTYLETYPE side, bool percent, float value)
{
  int index = 0;
  switch (side)
  {
  case GRPWIDGETSTYLETYPE_PADDINGTOP:
    index = 0;
    break;
  case GRPWIDGETSTYLETYPE_PADDINGRIGHT:
    index = 1;
    break;
  case GRPWIDGETSTYLETYPE_PADDINGBOTTOM:
    index = 2;
    break;
  case GRPWIDGETSTYLETYPE_PADDINGLEFT:
    index = 3;
    break;
  default:
    return;
  }
  paddingispercent[index] = percent;
  paddingpercents[index] = value;
}

void GRPWIDGET::ResolvePaddingPercents()
{
  // Rule application takes a percentage of the size the box has when the row is applied; height comes
  // after the paddings in the table, and a later rule may set either size. Taken again here, of the
  // base size the last rule leaves, never of what layout grew the box to: the page lays out from its
  // load as it does after any restyle.
  float* fields[4] = {&box.paddingtop, &box.paddingright, &box.paddingbottom, &box.paddingleft};
  for (int side = 0; side < 4; side++)
    if (paddingispercent[side])
      *fields[side] = static_cast<float>(GRPWIDGETSTYLE::Percentage(
          paddingpercents[side], side % 2 == 0 ? GetBaseHeight() : GetBaseWidth()));
}

bool GRPWIDGET::InheritFromParent()
{
  AddDirty(GRPWIDGETDIRTY_LAYOUT);
  return ApplyStyles();
}

bool GRPWIDGET::HasStateRules(int32_t value) const
{
  for (uint32_t i = 0; i < collectedrules.GetSize(); i++)
    if (collectedrules.Get(i)->selector.pseudoclass == value)
      return true;
  return false;
}

void GRPWIDGET::SetState(int32_t value)
{
  if (value == state)
    return;
  // Going back to the normal state needs no rule of its own: a widget styled only by state rules
  // would otherwise keep its hover for good.
  if (value != GRPWIDGETSTATE_NONE && !HasStateRules(value))
    return;
  const bool onlystates = !(dirty & GRPWIDGETDIRTY_STYLE) || statesonly;
  AddParentLayout();
  AddDirty(GRPWIDGETDIRTY_STYLE);
  statesonly = onlystates;
  state = value;
}

void GRPWIDGET::SetStateAt(int32_t value, float x, float y)
{
  if (value == GRPWIDGETSTATE_NONE || IsInside(x, y))
    SetState(value);
  for (uint32_t i = 0; i < children.GetSize(); i++)
    children.Get(i)->SetStateAt(value, x, y);
}

// ---- Colours and materials ----

GRPCOLOR* GRPWIDGET::GetOwnColor(GRPWIDGETSECTION section) const
{
  return sectioncolours.Get(section);
}

GRPCOLOR* GRPWIDGET::GetColor(GRPWIDGETSECTION section) const
{
  if (section > GRPWIDGETSECTION_TEXTSHADOW)
    return nullptr;
  const uint32_t bit = 1u << section;
  if (!(colourresolved & bit))
  {
    GRPCOLOR* own = sectioncolours.Get(section);
    resolvedcolours[section] = own || !parent ? own : parent->GetColor(section);
    colourresolved |= bit;
  }
  return resolvedcolours[section];
}

bool GRPWIDGET::SetColor(GRPWIDGETSECTION section, GRPCOLOR* colour)
{
  if (!colour)
    return false;
  GRPCOLOR* previous = sectioncolours.Get(section);
  const bool changed = !previous || !(*previous == *colour);
  if (styling)
    colourclaimed |= 1u << section;
  if (styling && previous)
  {
    *previous = *colour;
    delete colour;
    return changed;
  }
  // The widgets below that fall back on it point to the colour that goes.
  ForgetInherited();
  if (previous)
  {
    sectioncolours.Set(section, colour);
    delete previous;
  }
  else if (!sectioncolours.Add(section, colour))
  {
    delete colour;
    return false;
  }
  return changed;
}

GRPMATERIAL* GRPWIDGET::GetMaterial(GRPWIDGETSECTION section) const
{
  return sectionmaterials.Get(section);
}

void GRPWIDGET::SetMaterial(GRPWIDGETSECTION section, GRPMATERIAL* material)
{
  if (!sectionmaterials.Set(section, material))
    sectionmaterials.Add(section, material);
}

void GRPWIDGET::SetBackgroundScale(float x, float y)
{
  imagecoversbox = false;
  backgroundscalex = x;
  backgroundscaley = y;
}

void GRPWIDGET::SetBackgroundOffset(float x, float y)
{
  backgroundoffsetx = x;
  backgroundoffsety = y;
}

// ---- Box ----

bool GRPWIDGET::SetMinWidth(float w)
{
  const float largest = static_cast<float>(GetProperty(GRPWIDGETSTYLETYPE_MAXWIDTH));
  if (w > largest)
    w = largest;
  if (!(w > box.width))
    return false;
  box.width = laidwidth = w;
  return true;
}

bool GRPWIDGET::SetMinHeight(float h)
{
  // A negative or unreadable height asks for nothing.
  uint32_t n = h > 0.0f ? static_cast<uint32_t>(GRPWIDGETSTYLE::Truncate(h)) : 0;
  const uint32_t largest = GetProperty(GRPWIDGETSTYLETYPE_MAXHEIGHT);
  if (largest < n)
    n = largest;
  h = static_cast<float>(n);
  if (!(box.height < h))
    return false;
  box.height = laidheight = h;
  return true;
}

float GRPWIDGET::GetBaseWidth() const
{
  // While the rules are applied they give the base; the box waits for them (ApplyStyles).
  return box.width != laidwidth && !styling ? box.width : basewidth;
}

float GRPWIDGET::GetBaseHeight() const
{
  return box.height != laidheight && !styling ? box.height : baseheight;
}

void GRPWIDGET::SetBaseWidth(float w)
{
  if (styling)
  {
    basewidth = w;
    return;
  }
  if (w == GetBaseWidth())
    return;
  basewidth = w;
  box.width = laidwidth = w;
  AddDirty(GRPWIDGETDIRTY_LAYOUT);
  AddParentLayout();
}

void GRPWIDGET::SetBaseHeight(float h)
{
  if (styling)
  {
    baseheight = h;
    return;
  }
  if (h == GetBaseHeight())
    return;
  baseheight = h;
  box.height = laidheight = h;
  AddDirty(GRPWIDGETDIRTY_LAYOUT);
  AddParentLayout();
}

void GRPWIDGET::TakeBase()
{
  basewidth = GetBaseWidth();
  baseheight = GetBaseHeight();
  box.width = laidwidth = basewidth;
  box.height = laidheight = baseheight;
}

void GRPWIDGET::TakeOwnSize()
{
  // Before its first layout the box is as it was made.
  if (ownwidth < 0.0f)
    return;
  box.width = laidwidth = ownwidth;
  box.height = laidheight = ownheight;
}

void GRPWIDGET::NoteRowPlaces()
{
  for (uint32_t i = 0; i < children.GetSize(); i++)
  {
    GRPWIDGET* cell = children.Get(i);
    if (!cell->node)
      continue;
    const GRPVECTOR* at = cell->node->GetPosition();
    cell->rowplacex = at->x;
    cell->rowplacey = at->y;
  }
}

void GRPWIDGET::TakeRowPlace()
{
  if (!node)
    return;
  node->SetPosition(rowplacex, rowplacey, 0.0f);
  node->Update();
}

void GRPWIDGET::GrowToChildren()
{
  // Asked only once a child grew: a rule lookup is not cheap.
  int declaredwidth = -1;
  int declaredheight = -1;
  for (uint32_t i = 0; i < children.GetSize(); i++)
  {
    const GRPWIDGET* child = children.Get(i);
    if (child->box.width > child->GetBaseWidth())
    {
      if (declaredwidth == -1)
        declaredwidth = IsDeclared(GRPWIDGETSTYLETYPE_WIDTH);
      if (!declaredwidth)
        SetMinWidth(child->box.width);
    }
    if (child->box.height > child->GetBaseHeight() && box.height < child->box.height)
    {
      if (declaredheight == -1)
        declaredheight = IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT);
      if (!declaredheight)
        SetMinHeight(child->box.height);
    }
  }
}

bool GRPWIDGET::IsTable() const
{
  return alignerkind == ALIGNERTABLE;
}

GRPWIDGET* GRPWIDGET::GetPlacer() const
{
  // A row's cells are placed and sized by the table, not by the row.
  if (parent && parent->parent && parent->parent->IsTable())
    return parent->parent;
  return parent;
}

void GRPWIDGET::Layout()
{
  CountWork(true);
  const float width = box.width;
  const float height = box.height;
  const bool grewwidth = box.width > GetBaseWidth();
  const bool grewheight = box.height > GetBaseHeight();
  TakeBase();
  const bool table = IsTable();
  if (table)
    StartTableParts();
  // A row (a table's child, or a widget of the row's display) holds its cells at the sizes their own
  // layouts gave them, as a table takes them: what a table grew them to is the table's, which lays out
  // again after the row (or the row left it).
  if (alignerkind == ALIGNERTABLEROW || (parent && parent->IsTable()))
    for (uint32_t i = 0; i < children.GetSize(); i++)
      children.Get(i)->TakeOwnSize();
  GrowToChildren();
  if (aligner)
  {
    placedwidth = box.width;
    aligner->Align(this);
    // A block placed in a box its children then grew is placed again: one floated right stands at the
    // box's new right edge. The other aligners place by sizes the rules give.
    if (box.width != placedwidth && alignerkind == ALIGNERBLOCK)
    {
      placedwidth = box.width;
      aligner->Align(this);
    }
  }
  // A row's cells are placed by its table, over the places the row gives them here.
  if (parent && parent->IsTable())
    NoteRowPlaces();
  if (table)
    EndTableParts();
  ClearDirty(GRPWIDGETDIRTY_LAYOUT);
  ownwidth = box.width;
  ownheight = box.height;
  GRPWIDGET* placer = GetPlacer();
  // A table's row or cell is sized by the table, which lays out again with it (AddParentLayout).
  if (placer && placer->IsTable())
  {
    AddParentLayout();
    return;
  }
  CheckSections();
  if (placer && (box.width != width || box.height != height || grewwidth != (box.width > GetBaseWidth()) ||
                 grewheight != (box.height > GetBaseHeight())))
    placer->AddDirty(GRPWIDGETDIRTY_LAYOUT);
}

void GRPWIDGET::StartTableParts()
{
  // The rows and cells at the sizes their own layouts gave them, the rows grown to the cells that grew,
  // and the cells where their rows placed them: the aligner places those of its grid again, and one it
  // leaves out (past the last column) stands where the row placed it, as on a page loaded with it.
  for (uint32_t r = 0; r < children.GetSize(); r++)
  {
    GRPWIDGET* row = children.Get(r);
    for (uint32_t c = 0; c < row->children.GetSize(); c++)
    {
      GRPWIDGET* cell = row->children.Get(c);
      cell->TakeOwnSize();
      cell->TakeRowPlace();
    }
    row->TakeBase();
    row->GrowToChildren();
  }
}

void GRPWIDGET::EndTableParts()
{
  for (uint32_t r = 0; r < children.GetSize(); r++)
  {
    GRPWIDGET* row = children.Get(r);
    row->GrowToChildren();
    for (uint32_t c = 0; c < row->children.GetSize(); c++)
    {
      GRPWIDGET* cell = row->children.Get(c);
      // Placed again in the box the table grew, and in its own when the table grew it before and no
      // longer does (its column narrowed, or it is left out of the grid): a child floated right would
      // otherwise stay at the right edge of a box it no longer has.
      if (cell->alignerkind == ALIGNERBLOCK &&
          (cell->box.width != cell->ownwidth || cell->box.width != cell->placedwidth))
      {
        cell->placedwidth = cell->box.width;
        cell->aligner->Align(cell);
      }
      cell->CheckSections();
    }
    row->CheckSections();
  }
  GrowToChildren();
}

template <class LIST> void GRPWIDGET::SectionShape(uint32_t section, LIST& shape) const
{
  const auto mapping = [this, &shape]
  {
    shape.Number(backgroundscalex)
        .Number(backgroundscaley)
        .Number(backgroundoffsetx)
        .Number(backgroundoffsety);
  };
  const bool word = IsText();
  switch (section)
  {
  case GRPWIDGETSECTION_BORDER:
  {
    const uint32_t decoration = word ? GetTextDecoration() : 0;
    const uint32_t style = word ? 0 : GetProperty(GRPWIDGETSTYLETYPE_BORDERSTYLE);
    shape.Value(word).Value(decoration).Value(style);
    if (word ? decoration == GRPWIDGETDECORATION_NONE : style == 0)
      return;
    // A word's line is a tenth of the height its glyphs give it.
    if (word)
      shape.Value(static_cast<uint32_t>(GRPWIDGETSTYLE::Truncate(GetBaseHeight() / 10.0f)));
    else
      shape.Value(GetProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH));
    for (const GRPWIDGETSTYLETYPE side : {GRPWIDGETSTYLETYPE_BORDERBOTTOM, GRPWIDGETSTYLETYPE_BORDERTOP,
                                          GRPWIDGETSTYLETYPE_BORDERLEFT, GRPWIDGETSTYLETYPE_BORDERRIGHT})
      shape.Value(GetProperty(side) != 0);
    shape.Value(GetColor(GRPWIDGETSECTION_BORDER) || GetColor(GRPWIDGETSECTION_TEXT))
        .Number(box.width)
        .Number(box.height)
        .Value(GetProperty(GRPWIDGETSTYLETYPE_BORDERRADIUS));
    mapping();
    return;
  }
  case GRPWIDGETSECTION_OUTLINE:
  {
    const uint32_t outline = word ? 0 : GetProperty(GRPWIDGETSTYLETYPE_OUTLINE);
    const uint32_t style = word ? 0 : GetProperty(GRPWIDGETSTYLETYPE_OUTLINESTYLE);
    shape.Value(outline).Value(style);
    if (outline == 0 || style == 0)
      return;
    shape.Value(GetColor(GRPWIDGETSECTION_OUTLINE) || GetColor(GRPWIDGETSECTION_TEXT))
        .Value(GetProperty(GRPWIDGETSTYLETYPE_OUTLINEOFFSET))
        .Value(GetProperty(GRPWIDGETSTYLETYPE_OUTLINEWIDTH))
        .Number(box.width)
        .Number(box.height)
        .Number(box.borderleft)
        .Number(box.borderright)
        .Number(box.bordertop)
        .Number(box.borderbottom);
    mapping();
    return;
  }
  case GRPWIDGETSECTION_BACKGROUND:
  {
    // An element without a colour keeps the one it was made with: a colour that goes makes it anew.
    const bool colour = sectioncolours.Get(GRPWIDGETSECTION_BACKGROUND) != nullptr;
    const bool material = sectionmaterials.Get(GRPWIDGETSECTION_BACKGROUND) != nullptr;
    shape.Value(colour).Value(material);
    if (!colour && !material)
      return;
    shape.Number(box.GetPaddedWidth())
        .Number(box.GetPaddedHeight())
        .Value(GetProperty(GRPWIDGETSTYLETYPE_BORDERRADIUS));
    mapping();
    return;
  }
  case GRPWIDGETSECTION_BOXSHADOW:
  {
    const uint32_t shadow = GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOW);
    shape.Value(shadow);
    if (shadow == 0)
      return;
    shape.Number(box.width)
        .Number(box.height)
        .Value(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWBLUR))
        .Value(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWX))
        .Value(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWY))
        .Value(GetColor(GRPWIDGETSECTION_BOXSHADOW) || GetColor(GRPWIDGETSECTION_TEXT));
    return;
  }
  case GRPWIDGETSECTION_CONTENT:
  {
    const GRPMATERIAL* material = sectionmaterials.Get(GRPWIDGETSECTION_CONTENT);
    shape.Object(material);
    if (!material)
      return;
    float opacity = 0.0f;
    shape.Value(InlineOpacity(opacity));
    shape.Number(opacity)
        .Number(box.width)
        .Number(box.height)
        .Value(GetProperty(GRPWIDGETSTYLETYPE_BORDERRADIUS));
    mapping();
    return;
  }
  case GRPWIDGETSECTION_TEXT:
  case GRPWIDGETSECTION_TEXTSHADOW:
  {
    // Only a word shows glyphs, made from its font (the family and style that find it), its size and
    // its text; its element's words are its own, made by its text. The shadow shows the glyphs where
    // the element whose text the word shows puts it.
    if (!word)
      return;
    const bool glyphs = sectionelements.Get(GRPWIDGETSECTION_TEXT) != nullptr;
    if (section == GRPWIDGETSECTION_TEXTSHADOW)
    {
      const GRPWIDGET* owner = GetTextOwner();
      const uint32_t shadowx = owner ? owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWX) : 0;
      shape.Value(shadowx).Value(glyphs);
      if (shadowx == 0 || !glyphs)
        return;
      shape.Value(owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWY))
          .Value(GetColor(GRPWIDGETSECTION_TEXTSHADOW) || GetColor(GRPWIDGETSECTION_TEXT));
    }
    else
      shape.Value(GetColor(GRPWIDGETSECTION_TEXT) != nullptr);
    const XSTRING* family = GetFamily();
    shape.Value(family != nullptr);
    if (family)
      shape.Text(*family);
    shape.Value(GetProperty(GRPWIDGETSTYLETYPE_FONTSTYLE))
        .Value(GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE))
        .Text(text);
    return;
  }
  default:
    return;
  }
}

template <class LIST> void GRPWIDGET::SectionLook(uint32_t section, LIST& look) const
{
  float opacityvalue = 0.0f;
  const bool opacity = InlineOpacity(opacityvalue);
  // The colour of the section, else the text's (for the outline and the text shadow at half its
  // opacity, which the first value tells).
  const auto colour = [this](GRPWIDGETSECTION own)
  {
    const GRPCOLOR* found = GetColor(own);
    return found ? found : GetColor(GRPWIDGETSECTION_TEXT);
  };
  switch (section)
  {
  case GRPWIDGETSECTION_BORDER:
    look.Colour(colour(GRPWIDGETSECTION_BORDER))
        .Object(sectionmaterials.Get(GRPWIDGETSECTION_BORDER))
        .Value(opacity)
        .Number(opacityvalue);
    return;
  case GRPWIDGETSECTION_OUTLINE:
  case GRPWIDGETSECTION_TEXTSHADOW:
  {
    const GRPWIDGETSECTION own = static_cast<GRPWIDGETSECTION>(section);
    look.Value(GetColor(own) != nullptr).Colour(colour(own));
    return;
  }
  case GRPWIDGETSECTION_BACKGROUND:
    look.Colour(sectioncolours.Get(GRPWIDGETSECTION_BACKGROUND))
        .Object(sectionmaterials.Get(GRPWIDGETSECTION_BACKGROUND))
        .Value(opacity)
        .Number(opacityvalue);
    return;
  case GRPWIDGETSECTION_BOXSHADOW:
    look.Colour(colour(GRPWIDGETSECTION_BOXSHADOW))
        .Value(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWBLUR))
        .Value(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWSPREAD));
    return;
  case GRPWIDGETSECTION_TEXT:
    look.Colour(GetColor(GRPWIDGETSECTION_TEXT));
    return;
  default:
    return;
  }
}

bool GRPWIDGET::BuildSection(uint32_t section, bool create)
{
  const GRPWATCH self(this);
  if (create)
    CreateSection(section);
  else
    UpdateSection(section);
  if (self.IsGone())
    return false;
  // Only a create routine changes what others are built from.
  if (create)
    sectionsbuilt++;
  // A create routine built the whole section from what it read; an update routine only its look.
  if (section < SECTIONS)
  {
    if (create)
    {
      INPUTLIST shape(built[section].shape);
      SectionShape(section, shape);
    }
    INPUTLIST look(built[section].look);
    SectionLook(section, look);
  }
  return true;
}

void GRPWIDGET::CheckSection(uint32_t section)
{
  INPUTMATCH shape(built[section].shape);
  SectionShape(section, shape);
  if (!shape.Matches())
  {
    AddDirty(CREATEBITS[section]);
    return;
  }
  CheckLook(section);
}

void GRPWIDGET::CheckLook(uint32_t section)
{
  // A section without an element shows no look.
  if (!sectionelements.Get(section))
    return;
  INPUTMATCH look(built[section].look);
  SectionLook(section, look);
  if (!look.Matches())
    AddDirty(UPDATEBITS[section]);
}

void GRPWIDGET::CheckSections()
{
  for (uint32_t section = 0; section < SECTIONS; section++)
    CheckSection(section);
}

bool GRPWIDGET::IsInside(float x, float y)
{
  if (!node)
    return false;
  // Layout may have moved the node since its world matrix was last made.
  node->UpdateWorldMatrix();
  const GRPVECTOR position = node->GetWorldPosition();
  const float dx = x - position.x;
  const float dy = y - position.y;
  return dx > 0.0f && dx < box.width && dy > 0.0f && dy < box.height;
}

// ---- Text ----

bool GRPWIDGET::SetText(const XCHAR* value)
{
  text.Set(value);
  pendingtext.Set(value);
  // No text makes no words: the old ones go all the same, and with them a holder that held nothing
  // else (the children are grouped anew). An observer of an old word may delete this widget.
  if (!IsText() && text.IsEmpty() && !DeleteWords())
    return false;
  const GRPWATCH self(this);
  CreateText();
  if (self.IsGone())
    return false;
  return Update();
}

void GRPWIDGET::AssignText(const XCHAR* value)
{
  text.Set(value);
  pendingtext.Set(value);
}

// ---- Building and updating ----

bool GRPWIDGET::DeleteSections()
{
  // Each element leaves the map before it goes, in drawing order: an observer told of its end may
  // delete this widget, which then deletes those left.
  const GRPWATCH self(this);
  while (sectionelements.GetSize() != 0)
  {
    GRPELEMENT* element = sectionelements.GetElement(0);
    sectionelements.Delete(sectionelements.GetKey(0));
    delete element;
    if (self.IsGone())
      return false;
  }
  for (SECTIONINPUT& input : built)
  {
    input.shape.clear();
    input.look.clear();
  }
  for (uint32_t i = 0; i < sectioncolours.GetSize(); i++)
    delete sectioncolours.GetElement(i);
  sectioncolours.DeleteAll();
  ForgetInherited();
  return true;
}

bool GRPWIDGET::Rebuild()
{
  dirty = 0;
  if (!DeleteSections())
    return false;
  backgroundscalex = 1.0f;
  backgroundscaley = 1.0f;
  ApplyStyles();
  // The old words of a text made anew go: their observers may delete this widget.
  struct STEP
  {
    uint32_t section;
    bool create;
  };
  static const STEP STEPS[] = {
      {GRPWIDGETSECTION_TEXT, true},        {GRPWIDGETSECTION_TEXT, false},
      {GRPWIDGETSECTION_BACKGROUND, true},  {GRPWIDGETSECTION_BACKGROUND, false},
      {GRPWIDGETSECTION_CONTENT, true},     {GRPWIDGETSECTION_BORDER, true},
      {GRPWIDGETSECTION_BORDER, false},     {GRPWIDGETSECTION_TEXTSHADOW, true},
      {GRPWIDGETSECTION_TEXTSHADOW, false},
  };
  for (const STEP& step : STEPS)
    if (!BuildSection(step.section, step.create))
      return false;
  return true;
}

namespace
{
// The outermost Update that runs and its round (each counted from 1 over the program's run), and how
// many Updates run inside each other now. Main thread only, as the widgets are.
uint32_t updateserial = 0;
uint32_t roundserial = 0;
uint32_t updatenesting = 0;
} // namespace

bool GRPWIDGET::Update()
{
  const bool outermost = updatenesting++ == 0;
  if (outermost)
    updateserial++;
  const GRPWATCH self(this);
  for (int round = 0; round < MAXUPDATEROUNDS && HasWork(); round++)
  {
    if (outermost)
      roundserial++;
    Restyle();
    if (!self.IsGone())
      Build();
    if (self.IsGone())
    {
      updatenesting--;
      return false;
    }
  }
  updatenesting--;
  if (HasWork())
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPWIDGET::Update: %s did not settle"), GetName()->Get());
  return true;
}

void GRPWIDGET::CountWork(bool layout)
{
  if (work.update != updateserial)
    work = {updateserial, roundserial, 0, 0, 0, 0};
  else if (work.round != roundserial)
  {
    work.round = roundserial;
    work.builds = 0;
    work.layouts = 0;
  }
  uint32_t& count = layout ? work.layouts : work.builds;
  count++;
  work.mostbuilds = std::max(work.mostbuilds, work.builds);
  work.mostlayouts = std::max(work.mostlayouts, work.layouts);
}

uint32_t GRPWIDGET::GetMostBuildsInARound() const
{
  return work.update == updateserial ? work.mostbuilds : 0;
}

uint32_t GRPWIDGET::GetMostLayoutsInARound() const
{
  return work.update == updateserial ? work.mostlayouts : 0;
}

void GRPWIDGET::Restyle()
{
  // The holders that go tell their observers, which may delete or move this widget or any other: the
  // walk over the children visits those it began with that are still children, and stops once this
  // widget went.
  const GRPWATCH self(this);
  // Children grouped anew before they are restyled.
  if (regroup)
    Regroup();
  if (self.IsGone())
    return;
  // A state back at the one the last styling applied, and nothing else asked for: that styling stands.
  if ((dirty & GRPWIDGETDIRTY_STYLE) && statesonly && hasstyled && state == styledstate)
    ClearDirty(GRPWIDGETDIRTY_STYLE);
  if (dirty & GRPWIDGETDIRTY_STYLE)
    ApplyStyles();
  // Another display takes another aligner before anything is laid out with the old one.
  if (regroup)
    Regroup();
  if (self.IsGone())
    return;
  if (restylebelow)
  {
    GRPWALK<XVECTOR<GRPWIDGET*>> walk(this, children);
    while (GRPWIDGET* child = walk.Next())
      if (child->HasRestyleWork())
        child->Restyle();
    if (walk.IsOwnerGone())
      return;
  }
  // What is left below for the next round: a restyle may ask one for a child it passed.
  restylebelow = false;
  for (uint32_t i = 0; i < children.GetSize() && !restylebelow; i++)
    restylebelow = children.Get(i)->HasRestyleWork();
}

void GRPWIDGET::Build()
{
  CountWork(false);
  // The words a text makes anew go, and their observers may delete or move this widget or any other:
  // each walk over the children visits those it began with that are still children, and stops once
  // this widget went.
  const GRPWATCH self(this);
  // Only what this walk can do: a subtree whose work is a restyle is left to the next round's first
  // walk, so that no walk goes down into it again and again.
  // The words of a text made anew later in this visit (their element's) go unbuilt.
  const auto due = [](const GRPWIDGET* child) { return child->HasBuildWork() && !child->Doomed(); };
  const auto buildchildren = [this, &due]
  {
    // Most steps find every child built: the walk is made for one that has work.
    bool any = false;
    for (uint32_t i = 0; buildbelow && !any && i < children.GetSize(); i++)
      any = due(children.Get(i));
    if (!any)
      return true;
    GRPWALK<XVECTOR<GRPWIDGET*>> walk(this, children);
    while (GRPWIDGET* child = walk.Next())
      if (due(child))
        child->Build();
    return !walk.IsOwnerGone();
  };
  if (!buildchildren())
    return;
  const uint32_t builtbefore = sectionsbuilt;
  // A word's glyphs give it its size: made before the layout that places it. (Without a layout to
  // come, what changed them was checked as it changed.)
  if (IsText() && (dirty & GRPWIDGETDIRTY_LAYOUT))
    CheckSection(GRPWIDGETSECTION_TEXT);
  if (!BuildSections())
    return;
  // The words of a new text, or those whose glyphs a new font makes anew, which the sections asked for;
  // then what that asks of this widget (its words restyled once their glyphs are made, in the next
  // round), before the layout that places them.
  if (!buildchildren() || !BuildSections())
    return;
  // The other sections once the box has its size, from what they are built from then (a row or cell
  // once its table sized it); they ask for no layout. Without a layout, what the sections built on the
  // way may have changed of another's input (a word's glyphs, its line and shadow).
  if (dirty & GRPWIDGETDIRTY_LAYOUT)
    Layout();
  else if (sectionsbuilt != builtbefore)
    CheckSections();
  // The rows and cells a table sized, and the sections that follow the box's new size.
  if (!buildchildren() || !BuildSections())
    return;
  buildbelow = false;
  for (uint32_t i = 0; i < children.GetSize() && !buildbelow; i++)
    buildbelow = children.Get(i)->HasBuildWork();
}

bool GRPWIDGET::BuildSections()
{
  struct SECTIONSTEP
  {
    uint32_t bits;
    bool create;
    uint32_t section;
  };
  static const SECTIONSTEP STEPS[] = {
      {GRPWIDGETDIRTY_CREATETEXT | GRPWIDGETDIRTY_CREATETEXTCHILDREN, true, GRPWIDGETSECTION_TEXT},
      {GRPWIDGETDIRTY_UPDATETEXT, false, GRPWIDGETSECTION_TEXT},
      {GRPWIDGETDIRTY_CREATEBACKGROUND, true, GRPWIDGETSECTION_BACKGROUND},
      {GRPWIDGETDIRTY_UPDATEBACKGROUND, false, GRPWIDGETSECTION_BACKGROUND},
      {GRPWIDGETDIRTY_CREATEBOXSHADOW, true, GRPWIDGETSECTION_BOXSHADOW},
      {GRPWIDGETDIRTY_UPDATEBOXSHADOW, false, GRPWIDGETSECTION_BOXSHADOW},
      {GRPWIDGETDIRTY_CREATEBORDER, true, GRPWIDGETSECTION_BORDER},
      {GRPWIDGETDIRTY_UPDATEBORDER, false, GRPWIDGETSECTION_BORDER},
      {GRPWIDGETDIRTY_CREATEOUTLINE, true, GRPWIDGETSECTION_OUTLINE},
      {GRPWIDGETDIRTY_UPDATEOUTLINE, false, GRPWIDGETSECTION_OUTLINE},
      {GRPWIDGETDIRTY_CREATECONTENT, true, GRPWIDGETSECTION_CONTENT},
      {GRPWIDGETDIRTY_UPDATECONTENT, false, GRPWIDGETSECTION_CONTENT},
      {GRPWIDGETDIRTY_CREATETEXTSHADOW, true, GRPWIDGETSECTION_TEXTSHADOW},
      {GRPWIDGETDIRTY_UPDATETEXTSHADOW, false, GRPWIDGETSECTION_TEXTSHADOW},
  };
  for (const SECTIONSTEP& step : STEPS)
    if ((dirty & step.bits) && !BuildSection(step.section, step.create))
      return false;
  return true;
}

void GRPWIDGET::SetAligner(GRPWIDGETALIGNER* value)
{
  if (value == aligner)
    return;
  delete aligner;
  aligner = value;
  // Its kind, which layout asks at every step.
  alignerkind = dynamic_cast<GRPWIDGETALIGNTABLE*>(value)      ? ALIGNERTABLE
                : dynamic_cast<GRPWIDGETALIGNTABLEROW*>(value) ? ALIGNERTABLEROW
                : dynamic_cast<GRPWIDGETALIGNBLOCK*>(value)    ? ALIGNERBLOCK
                                                               : ALIGNEROTHER;
}

void GRPWIDGET::SelectAligner()
{
  // Choosing may wrap children in holders, which rebuilds them: observers of their sections may delete
  // or move any widget. The walk visits the children this widget had then and still has.
  const GRPWATCH self(this);
  ChooseAligner();
  if (self.IsGone())
    return;
  GRPWALK<XVECTOR<GRPWIDGET*>> walk(this, children);
  while (GRPWIDGET* child = walk.Next())
    child->SelectAligner();
}

void GRPWIDGET::ChooseAligner()
{
  const uint32_t display = GetProperty(GRPWIDGETSTYLETYPE_DISPLAY);
  if (display == GRPWIDGETDISPLAY_TABLE)
    SetAligner(new (std::nothrow) GRPWIDGETALIGNTABLE());
  else if (display == GRPWIDGETDISPLAY_TABLEROW)
    SetAligner(new (std::nothrow) GRPWIDGETALIGNTABLEROW());
  else if (display == GRPWIDGETDISPLAY_TABLECELL)
    SetAligner(new (std::nothrow) GRPWIDGETALIGNINLINE());
  else
  {
    bool inlinechild = false;
    bool blockchild = false;
    for (uint32_t i = 0; i < children.GetSize(); i++)
    {
      const uint32_t d = children.Get(i)->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY);
      inlinechild = inlinechild || IsInlineDisplay(d);
      blockchild = blockchild || IsBlockDisplay(d);
    }
    if (!blockchild)
      SetAligner(new (std::nothrow) GRPWIDGETALIGNINLINE());
    else
    {
      SetAligner(new (std::nothrow) GRPWIDGETALIGNBLOCK());
      // Every run of children that are not blocks gets a holder of its own. A list item ends a run as
      // a block does: a holder that took it would hold a block and an inline child again, and wrap
      // them again, without end. A holder wraps nothing: a child that became a block as it was moved
      // into it (styled there) asked its container to group its children anew, which opens the holder.
      const auto block = [this](uint32_t index)
      { return IsBlockDisplay(children.Get(index)->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY)); };
      // A wrap moves children, whose sections' observers may delete or move any widget: once a widget
      // went, or the holder left, the runs are grouped anew at the next update, from the children as
      // they stand then.
      const GRPWATCH self(this);
      const uint32_t deleted = GetDeletions();
      uint32_t i = 0;
      while (inlinechild && !holder && i < children.GetSize())
      {
        uint32_t end = i;
        while (end < children.GetSize() && !block(end))
          end++;
        if (end == i)
        {
          i++;
          continue;
        }
        GRPWIDGET* made = WrapInHolder(i, end);
        if (self.IsGone())
          return;
        const int32_t at = made ? children.Find(made) : -1;
        if (GetDeletions() != deleted || (made && at == -1))
        {
          RequestRegroup();
          return;
        }
        i = made ? static_cast<uint32_t>(at) + 1 : end + 1;
      }
    }
  }
}

GRPWIDGET* GRPWIDGET::WrapInHolder(uint32_t first, uint32_t last)
{
  GRPWIDGET* holder = new (std::nothrow) GRPWIDGET();
  if (!holder)
    return nullptr;
  holder->page = page;
  holder->SetGivenProperty(GRPWIDGETSTYLETYPE_DISPLAY, GRPWIDGETDISPLAY_BLOCK, GRPWIDGETSTYLEUNIT_PIXELS);
  holder->SetName(XT("anonymousholder"));
  holder->holder = true;
  if (!children.Insert(first, holder))
  {
    delete holder;
    return nullptr;
  }
  GRPSCENE* scene = GetScene();
  holder->SetNode(scene ? scene->CreateNode() : nullptr);
  if (holder->node && node)
    holder->node->SetParent(node);
  holder->SetParentLink(this);
  holder->root = root;
  holder->AddObserver(this);
  // A new container has children to place.
  holder->AddDirty(GRPWIDGETDIRTY_LAYOUT);
  // Each move rebuilds the child, whose sections' observers may delete or move any widget: the run is
  // taken first, and moved child by child while no widget went, the holder stays here, and the child
  // does too.
  std::vector<GRPWIDGET*> run;
  for (uint32_t at = first + 1; at <= last; at++)
    run.push_back(children.Get(at));
  const GRPWATCH made(holder);
  const uint32_t deleted = GetDeletions();
  for (GRPWIDGET* moved : run)
  {
    if (GetDeletions() != deleted || holder->parent != this)
      break;
    if (moved->parent == this)
      holder->AddChild(moved);
  }
  if (made.IsGone())
    return nullptr;
  // It holds no block: its children are placed in lines.
  holder->ChooseAligner();
  return holder;
}

GRPWIDGET* GRPWIDGET::GetContainer()
{
  if (parent && parent->holder && parent->parent)
    return parent->parent;
  return parent ? parent : this;
}

void GRPWIDGET::RequestRegroup()
{
  GRPWIDGET* container = holder && parent ? parent : this;
  container->regroup = true;
  container->AddDirty(GRPWIDGETDIRTY_LAYOUT);
}

bool GRPWIDGET::GroupedAsFresh() const
{
  // The children as a page loaded with them has them, before any holder: the holders' children in
  // their places.
  bool inlinechild = false;
  bool blockchild = false;
  for (uint32_t i = 0; i < children.GetSize(); i++)
  {
    const GRPWIDGET* child = children.Get(i);
    const uint32_t count = child->holder ? child->children.GetSize() : 1;
    for (uint32_t k = 0; k < count; k++)
    {
      const GRPWIDGET* flat = child->holder ? child->children.Get(k) : child;
      const uint32_t d = flat->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY);
      inlinechild = inlinechild || IsInlineDisplay(d);
      blockchild = blockchild || IsBlockDisplay(d);
    }
  }
  // A fresh grouping wraps each run of children that are not blocks, once, when a block container holds
  // a block and an inline child; nothing elsewhere.
  const bool wraps = !IsTablePart(GetProperty(GRPWIDGETSTYLETYPE_DISPLAY)) && blockchild && inlinechild;
  bool afterrun = false;
  for (uint32_t i = 0; i < children.GetSize(); i++)
  {
    const GRPWIDGET* child = children.Get(i);
    if (child->holder)
    {
      if (!wraps || afterrun || child->children.IsEmpty())
        return false;
      for (uint32_t k = 0; k < child->children.GetSize(); k++)
      {
        const GRPWIDGET* held = child->children.Get(k);
        if (held->holder || IsBlockDisplay(held->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY)))
          return false;
      }
      afterrun = true;
    }
    else if (IsBlockDisplay(child->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY)))
      afterrun = false;
    else if (wraps)
      return false;
  }
  return true;
}

void GRPWIDGET::Regroup()
{
  regroup = false;
  // A holder that goes tells its observers, which may delete or move this widget, any holder or any
  // child: the walk opens the holders the children held when it began and still hold.
  if (!GroupedAsFresh())
  {
    GRPWALK<XVECTOR<GRPWIDGET*>> walk(this, children);
    while (GRPWIDGET* opened = walk.Next())
    {
      if (!opened->holder)
        continue;
      const uint32_t at = static_cast<uint32_t>(children.Find(opened));
      children.DeleteIndex(at);
      opened->RemoveObserver(this);
      // Emptied first, so that the holder deletes none of them.
      const XVECTOR<GRPWIDGET*> held = opened->children;
      opened->children.DeleteAll();
      for (uint32_t k = 0; k < held.GetSize(); k++)
      {
        GRPWIDGET* moved = held.Get(k);
        moved->RemoveObserver(opened);
        moved->SetParentLink(this);
        if (moved->node && node)
          moved->node->SetParent(node);
        moved->AddObserver(this);
        children.Insert(at + k, moved);
        // Styled again where it now stands, as a page loaded with it there styles it.
        moved->AddDirty(GRPWIDGETDIRTY_STYLE);
      }
      delete opened;
    }
    if (walk.IsOwnerGone())
      return;
  }
  // Wraps the runs a fresh grouping wraps, none when they stand wrapped already; the children it moves
  // are rebuilt, and their observers may delete this widget.
  const GRPWATCH self(this);
  ChooseAligner();
  if (!self.IsGone())
    AddDirty(GRPWIDGETDIRTY_LAYOUT);
}

void GRPWIDGET::CreateAnonymousText(GRPWIDGET* container, uint32_t index)
{
  if (!page || !container)
    return;
  // Word by word (the whole text when white space is not "normal"), so that a long text is never
  // held twice; past the page's limit the rest of it is not shown.
  const bool words = GetProperty(GRPWIDGETSTYLETYPE_WHITESPACE) == GRPWIDGETWHITESPACE_NORMAL;
  splitatblanks = words;
  const XSTRING source(pendingtext);
  XSTRING piece;
  int position = 0;
  for (uint32_t i = 0; words ? GRPWIDGETSTYLE::NextPiece(source, ' ', position, piece) : i == 0; i++)
  {
    if (!words)
      piece.Set(source);
    GRPWIDGET* child = page->CreateWidget(ANONYMOUSTEXT, piece.Get(), ANONYMOUSTEXT, XT(""), piece.Get());
    if (!child)
      break;
    child->SetGivenProperty(GRPWIDGETSTYLETYPE_TEXTFLAG, 1, GRPWIDGETSTYLEUNIT_PIXELS);
    child->firstword = i == 0;
    child->AddDirty(GRPWIDGETDIRTY_CREATETEXT | GRPWIDGETDIRTY_CREATETEXTCHILDREN);
    container->AddChild(child);
    // Drawn and laid out in the place the text's words stand.
    const uint32_t last = container->children.GetSize() - 1;
    if (index < last)
    {
      container->children.DeleteIndex(last);
      container->children.Insert(index, child);
    }
    index = std::min(index, last) + 1;
    child->SetAligner(new (std::nothrow) GRPWIDGETALIGNINLINE());
    if (child->node)
    {
      child->node->Update();
      child->node->UpdateWorldMatrix();
    }
  }
  RequestRegroup();
}

std::vector<GRPWIDGET*> GRPWIDGET::GetWords()
{
  std::vector<GRPWIDGET*> words;
  AddWords(words);
  return words;
}

void GRPWIDGET::AddWords(std::vector<GRPWIDGET*>& words)
{
  for (uint32_t i = 0; i < children.GetSize(); i++)
  {
    GRPWIDGET* child = children.Get(i);
    if (child->IsText())
      words.push_back(child);
    else if (child->holder)
      child->AddWords(words);
  }
}

GRPWIDGET* GRPWIDGET::GetFirstWord() const
{
  const XVECTOR<GRPWIDGET*>& words = GetWordList();
  return !words.IsEmpty() && words.Get(0)->IsText() ? words.Get(0) : nullptr;
}

bool GRPWIDGET::DeleteWords()
{
  // The words the text has as the deletion begins, each marked with a number of its own, then one at a
  // time as they stand: a word's observers may delete or move any widget, this one included, or the
  // page, or make the text anew (a rebuild of this widget), whose words stay.
  const uint64_t mark = ++wordmarks;
  const XVECTOR<GRPWIDGET*>& words = GetWordList();
  for (uint32_t i = 0; i < words.GetSize() && words.Get(i)->IsText(); i++)
    words.Get(i)->wordmark = mark;
  const GRPWATCH self(this);
  while (GRPWIDGET* word = FirstMarkedWord(mark))
  {
    delete word;
    if (self.IsGone())
      return false;
  }
  return true;
}

const XVECTOR<GRPWIDGET*>& GRPWIDGET::GetWordList() const
{
  const GRPWIDGET* first = children.IsEmpty() ? nullptr : children.Get(0);
  return first && first->holder ? first->children : children;
}

GRPWIDGET* GRPWIDGET::FirstMarkedWord(uint64_t mark) const
{
  const XVECTOR<GRPWIDGET*>& words = GetWordList();
  for (uint32_t i = 0; i < words.GetSize() && words.Get(i)->IsText(); i++)
    if (words.Get(i)->wordmark == mark)
      return words.Get(i);
  return nullptr;
}

GRPWIDGET* GRPWIDGET::GetTextOwner() const
{
  if (parent && parent->holder && parent->parent)
    return parent->parent;
  return parent;
}

// ---- Drawing ----

bool GRPWIDGET::Draw(GRPMATRIX* view, GRPMATRIX* viewprojection, GRPMATRIX* projection)
{
  // A widget that is not displayed draws nothing, neither does its subtree.
  const uint32_t display = GetProperty(GRPWIDGETSTYLETYPE_DISPLAY);
  if (display == GRPWIDGETDISPLAY_NONE)
    return true;
  if (node)
  {
    node->Update();
    node->UpdateWorldMatrix();
  }
  const bool text = IsText();
  const bool clips = GetProperty(GRPWIDGETSTYLETYPE_OVERFLOW) == GRPWIDGETOVERFLOW_HIDDEN;
  if (clips && (display == GRPWIDGETDISPLAY_BLOCK || display == GRPWIDGETDISPLAY_INLINEBLOCK) && node)
  {
    const GRPVECTOR position = node->GetWorldPosition();
    GRPSCREEN* screen = root && root->page ? root->page->GetScreen() : nullptr;
    const int64_t h = screen ? static_cast<int64_t>(screen->GetHeight()) : 0;
    const int64_t x = GRPWIDGETSTYLE::Truncate(position.x);
    const int64_t y = GRPWIDGETSTYLE::Truncate(position.y);
    // The box the background covers, from the node: margins lie outside it and clip nothing. Its place
    // on the page is the sum of the places of the boxes around it, which may lie past 32-bit pixels:
    // each edge is held within them, so that no edge nor the size between two overflows.
    const int64_t w = GRPWIDGETSTYLE::Truncate(box.GetPaddedWidth());
    const int64_t oh = GRPWIDGETSTYLE::Truncate(box.GetPaddedHeight());
    const auto edge = [](int64_t at)
    { return static_cast<int32_t>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX)); };
    GRPOPENGLSTATE::SetScissor(true, edge(x), edge(h - y - oh), edge(x + w), edge(h - y));
  }
  for (uint32_t i = 0; i < sectionelements.GetSize(); i++)
  {
    GRPELEMENT* element = sectionelements.GetElement(i);
    GRPSHADERPROGRAM* program = element->GetProgram();
    if (!program)
      continue;
    GRPSHADERPROGRAM::Use(program);
    // Every box shadow is drawn with the one program of the library: each gives it its own shade as
    // it is drawn, where a value set at a build would be the last widget's for all.
    if (sectionelements.GetKey(i) == GRPWIDGETSECTION_BOXSHADOW)
      program->SetUniformFloat("gradient_factor",
                               ShadowGradient(Signed(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWBLUR)),
                                              Signed(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWSPREAD))));
    element->UpdateMatrices(*view, *viewprojection, *projection);
    element->Draw(view, viewprojection, projection);
  }
  if (text && node && node->GetPosition()->x == 0.0f && node->GetPosition()->y == 0.0f)
    XTRACE::PrintLevel(
        XTRACELEVEL_WARNING, XT("%s %f,%f,%f"), classes.Get(), static_cast<double>(node->GetPosition()->x),
        static_cast<double>(node->GetPosition()->y), static_cast<double>(node->GetPosition()->z));
  GRPFRAMESTATISTICS::GetCounters().elementslisted += static_cast<int32_t>(sectionelements.GetSize());
  for (uint32_t i = 0; i < children.GetSize(); i++)
    children.Get(i)->Draw(view, viewprojection, projection);
  if (!text && clips)
    GRPOPENGLSTATE::SetScissor(false, 0, 0, 0, 0);
  if (state == GRPWIDGETSTATE_HOVER || state == GRPWIDGETSTATE_ACTIVE)
    SetState(GRPWIDGETSTATE_NONE);
  return true;
}

// ---- Sections ----

bool GRPWIDGET::CreateSection(uint32_t section)
{
  switch (section)
  {
  case GRPWIDGETSECTION_BORDER:
    return CreateBorder();
  case GRPWIDGETSECTION_OUTLINE:
    return CreateOutline();
  case GRPWIDGETSECTION_BACKGROUND:
    return CreateBackground();
  case GRPWIDGETSECTION_BOXSHADOW:
    return CreateBoxShadow();
  case GRPWIDGETSECTION_CONTENT:
    return CreateContent();
  case GRPWIDGETSECTION_TEXT:
    return CreateText();
  case GRPWIDGETSECTION_TEXTSHADOW:
    return CreateTextShadow();
  default:
    return false;
  }
}

bool GRPWIDGET::UpdateSection(uint32_t section)
{
  switch (section)
  {
  case GRPWIDGETSECTION_BORDER:
    return UpdateBorder();
  case GRPWIDGETSECTION_OUTLINE:
    return UpdateOutline();
  case GRPWIDGETSECTION_BACKGROUND:
    return UpdateBackground();
  case GRPWIDGETSECTION_BOXSHADOW:
    return UpdateBoxShadow();
  case GRPWIDGETSECTION_CONTENT:
    return UpdateContent();
  case GRPWIDGETSECTION_TEXT:
    return UpdateText();
  case GRPWIDGETSECTION_TEXTSHADOW:
    return UpdateTextShadow();
  default:
    return false;
  }
}

GRPNODE* GRPWIDGET::GetSectionNode(GRPWIDGETSECTION section)
{
  GRPNODE* sectionnode = sectionnodes.Get(section);
  if (sectionnode)
    return sectionnode;
  GRPSCENE* scene = GetScene();
  if (!scene)
    return nullptr;
  sectionnode = scene->CreateNode();
  if (!sectionnode)
    return nullptr;
  if (node)
    sectionnode->SetParent(node);
  if (!sectionnodes.Add(section, sectionnode))
  {
    delete sectionnode;
    return nullptr;
  }
  sectionnode->AddObserver(this);
  return sectionnode;
}

bool GRPWIDGET::DeleteSectionElement(GRPWIDGETSECTION section, bool detach)
{
  GRPELEMENT* element = sectionelements.Get(section);
  if (!element)
    return true;
  sectionelements.Delete(section);
  if (detach)
    element->SetNode(nullptr);
  const GRPWATCH self(this);
  delete element;
  return !self.IsGone();
}

bool GRPWIDGET::StoreSectionElement(GRPWIDGETSECTION section, GRPELEMENT* element)
{
  GRPNODE* sectionnode = GetSectionNode(section);
  // Setting the node an element already has would take it off again.
  if (sectionnode && element->GetNode() != sectionnode)
    element->SetNode(sectionnode);
  if (sectionelements.Set(section, element))
    return true;
  // The map keeps the drawing order: the element goes before the first that is drawn after it.
  XMAP<uint32_t, GRPELEMENT*> ordered;
  bool placed = false;
  for (uint32_t i = 0; i < sectionelements.GetSize(); i++)
  {
    const uint32_t key = sectionelements.GetKey(i);
    if (!placed && key <= GRPWIDGETSECTION_TEXTSHADOW && DRAWINGPLACE[key] > DRAWINGPLACE[section])
      placed = ordered.Add(section, element);
    ordered.Add(key, sectionelements.GetElement(i));
  }
  if (!placed)
    placed = ordered.Add(section, element);
  if (placed)
  {
    sectionelements = ordered;
    return true;
  }
  delete element;
  return false;
}

void GRPWIDGET::GetMapping(float w, float h, float mapping[4]) const
{
  // A scale of 0 (background-size: 0) would divide by nothing.
  const float sx = backgroundscalex != 0.0f ? backgroundscalex : 1.0f;
  const float sy = backgroundscaley != 0.0f ? backgroundscaley : 1.0f;
  mapping[0] = w / sx;
  mapping[1] = -h / sy;
  mapping[2] = backgroundoffsetx / sx;
  mapping[3] = backgroundoffsety / sy;
}

void GRPWIDGET::DressElement(GRPELEMENT* element, const GRPCOLOR* colour, float opacity,
                             GRPMATERIAL* material, const XCHAR* program, bool transparent)
{
  element->SetColor(colour ? *colour : GRPCOLOR::WHITE);
  element->SetBlendingMode(GRPBLENDINGMODE_ADDITIVE);
  element->SetTransparent(transparent);
  GRPNODE* elementnode = element->GetNode();
  // The node is kept when the element is built anew: what an earlier look put on it goes. A material's
  // attributes take the place of the colour's.
  if (elementnode && material)
    elementnode->SetMaterial(material);
  // Only a material's attributes reach past the colour and the opacity: a node that showed one starts
  // again from a new node's.
  else if (elementnode)
  {
    if (elementnode->GetMaterial())
    {
      elementnode->SetMaterial(nullptr);
      elementnode->SetMaterialAttributes(GRPMATERIALATTRIBUTES());
    }
    GRPMATERIALATTRIBUTES* attributes = elementnode->GetMaterialAttributes();
    attributes->SetDiffuse(colour ? *colour : GRPCOLOR::WHITE);
    attributes->SetOpacity(colour ? opacity : 1.0f);
  }
  // Last: a new program is published, and an observer told of it may delete the element's widget. A
  // recolour of every word keeps its program: the library is searched only for another one.
  GRPSHADERPROGRAM* shown = element->GetProgram();
  if (!shown || shown->GetName()->Compare(program) != 0)
    element->SetProgram(Program(program));
}

bool GRPWIDGET::InlineOpacity(float& value) const
{
  const GRPWIDGETSTYLE* opacity = inlinestyle.GetDeclaration(GRPWIDGETSTYLETYPE_OPACITY);
  value = opacity ? GRPWIDGETSTYLE::ReadFloat(opacity->value) : 0.0f;
  return opacity != nullptr;
}

void GRPWIDGET::ApplyInlineOpacity(GRPELEMENT* element)
{
  float value = 0.0f;
  if (!element || !InlineOpacity(value))
    return;
  element->SetTransparent(true);
  element->SetBlendingMode(GRPBLENDINGMODE_ALPHA);
  // The widget's own node alone: the material it shows is the library's, shared by every widget and
  // page that shows the image.
  GRPNODE* elementnode = element->GetNode();
  if (elementnode)
    elementnode->GetMaterialAttributes()->SetOpacity(value);
}

bool GRPWIDGET::CreateBackground()
{
  if (!DeleteSectionElement(GRPWIDGETSECTION_BACKGROUND, true))
    return false;
  dirty &= ~GRPWIDGETDIRTY_CREATEBACKGROUND;
  if (!sectioncolours.Get(GRPWIDGETSECTION_BACKGROUND) && !sectionmaterials.Get(GRPWIDGETSECTION_BACKGROUND))
    return true;
  const float w = box.GetPaddedWidth();
  const float h = box.GetPaddedHeight();
  float mapping[4];
  GetMapping(w, h, mapping);
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateRectangle(
      w, h, Signed(GetProperty(GRPWIDGETSTYLETYPE_BORDERRADIUS)), mapping[0], mapping[1], mapping[2],
      mapping[3]);
  if (!element || !StoreSectionElement(GRPWIDGETSECTION_BACKGROUND, element))
    return false;
  // The border is rebuilt after every background.
  AddDirty(GRPWIDGETDIRTY_UPDATEBACKGROUND | GRPWIDGETDIRTY_CREATEBORDER);
  return true;
}

bool GRPWIDGET::CreateBoxShadow()
{
  if (!DeleteSectionElement(GRPWIDGETSECTION_BOXSHADOW, true))
    return false;
  dirty &= ~GRPWIDGETDIRTY_CREATEBOXSHADOW;
  if (GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOW) == 0)
  {
    dirty &= ~GRPWIDGETDIRTY_UPDATEBOXSHADOW;
    return true;
  }
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateOutline(
      box.width, box.height, 0.2f, Signed(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWBLUR)), 15);
  if (!element)
    return false;
  GRPNODE* sectionnode = GetSectionNode(GRPWIDGETSECTION_BOXSHADOW);
  if (sectionnode)
    sectionnode->SetPosition(Signed(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWX)),
                             Signed(GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOWY)), 0.0f);
  if (!StoreSectionElement(GRPWIDGETSECTION_BOXSHADOW, element))
    return false;
  AddDirty(GRPWIDGETDIRTY_UPDATEBOXSHADOW);
  return true;
}

bool GRPWIDGET::CreateBorder()
{
  dirty &= ~GRPWIDGETDIRTY_CREATEBORDER;
  int mask = 0;
  if (IsText())
  {
    // Text decoration: a line of a tenth of the word's height along its bottom or top. The line goes
    // with the decoration that asked for it, as a restyle takes it off.
    const uint32_t decoration = GetTextDecoration();
    if (decoration != GRPWIDGETDECORATION_UNDERLINE && decoration != GRPWIDGETDECORATION_OVERLINE &&
        !DeleteSectionElement(GRPWIDGETSECTION_BORDER, false))
      return false;
    if (decoration == GRPWIDGETDECORATION_NONE)
      return true;
    mask = decoration == GRPWIDGETDECORATION_UNDERLINE ? 1
                                                       : (decoration == GRPWIDGETDECORATION_OVERLINE ? 8 : 0);
    // Of the height the word's glyphs give it, as its styling takes it: a table that grew a word
    // standing in its cell place draws no thicker line.
    WriteProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH,
                  static_cast<uint32_t>(GRPWIDGETSTYLE::Truncate(GetBaseHeight() / 10.0f)),
                  GRPWIDGETSTYLEUNIT_PIXELS);
  }
  else if (GetProperty(GRPWIDGETSTYLETYPE_BORDERSTYLE) == 0)
  {
    // A border switched off is no longer drawn.
    return DeleteSectionElement(GRPWIDGETSECTION_BORDER, false);
  }
  const float width = Signed(GetProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH));
  const struct
  {
    GRPWIDGETSTYLETYPE present;
    float* field;
    int bit;
  } sides[] = {{GRPWIDGETSTYLETYPE_BORDERBOTTOM, &box.borderbottom, 1},
               {GRPWIDGETSTYLETYPE_BORDERTOP, &box.bordertop, 8},
               {GRPWIDGETSTYLETYPE_BORDERLEFT, &box.borderleft, 4},
               {GRPWIDGETSTYLETYPE_BORDERRIGHT, &box.borderright, 2}};
  bool widened = false;
  for (const auto& side : sides)
    if (GetProperty(side.present) != 0)
    {
      widened = widened || *side.field != width;
      *side.field = width;
      mask |= side.bit;
    }
  // Borders of another width make another outer box, which the widget that places it places anew.
  if (widened)
    AddParentLayout();
  if (mask == 0)
    return DeleteSectionElement(GRPWIDGETSECTION_BORDER, false);
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Creating border for %s:%s"), GetName()->Get(), tag.Get());
  if (!DeleteSectionElement(GRPWIDGETSECTION_BORDER, false))
    return false;
  const GRPCOLOR* colour = GetColor(GRPWIDGETSECTION_BORDER);
  if (!colour)
    colour = GetColor(GRPWIDGETSECTION_TEXT);
  if (!colour)
    return true;
  float mapping[4];
  GetMapping(box.width, box.height, mapping);
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateBorder(
      box.width, box.height, Signed(GetProperty(GRPWIDGETSTYLETYPE_BORDERRADIUS)), width, mask, mapping[0],
      mapping[1], mapping[2], mapping[3]);
  if (!element || !StoreSectionElement(GRPWIDGETSECTION_BORDER, element))
    return false;
  AddDirty(GRPWIDGETDIRTY_UPDATEBORDER);
  return true;
}

bool GRPWIDGET::CreateOutline()
{
  dirty &= ~GRPWIDGETDIRTY_CREATEOUTLINE;
  // An outline switched off is no longer drawn.
  if (!DeleteSectionElement(GRPWIDGETSECTION_OUTLINE, false))
    return false;
  if (IsText() || GetProperty(GRPWIDGETSTYLETYPE_OUTLINE) == 0 ||
      GetProperty(GRPWIDGETSTYLETYPE_OUTLINESTYLE) == 0)
  {
    dirty &= ~GRPWIDGETDIRTY_UPDATEOUTLINE;
    return true;
  }
  if (!GetColor(GRPWIDGETSECTION_OUTLINE) && !GetColor(GRPWIDGETSECTION_TEXT))
    return true;
  const float offset = Signed(GetProperty(GRPWIDGETSTYLETYPE_OUTLINEOFFSET));
  const float w = GRPWIDGETBOX::Sum(box.width, box.borderleft, box.borderright, offset, offset);
  const float h = GRPWIDGETBOX::Sum(box.height, box.bordertop, box.borderbottom, offset, offset);
  float mapping[4];
  GetMapping(w, h, mapping);
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateBorder(
      w, h, 0.0f, Signed(GetProperty(GRPWIDGETSTYLETYPE_OUTLINEWIDTH)), 15, mapping[0], mapping[1],
      mapping[2], mapping[3]);
  if (!element)
    return false;
  GRPNODE* sectionnode = GetSectionNode(GRPWIDGETSECTION_OUTLINE);
  if (sectionnode)
    sectionnode->SetPosition(GRPWIDGETBOX::Sum(-box.borderleft, -offset),
                             GRPWIDGETBOX::Sum(-box.bordertop, -offset), 0.0f);
  if (!StoreSectionElement(GRPWIDGETSECTION_OUTLINE, element))
    return false;
  AddDirty(GRPWIDGETDIRTY_UPDATEOUTLINE);
  return true;
}

bool GRPWIDGET::CreateContent()
{
  if (!DeleteSectionElement(GRPWIDGETSECTION_CONTENT, true))
    return false;
  dirty &= ~GRPWIDGETDIRTY_CREATECONTENT;
  GRPMATERIAL* material = sectionmaterials.Get(GRPWIDGETSECTION_CONTENT);
  if (!material)
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Creating content for %s:%s"), GetName()->Get(), tag.Get());
  float mapping[4];
  GetMapping(box.width, box.height, mapping);
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateRectangle(
      box.width, box.height, Signed(GetProperty(GRPWIDGETSTYLETYPE_BORDERRADIUS)), mapping[0], mapping[1],
      mapping[2], mapping[3]);
  if (!element || !StoreSectionElement(GRPWIDGETSECTION_CONTENT, element))
    return false;
  // Dressing it publishes its program, whose observer may delete this widget.
  const GRPWATCH self(this);
  DressElement(element, nullptr, 1.0f, material, XT("Texture"), true);
  if (self.IsGone())
    return false;
  GRPNODE* sectionnode = element->GetNode();
  if (sectionnode)
    sectionnode->GetMaterialAttributes()->SetOpacity(1.0f);
  ApplyInlineOpacity(element);
  return true;
}

bool GRPWIDGET::CreateText()
{
  const bool istext = IsText();
  // The words may sit in a holder, when the element also holds a block.
  const std::vector<GRPWIDGET*> words = istext ? std::vector<GRPWIDGET*>() : GetWords();
  if (dirty & GRPWIDGETDIRTY_CREATETEXTCHILDREN)
    for (GRPWIDGET* word : words)
      word->AddDirty(GRPWIDGETDIRTY_STYLE);
  AddDirty(GRPWIDGETDIRTY_LAYOUT);
  const uint32_t textbits = GRPWIDGETDIRTY_CREATETEXT | GRPWIDGETDIRTY_CREATETEXTCHILDREN;
  if (pendingtext.IsEmpty() && text.IsEmpty())
  {
    dirty &= ~textbits;
    return true;
  }
  if (!istext)
  {
    // The words restyle themselves when what they take from this element changes: only new text, or
    // a text to split anew, makes words.
    if (pendingtext.IsEmpty())
    {
      dirty &= ~textbits;
      return true;
    }
    // New words stand first among the children, as on a page loaded with them: in the holder of the
    // first run when there is one.
    if (!DeleteWords())
      return false;
    // An observer of an old word may have made the text meanwhile (a rebuild of this widget): its words
    // stand.
    if (pendingtext.IsEmpty())
    {
      dirty &= ~GRPWIDGETDIRTY_CREATETEXT;
      return true;
    }
    GRPWIDGET* container = !children.IsEmpty() && children.Get(0)->holder ? children.Get(0) : this;
    CreateAnonymousText(container, 0);
    pendingtext.Empty();
    // The text children are styled in the next round of the update.
    dirty &= ~GRPWIDGETDIRTY_CREATETEXT;
    if (node)
    {
      node->Update();
      node->UpdateWorldMatrix();
    }
    return true;
  }
  // A word: its glyphs come from the font its family names.
  dirty &= ~textbits;
  int blanks = 0;
  while (blanks < text.GetSize() && text.GetCharacter(blanks) == ' ')
    blanks++;
  text.DeleteCharacters(0, blanks);
  GRPFONT* font = ResolveFont();
  const uint32_t size = GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE);
  // The page's meshes keep those of words an update deletes to its end, for the words it makes again:
  // they learn of the updates from here.
  GRPWIDGETWORDMESHES* meshes = page ? &page->GetWordMeshes() : nullptr;
  if (meshes)
    meshes->SetUpdateClock([] { return GRPWIDGETWORDMESHES::UPDATE{updateserial, updatenesting != 0}; });
  // Asked again with the same font, size and text (its element restyled): the glyphs stand, unless no
  // colour is found for them, which leaves new glyphs in the colour they are made with. A font made
  // where a deleted one was is another font.
  GRPTEXTELEMENT* shown = dynamic_cast<GRPTEXTELEMENT*>(sectionelements.Get(GRPWIDGETSECTION_TEXT));
  if (shown && shown->IsSetIn(font) && size == textsize && shown->GetText().Compare(text) == 0 &&
      GetColor(GRPWIDGETSECTION_TEXT))
    return FitWord(shown);
  const bool hadglyphs = sectionelements.Get(GRPWIDGETSECTION_TEXT) != nullptr;
  if (!DeleteSectionElement(GRPWIDGETSECTION_TEXT, true))
    return false;
  GRPNODE* sectionnode = GetSectionNode(GRPWIDGETSECTION_TEXT);
  if (!font || !sectionnode)
  {
    // A word that no longer shows glyphs (moved where no family reaches it) is styled again at once as
    // one that never had any, since its styling took its size, gaps and line from the glyphs that went;
    // its container lays it out at that size, as FitWord has it laid out at the size of new glyphs.
    if (hadglyphs)
    {
      textwidth = textheight = textspace = 0.0f;
      textsize = 0;
      ApplyStyles();
      AddParentLayout();
    }
    return false;
  }
  const float scale = GLYPHSCALE * static_cast<float>(size);
  const float lineheight = font->GetLineHeight() * scale;
  // A word of the same font, size and text shown before lends its glyphs, baked and measured.
  GRPBB lentbox;
  std::shared_ptr<GRPMESH> lent = meshes ? meshes->Share(font, size, text, lentbox) : nullptr;
  GRPTEXTELEMENT* element = nullptr;
  if (lent)
  {
    element = new (std::nothrow) GRPTEXTELEMENT();
    if (!element || !element->SetText(text))
    {
      delete element;
      return false;
    }
    element->SetNode(sectionnode);
    element->SetFont(font);
    element->SetAlign(GRPTEXTALIGN_LEFT);
    element->ShowMesh(std::move(lent), lentbox);
    // Where a bake leaves the node.
    sectionnode->SetPosition(0.0f, 0.0f, 0.0f);
    sectionnode->SetScale(1.0f, 1.0f, 1.0f);
  }
  else
  {
    element = font->CreateTextElement(sectionnode, text.Get(), GRPTEXTALIGN_LEFT);
    if (!element)
      return false;
    // Glyphs are y-up in font units: scaled to pixels, flipped into page space and moved down by the
    // ascent, so that the word's box starts at the top of its line. Baking puts the node back where the
    // section's other elements are, and measures the baked mesh.
    sectionnode->SetPosition(0.0f, font->GetAscent() * scale, 0.0f);
    sectionnode->SetScale(scale, -scale, 1.0f);
    element->BakeFullTransform();
    element->GetBoundingBox()->extents[1] = lineheight;
    // For the words of the same text that follow.
    if (meshes)
      meshes->Keep(font, size, text, element);
  }
  // The word is as wide as the pen moves over it, bearings included, as the next word starts there;
  // glyphs made again at a smaller size give their room back.
  // Lengths as any other: a font of the largest size makes words no larger than the largest length.
  textwidth = GRPWIDGETBOX::Sum(PenAdvance(font, text) * scale);
  textheight = GRPWIDGETBOX::Sum(lineheight);
  textspace = GRPWIDGETBOX::Sum(GRPWIDGETSTYLE::Truncate(font->GetSpaceAdvance() * scale));
  textsize = size;
  element->SetProgram(Program(XT("Diffuse")));
  if (!StoreSectionElement(GRPWIDGETSECTION_TEXT, element))
    return false;
  // A shadow shows the new glyphs.
  if (sectionelements.Get(GRPWIDGETSECTION_TEXTSHADOW))
    AddDirty(GRPWIDGETDIRTY_CREATETEXTSHADOW);
  return FitWord(element);
}

bool GRPWIDGET::FitWord(GRPTEXTELEMENT* element)
{
  // Another size asks the word's container for a layout; the paddings lie inside the height, as they
  // lie inside the width.
  if (!IsDeclared(GRPWIDGETSTYLETYPE_WIDTH))
    SetBaseWidth(textwidth);
  if (!IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
    SetBaseHeight(GRPWIDGETBOX::Sum(textheight, box.paddingtop, box.paddingbottom));
  box.marginright = GRPWIDGETBOX::Sum(textspace, Signed(GetProperty(GRPWIDGETSTYLETYPE_WORDSPACING)));
  box.marginleft = Signed(GetProperty(GRPWIDGETSTYLETYPE_MARGINLEFT));
  // A decoration follows the word's height.
  const uint32_t decoration = GetTextDecoration();
  if (decoration == GRPWIDGETDECORATION_UNDERLINE || decoration == GRPWIDGETDECORATION_OVERLINE)
    AddDirty(GRPWIDGETDIRTY_CREATEBORDER);
  AddParentLayout();
  // Last: dressing it publishes its program, whose observer may delete this widget.
  DressElement(element, GetColor(GRPWIDGETSECTION_TEXT), 1.0f, nullptr, XT("Diffuse"), false);
  return true;
}

GRPFONT* GRPWIDGET::ResolveFont()
{
  const XSTRING* families = GetFamily();
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPFONTMANAGER* fonts = builder ? builder->GetFontManager() : nullptr;
  if (!families || !fonts)
    return nullptr;
  const uint32_t style = GetProperty(GRPWIDGETSTYLETYPE_FONTSTYLE);
  GRPFONT* found = nullptr;
  XSTRING name;
  int position = 0;
  while (!found && GRPWIDGETSTYLE::NextPiece(*families, ',', position, name))
    found = fonts->GetFontByFamily(name.Get(), style);
  XSTRING path;
  if (found)
    path.Set(found->GetFileName());
  else
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Unable to resolve font-families: %s"), families->Get());
    XMAP<XSTRING*, GRPFONT*> registered = fonts->GetFonts();
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    XSTRING folder;
    if (registered.GetSize())
      path.Set(registered.GetElement(0)->GetFileName());
    else if (paths && paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, folder))
    {
      XPATH file(folder);
      file.Slash_Add();
      file.Add(fonts->GetDefaultFontName());
      path.Set(file);
    }
  }
  return path.IsEmpty() ? nullptr : TextFont(fonts, path);
}

uint32_t GRPWIDGET::GetTextDecoration() const
{
  const uint32_t own = GetProperty(GRPWIDGETSTYLETYPE_TEXTDECORATION);
  // The element whose text a word shows declares its decoration.
  const GRPWIDGET* owner = IsText() ? GetTextOwner() : nullptr;
  if (own == 0 && owner)
    return owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTDECORATION);
  return own;
}

bool GRPWIDGET::CreateTextShadow()
{
  dirty &= ~GRPWIDGETDIRTY_CREATETEXTSHADOW;
  if (!DeleteSectionElement(GRPWIDGETSECTION_TEXTSHADOW, true))
    return false;
  GRPELEMENT* textelement = sectionelements.Get(GRPWIDGETSECTION_TEXT);
  if (!textelement)
  {
    // Each word makes its own shadow, from what it reads of its element when it is built.
    for (GRPWIDGET* word : GetWords())
      word->AddDirty(GRPWIDGETDIRTY_CREATETEXTSHADOW);
    return false;
  }
  // text-shadow is declared on the element whose text the word shows, a holder's too.
  const GRPWIDGET* owner = GetTextOwner();
  if (!owner || owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWX) == 0)
    return true;
  GRPELEMENT* element = new (std::nothrow) GRPELEMENT();
  if (!element)
    return false;
  element->ShareMesh(textelement);
  GRPNODE* sectionnode = GetSectionNode(GRPWIDGETSECTION_TEXTSHADOW);
  if (sectionnode)
    sectionnode->SetPosition(Signed(owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWX)),
                             Signed(owner->GetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWY)), 0.0f);
  if (!StoreSectionElement(GRPWIDGETSECTION_TEXTSHADOW, element))
    return false;
  AddDirty(GRPWIDGETDIRTY_UPDATETEXTSHADOW);
  return true;
}

bool GRPWIDGET::UpdateText()
{
  dirty &= ~GRPWIDGETDIRTY_UPDATETEXT;
  // Each word recolours its glyphs with the colour it finds, its own or its element's, when it is
  // built: a word is drawn in the colour it resolves, at whatever step of a change the element is.
  if (!IsText())
  {
    for (GRPWIDGET* word : GetWords())
      word->AddDirty(GRPWIDGETDIRTY_UPDATETEXT);
    return true;
  }
  GRPELEMENT* element = sectionelements.Get(GRPWIDGETSECTION_TEXT);
  if (element)
    DressElement(element, GetColor(GRPWIDGETSECTION_TEXT), 1.0f, nullptr, XT("Diffuse"), false);
  return true;
}

bool GRPWIDGET::UpdateBackground()
{
  dirty &= ~GRPWIDGETDIRTY_UPDATEBACKGROUND;
  GRPELEMENT* element = sectionelements.Get(GRPWIDGETSECTION_BACKGROUND);
  if (!element)
    return true;
  const GRPCOLOR* colour = sectioncolours.Get(GRPWIDGETSECTION_BACKGROUND);
  GRPMATERIAL* material = element->GetNode() ? sectionmaterials.Get(GRPWIDGETSECTION_BACKGROUND) : nullptr;
  const GRPWATCH self(this);
  DressElement(element, colour, colour ? colour->GetAlpha() : 1.0f, material,
               material ? XT("Texture") : XT("Diffuse"), true);
  if (self.IsGone())
    return false;
  ApplyInlineOpacity(element);
  return true;
}

bool GRPWIDGET::UpdateBorder()
{
  dirty &= ~GRPWIDGETDIRTY_UPDATEBORDER;
  GRPELEMENT* element = sectionelements.Get(GRPWIDGETSECTION_BORDER);
  if (!element)
    return true;
  const GRPCOLOR* colour = GetColor(GRPWIDGETSECTION_BORDER);
  if (!colour)
    colour = GetColor(GRPWIDGETSECTION_TEXT);
  GRPMATERIAL* material = element->GetNode() ? sectionmaterials.Get(GRPWIDGETSECTION_BORDER) : nullptr;
  const GRPWATCH self(this);
  DressElement(element, colour, colour ? colour->GetAlpha() : 1.0f, material,
               material ? XT("Texture") : XT("Diffuse"), true);
  if (self.IsGone())
    return false;
  ApplyInlineOpacity(element);
  return true;
}

bool GRPWIDGET::UpdateContent()
{
  dirty &= ~GRPWIDGETDIRTY_UPDATECONTENT;
  return true;
}

bool GRPWIDGET::UpdateBoxShadow()
{
  dirty &= ~GRPWIDGETDIRTY_UPDATEBOXSHADOW;
  GRPELEMENT* element = sectionelements.Get(GRPWIDGETSECTION_BOXSHADOW);
  if (!element)
    return true;
  const GRPCOLOR* colour = GetColor(GRPWIDGETSECTION_BOXSHADOW);
  if (!colour)
    colour = GetColor(GRPWIDGETSECTION_TEXT);
  // Its shade (blur against spread) is given to the program as the shadow is drawn.
  DressElement(element, colour, colour ? colour->GetAlpha() : 1.0f, nullptr, XT("2DShadow"), true);
  return true;
}

bool GRPWIDGET::UpdateOutline()
{
  dirty &= ~GRPWIDGETDIRTY_UPDATEOUTLINE;
  GRPELEMENT* element = sectionelements.Get(GRPWIDGETSECTION_OUTLINE);
  if (!element)
    return true;
  const GRPCOLOR* colour = GetColor(GRPWIDGETSECTION_OUTLINE);
  const GRPCOLOR* text = GetColor(GRPWIDGETSECTION_TEXT);
  DressElement(element, colour ? colour : text,
               colour ? colour->GetAlpha() : (text ? text->GetAlpha() / 2.0f : 1.0f), nullptr, XT("Diffuse"),
               true);
  return true;
}

bool GRPWIDGET::UpdateTextShadow()
{
  dirty &= ~GRPWIDGETDIRTY_UPDATETEXTSHADOW;
  GRPELEMENT* element = sectionelements.Get(GRPWIDGETSECTION_TEXTSHADOW);
  if (!element)
    return true;
  const GRPCOLOR* colour = GetColor(GRPWIDGETSECTION_TEXTSHADOW);
  const GRPCOLOR* textcolour = GetColor(GRPWIDGETSECTION_TEXT);
  DressElement(element, colour ? colour : textcolour,
               colour ? colour->GetAlpha() : (textcolour ? textcolour->GetAlpha() / 2.0f : 1.0f), nullptr,
               XT("Diffuse"), true);
  return true;
}
