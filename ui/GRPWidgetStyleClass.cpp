#include "GRPWidgetStyleClass.h"

#include "GRPColor.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPTexture.h"
#include "GRPWidget.h"
#include "XPath.h"
#include "XTrace.h"

#include <cmath>
#include <vector>

namespace
{
struct KEYWORD
{
  const XCHAR* name;
  uint32_t value;
};

const KEYWORD DISPLAYS[] = {{XT("block"), GRPWIDGETDISPLAY_BLOCK},
                            {XT("inline"), GRPWIDGETDISPLAY_INLINE},
                            {XT("hidden"), GRPWIDGETDISPLAY_NONE},
                            {XT("initial"), GRPWIDGETDISPLAY_INITIAL},
                            {XT("inline-block"), GRPWIDGETDISPLAY_INLINEBLOCK},
                            {XT("list-item"), GRPWIDGETDISPLAY_LISTITEM},
                            {XT("none"), GRPWIDGETDISPLAY_NONE},
                            {XT("table"), GRPWIDGETDISPLAY_TABLE},
                            {XT("table-row"), GRPWIDGETDISPLAY_TABLEROW},
                            {XT("table-cell"), GRPWIDGETDISPLAY_TABLECELL}};
const KEYWORD VISIBILITIES[] = {
    {XT("visible"), 1}, {XT("hidden"), 2}, {XT("inherit"), 0}, {XT("collapse"), 3}, {XT("initial"), 4}};
const KEYWORD FLOATS[] = {{XT("left"), 3}, {XT("right"), 2}, {XT("none"), 1}, {XT("both"), 4}};
const KEYWORD POSITIONS[] = {{XT("absolute"), GRPWIDGETPOSITION_ABSOLUTE},
                             {XT("relative"), GRPWIDGETPOSITION_RELATIVE},
                             {XT("inherit"), 0}};
const KEYWORD TEXTALIGNS[] = {{XT("left"), GRPWIDGETTEXTALIGN_LEFT},
                              {XT("right"), GRPWIDGETTEXTALIGN_RIGHT},
                              {XT("justify"), GRPWIDGETTEXTALIGN_JUSTIFY},
                              {XT("center"), GRPWIDGETTEXTALIGN_CENTER}};
const KEYWORD VERTICALALIGNS[] = {{XT("baseline"), 1}, {XT("sub"), 2},        {XT("super"), 3},
                                  {XT("top"), 4},      {XT("text-top"), 5},   {XT("middle"), 6},
                                  {XT("bottom"), 7},   {XT("text-bottom"), 8}};
const KEYWORD OVERFLOWS[] = {
    {XT("hidden"), GRPWIDGETOVERFLOW_HIDDEN}, {XT("scroll"), 1}, {XT("visible"), 3}, {XT("inherit"), 0}};
const KEYWORD DECORATIONS[] = {{XT("underline"), GRPWIDGETDECORATION_UNDERLINE},
                               {XT("stroke"), 3},
                               {XT("line-through"), 3},
                               {XT("overline"), GRPWIDGETDECORATION_OVERLINE},
                               {XT("inherit"), 0},
                               {XT("none"), GRPWIDGETDECORATION_NONE}};
const KEYWORD LINESTYLES[] = {{XT("hidden"), 1}, {XT("solid"), 4}, {XT("inherit"), 11}, {XT("none"), 0}};
const KEYWORD WHITESPACES[] = {{XT("normal"), GRPWIDGETWHITESPACE_NORMAL},
                               {XT("nowrap"), 2},
                               {XT("pre"), 3},
                               {XT("pre-line"), 4},
                               {XT("pre-wrap"), 5},
                               {XT("initial"), 6},
                               {XT("inherit"), 0}};

// Spans beyond these are cut, as browsers cut them: each extra column is a slot of the table's
// scratch, so a page must not choose their number freely.
constexpr int32_t MAXCOLSPAN = 1000;
constexpr int32_t MAXROWSPAN = 65534;

template <size_t N> bool FindKeyword(const XSTRING& text, const KEYWORD (&table)[N], uint32_t& value)
{
  for (const KEYWORD& keyword : table)
    if (text.Compare(keyword.name) == 0)
    {
      value = keyword.value;
      return true;
    }
  return false;
}

// The value split at blanks, empty parts dropped.
std::vector<XSTRING> Parts(const XSTRING& value)
{
  std::vector<XSTRING> parts;
  XSTRING piece;
  int position = 0;
  while (GRPWIDGETSTYLE::NextPiece(value, ' ', position, piece))
    parts.push_back(piece);
  return parts;
}

uint32_t AsProperty(int32_t value)
{
  return static_cast<uint32_t>(value);
}

// A length read from a value: the number and its unit kind, as a property stores them. One result, not
// an out parameter: a call that stores the length reads both after the length is read, whatever order
// the compiler evaluates its arguments in.
struct LENGTH
{
  int32_t value = 0;
  int32_t unit = GRPWIDGETSTYLEUNIT_PIXELS;

  uint32_t Stored() const { return AsProperty(value); }
};

// A part of the declaration's value as a length: its own unit, or the declaration's percentage for the
// last part, whose unit the parser has already removed.
LENGTH ReadLength(const GRPWIDGETSTYLE* declaration, const XSTRING& text, bool last)
{
  XSTRING part = text;
  double value = 0.0;
  LENGTH length;
  GRPWIDGETSTYLE::ParseLength(part, value, length.unit);
  if (last && declaration->unit == GRPWIDGETSTYLEUNIT_PERCENT)
    length.unit = GRPWIDGETSTYLEUNIT_PERCENT;
  length.value = GRPWIDGETSTYLE::Truncate(value);
  return length;
}

// Part i as a length.
LENGTH PartLength(const GRPWIDGETSTYLE* declaration, const std::vector<XSTRING>& parts, size_t i)
{
  return ReadLength(declaration, parts[i], i + 1 == parts.size());
}

// The declaration's value as one length: a number with a fraction or an exponent is read as in a value of
// several parts, and truncated toward zero, in every property that takes a length.
LENGTH Length(const GRPWIDGETSTYLE* declaration)
{
  return ReadLength(declaration, declaration->value, true);
}

// The percentage of a length in pixels, whole when the result is a whole number of pixels.
float PercentOf(float percent, float of)
{
  return static_cast<float>(GRPWIDGETSTYLE::Percentage(percent, of));
}

// A length along a background image: a percentage is of the image's width or height.
float ImageLength(const LENGTH& length, float image)
{
  const float value = static_cast<float>(length.value);
  return length.unit == GRPWIDGETSTYLEUNIT_PERCENT ? PercentOf(value, image) : value;
}

// A stored property read back as the signed number it was written as.
int32_t AsSigned(uint32_t value)
{
  return static_cast<int32_t>(value);
}
} // namespace

GRPWIDGETSTYLECLASS::~GRPWIDGETSTYLECLASS()
{
  for (uint32_t i = 0; i < declarations.GetSize(); i++)
    delete declarations.GetElement(i);
  declarations.DeleteAll();
}

bool GRPWIDGETSTYLECLASS::AddDeclaration(GRPWIDGETSTYLE* declaration)
{
  if (!declaration)
    return false;
  GRPWIDGETSTYLE* previous = declarations.Get(declaration->property);
  if (previous)
  {
    declarations.Delete(declaration->property);
    delete previous;
  }
  return declarations.Add(declaration->property, declaration);
}

bool GRPWIDGETSTYLECLASS::MatchState(const GRPWIDGET* widget) const
{
  return selector.pseudoclass == GRPWIDGETSTATE_NONE || selector.pseudoclass == widget->GetState();
}

bool GRPWIDGETSTYLECLASS::Apply(GRPWIDGET* widget)
{
  if (!widget || declarations.GetSize() == 0)
    return true;
  GRPWIDGETSTYLE* d = nullptr;
  uint32_t keyword = 0;
  const auto declared = [this, &d](GRPWIDGETSTYLETYPE property)
  {
    d = declarations.Get(property);
    return d != nullptr;
  };
  const auto keywordrow = [&](GRPWIDGETSTYLETYPE property, auto& table)
  {
    if (declared(property) && FindKeyword(d->value, table, keyword))
      widget->SetProperty(property, keyword, GRPWIDGETSTYLEUNIT_PIXELS);
  };

  keywordrow(GRPWIDGETSTYLETYPE_DISPLAY, DISPLAYS);
  keywordrow(GRPWIDGETSTYLETYPE_VISIBILITY, VISIBILITIES);
  if (declared(GRPWIDGETSTYLETYPE_FLOAT))
  {
    if (!FindKeyword(d->value, FLOATS, keyword))
      keyword = 0;
    widget->SetProperty(GRPWIDGETSTYLETYPE_FLOAT, keyword, GRPWIDGETSTYLEUNIT_PIXELS);
  }
  if (declared(GRPWIDGETSTYLETYPE_WIDTH))
    ApplyWidth(widget, d, false);
  keywordrow(GRPWIDGETSTYLETYPE_CLEAR, FLOATS);
  if (declared(GRPWIDGETSTYLETYPE_POSITION))
    ApplyPosition(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_LEFT))
    ApplyOffset(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_TOP))
    ApplyOffset(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_PADDING))
    ApplyPadding(widget, d);
  for (GRPWIDGETSTYLETYPE side : {GRPWIDGETSTYLETYPE_PADDINGTOP, GRPWIDGETSTYLETYPE_PADDINGBOTTOM,
                                  GRPWIDGETSTYLETYPE_PADDINGLEFT, GRPWIDGETSTYLETYPE_PADDINGRIGHT})
    if (declared(side))
      ApplyPaddingSide(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_CONTENT))
    ApplyContent(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_HEIGHT))
    ApplyWidth(widget, d, true);
  if (declared(GRPWIDGETSTYLETYPE_BACKGROUNDCOLOR))
  {
    GRPCOLOR* colour = GRPWIDGETSTYLE::ParseColor(d->value);
    if (colour)
    {
      widget->SetColor(GRPWIDGETSECTION_BACKGROUND, colour);
      widget->AddDirty(GRPWIDGETDIRTY_UPDATEBACKGROUND);
    }
  }
  if (declared(GRPWIDGETSTYLETYPE_COLOR))
  {
    GRPCOLOR* colour = GRPWIDGETSTYLE::ParseColor(d->value);
    if (colour && widget->SetColor(GRPWIDGETSECTION_TEXT, colour))
      widget->AddDirty(GRPWIDGETDIRTY_UPDATETEXT);
  }
  for (GRPWIDGETSTYLETYPE font :
       {GRPWIDGETSTYLETYPE_FONTSIZE, GRPWIDGETSTYLETYPE_FONTFAMILY, GRPWIDGETSTYLETYPE_FONTSTYLE,
        GRPWIDGETSTYLETYPE_FONTWEIGHT, GRPWIDGETSTYLETYPE_LINEHEIGHT})
    if (declared(font))
      ApplyFont(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_TEXTALIGN) && FindKeyword(d->value, TEXTALIGNS, keyword))
  {
    widget->SetProperty(GRPWIDGETSTYLETYPE_TEXTALIGN, keyword, GRPWIDGETSTYLEUNIT_PIXELS);
    widget->AddDirty(GRPWIDGETDIRTY_LAYOUT);
  }
  if (declared(GRPWIDGETSTYLETYPE_BACKGROUND))
    ApplyBackground(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_BACKGROUNDPOSITION))
    ApplyBackgroundPosition(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONX))
    ApplyBackgroundPosition(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONY))
    ApplyBackgroundPosition(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_BACKGROUNDSIZE))
    ApplyBackgroundSize(widget, d);
  // The geometry reads opacity from the style attribute itself.
  if (declared(GRPWIDGETSTYLETYPE_OPACITY))
    widget->AddDirty(GRPWIDGETDIRTY_CREATEBACKGROUND | GRPWIDGETDIRTY_CREATECONTENT);
  if (declared(GRPWIDGETSTYLETYPE_MARGIN))
    ApplyMargin(widget, d);
  for (GRPWIDGETSTYLETYPE side : {GRPWIDGETSTYLETYPE_MARGINTOP, GRPWIDGETSTYLETYPE_MARGINBOTTOM,
                                  GRPWIDGETSTYLETYPE_MARGINLEFT, GRPWIDGETSTYLETYPE_MARGINRIGHT})
    if (declared(side))
      ApplyMarginSide(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_VERTICALALIGN) && FindKeyword(d->value, VERTICALALIGNS, keyword))
  {
    widget->SetProperty(GRPWIDGETSTYLETYPE_VERTICALALIGN, keyword, GRPWIDGETSTYLEUNIT_PIXELS);
    widget->AddDirty(GRPWIDGETDIRTY_LAYOUT);
  }
  // A rule that says nothing of overflow makes it visible again: only the last rule applied decides.
  if (!declared(GRPWIDGETSTYLETYPE_OVERFLOW))
    widget->SetProperty(GRPWIDGETSTYLETYPE_OVERFLOW, 3, GRPWIDGETSTYLEUNIT_PIXELS);
  else if (FindKeyword(d->value, OVERFLOWS, keyword))
    widget->SetProperty(GRPWIDGETSTYLETYPE_OVERFLOW, keyword, GRPWIDGETSTYLEUNIT_PIXELS);
  keywordrow(GRPWIDGETSTYLETYPE_TEXTDECORATION, DECORATIONS);
  if (declared(GRPWIDGETSTYLETYPE_OUTLINE))
    ApplyOutline(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_BORDER))
    ApplyBorder(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_BORDERRADIUS))
    widget->SetProperty(GRPWIDGETSTYLETYPE_BORDERRADIUS, Length(d).Stored(), GRPWIDGETSTYLEUNIT_PIXELS);
  for (GRPWIDGETSTYLETYPE width :
       {GRPWIDGETSTYLETYPE_BORDERWIDTH, GRPWIDGETSTYLETYPE_BORDERTOPWIDTH, GRPWIDGETSTYLETYPE_BORDERLEFTWIDTH,
        GRPWIDGETSTYLETYPE_BORDERBOTTOMWIDTH, GRPWIDGETSTYLETYPE_BORDERRIGHTWIDTH})
    if (declared(width))
      ApplyBorderWidth(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_BORDERSTYLE) && FindKeyword(d->value, LINESTYLES, keyword))
  {
    widget->SetProperty(GRPWIDGETSTYLETYPE_BORDERSTYLE, keyword, GRPWIDGETSTYLEUNIT_PIXELS);
    widget->AddDirty(GRPWIDGETDIRTY_CREATEBORDER);
  }
  if (declared(GRPWIDGETSTYLETYPE_BORDERCOLOR))
  {
    GRPCOLOR* colour = GRPWIDGETSTYLE::ParseColor(d->value);
    if (colour && widget->SetColor(GRPWIDGETSECTION_BORDER, colour))
      widget->AddDirty(GRPWIDGETDIRTY_UPDATEBORDER);
  }
  if (declared(GRPWIDGETSTYLETYPE_WORDSPACING))
  {
    const LENGTH spacing = Length(d);
    widget->SetOwnLength(GRPWIDGETSTYLETYPE_WORDSPACING, spacing.Stored(), spacing.unit);
  }
  if (declared(GRPWIDGETSTYLETYPE_TEXTINDENT))
    widget->SetOwnLength(GRPWIDGETSTYLETYPE_TEXTINDENT, Length(d).Stored(), GRPWIDGETSTYLEUNIT_PIXELS);
  keywordrow(GRPWIDGETSTYLETYPE_WHITESPACE, WHITESPACES);
  // A shadow value of fewer than two parts ("none") is passed over: the declarations after it in the
  // table still apply.
  if (declared(GRPWIDGETSTYLETYPE_BOXSHADOW))
    ApplyBoxShadow(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_TEXTSHADOW))
    ApplyTextShadow(widget, d);
  if (declared(GRPWIDGETSTYLETYPE_BORDERSPACING))
    ApplyBorderSpacing(widget, d);
  for (GRPWIDGETSTYLETYPE span : {GRPWIDGETSTYLETYPE_COLSPAN, GRPWIDGETSTYLETYPE_ROWSPAN})
    if (declared(span))
    {
      const int32_t limit = span == GRPWIDGETSTYLETYPE_COLSPAN ? MAXCOLSPAN : MAXROWSPAN;
      int32_t n = GRPWIDGETSTYLE::ReadInteger(d->value);
      n = n < 1 ? 1 : (n > limit ? limit : n);
      widget->SetProperty(span, AsProperty(n - 1), GRPWIDGETSTYLEUNIT_PIXELS);
    }
  return true;
}

void GRPWIDGETSTYLECLASS::ApplyWidth(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration, bool height)
{
  const GRPWIDGETSTYLETYPE property = height ? GRPWIDGETSTYLETYPE_HEIGHT : GRPWIDGETSTYLETYPE_WIDTH;
  const int32_t value = Length(declaration).value;
  widget->SetProperty(property, AsProperty(value), declaration->unit);
  // A declared 0 (or a keyword such as auto) is a box of no size, not the inherited one; a negative
  // size is none either.
  const int32_t computed = value == 0 ? 0 : AsSigned(widget->GetProperty(property));
  const float size = static_cast<float>(computed < 0 ? 0 : computed);
  const float field = height ? widget->GetBox().height : widget->GetBox().width;
  // The declared size is the box's base, whatever layout grew it to; the restyle lays the box out again
  // when the size the last rule gives is smaller than before.
  if (height)
    widget->SetBaseHeight(size);
  else
    widget->SetBaseWidth(size);
  if (field != size)
    widget->AddDirty(GRPWIDGETDIRTY_CREATEBACKGROUND | GRPWIDGETDIRTY_CREATECONTENT);
}

void GRPWIDGETSTYLECLASS::ApplyPosition(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  uint32_t position = 0;
  if (FindKeyword(declaration->value, POSITIONS, position))
  {
    if (position == GRPWIDGETPOSITION_ABSOLUTE)
    {
      GRPWIDGET* root = widget->GetRoot();
      if (root && root != widget && root->GetNode() && widget->GetNode())
        widget->GetNode()->SetParent(root->GetNode());
    }
    widget->SetProperty(GRPWIDGETSTYLETYPE_POSITION, position, GRPWIDGETSTYLEUNIT_PIXELS);
  }
  widget->AddParentLayout();
}

void GRPWIDGETSTYLECLASS::ApplyOffset(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  // The widget's own value, whatever it reads as now: a percentage that reads as these pixels follows its
  // parent, the pixels do not.
  widget->SetProperty(declaration->property, Length(declaration).Stored(), declaration->unit);
  widget->AddParentLayout();
}

void GRPWIDGETSTYLECLASS::ApplyPadding(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const std::vector<XSTRING> parts = Parts(declaration->value);
  if (parts.size() == 1)
  {
    const LENGTH padding = PartLength(declaration, parts, 0);
    for (GRPWIDGETSTYLETYPE property :
         {GRPWIDGETSTYLETYPE_PADDING, GRPWIDGETSTYLETYPE_PADDINGTOP, GRPWIDGETSTYLETYPE_PADDINGLEFT,
          GRPWIDGETSTYLETYPE_PADDINGRIGHT, GRPWIDGETSTYLETYPE_PADDINGBOTTOM})
      widget->SetProperty(property, padding.Stored(), padding.unit);
    return;
  }
  // Top, right, bottom, left; a fifth part would land on the text flag and later ones on numbers no
  // property has, so they are not stored.
  for (size_t i = 0; i < parts.size() && i < 4; i++)
  {
    const LENGTH side = PartLength(declaration, parts, i);
    widget->SetProperty(static_cast<GRPWIDGETSTYLETYPE>(GRPWIDGETSTYLETYPE_PADDINGTOP + i), side.Stored(),
                        side.unit);
  }
}

void GRPWIDGETSTYLECLASS::ApplyPaddingSide(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  GRPWIDGETBOX& box = widget->GetBox();
  const bool vertical = declaration->property == GRPWIDGETSTYLETYPE_PADDINGTOP ||
                        declaration->property == GRPWIDGETSTYLETYPE_PADDINGBOTTOM;
  float value = 0.0f;
  const bool percent = declaration->unit == GRPWIDGETSTYLEUNIT_PERCENT;
  if (declaration->unit == GRPWIDGETSTYLEUNIT_PIXELS)
    value = GRPWIDGETSTYLE::ReadFloat(declaration->value);
  else if (percent)
    value = PercentOf(GRPWIDGETSTYLE::ReadFloat(declaration->value), vertical ? box.height : box.width);
  // Of the size the box has once every rule is applied: a later row or rule may set it.
  widget->NotePaddingPercent(declaration->property, percent,
                             percent ? GRPWIDGETSTYLE::ReadFloat(declaration->value) : 0.0f);
  switch (declaration->property)
  {
  case GRPWIDGETSTYLETYPE_PADDINGTOP:
    box.paddingtop = value;
    break;
  case GRPWIDGETSTYLETYPE_PADDINGBOTTOM:
    box.paddingbottom = value;
    break;
  case GRPWIDGETSTYLETYPE_PADDINGLEFT:
    box.paddingleft = value;
    break;
  default:
    box.paddingright = value;
    break;
  }
}

GRPMATERIAL* GRPWIDGETSTYLECLASS::LoadImage(const XSTRING& value, const XCHAR* failure)
{
  XSTRING name;
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  if (!ReadImageName(value, name) || !library)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, failure, value.Get());
    return nullptr;
  }
  XPATH path = library->GetPath();
  path.Slash_Add();
  path += name.Get();
  if (library->Load(path.Get(), name.Get(), 1, -1) == GRPMATERIALLIBRARY_LOAD_FAILED)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, failure, path.Get());
    return nullptr;
  }
  return library->FindMaterial(name.Get());
}

bool GRPWIDGETSTYLECLASS::ReadImageName(const XSTRING& value, XSTRING& name)
{
  static const XCHAR OPENING[] = XT("url('");
  const int opening = XSTRING::GetTextSize(OPENING);
  if (value.Find(OPENING, false) != 0)
    return false;
  int end = value.FindCharacter('\'', opening);
  if (end == -1)
    end = value.GetSize();
  if (end == opening || end - opening > MAXIMAGENAME)
    return false;
  value.Copy(opening, end, name);
  // A name is a file of the graphics folder: nothing that leaves it, nothing the library reads as
  // something else than one file.
  if (name.GetCharacter(0) == '/' || name.FindCharacter('\\') != -1 || name.FindCharacter('%') != -1)
    return false;
  const XCHAR* characters = name.Get();
  const int size = name.GetSize();
  for (int start = 0; start <= size;)
  {
    int stop = name.FindCharacter('/', start);
    if (stop == -1)
      stop = size;
    if (stop - start == 2 && characters[start] == '.' && characters[start + 1] == '.')
      return false;
    start = stop + 1;
  }
  return true;
}

void GRPWIDGETSTYLECLASS::ApplyContent(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  GRPMATERIAL* material = LoadImage(declaration->value, XT("Failed loading content image %s"));
  if (!material)
    return;
  widget->SetMaterial(GRPWIDGETSECTION_CONTENT, material);
  GRPTEXTURE* texture = material->GetLayer(0);
  if (texture && !widget->IsDeclared(GRPWIDGETSTYLETYPE_WIDTH))
    widget->SetBaseWidth(texture->GetWidth());
  if (texture && !widget->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
    widget->SetBaseHeight(texture->GetHeight());
  // The image covers the box as the rules give it: their sizes may come in a later row or rule.
  widget->CoverBoxWithImage();
  widget->AddDirty(GRPWIDGETDIRTY_CREATECONTENT);
}

void GRPWIDGETSTYLECLASS::ApplyBackground(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  GRPMATERIAL* material = LoadImage(declaration->value, XT("Loading texture %s failed!"));
  if (!material)
    return;
  widget->SetMaterial(GRPWIDGETSECTION_BACKGROUND, material);
  GRPTEXTURE* texture = material->GetLayer(0);
  if (texture)
    widget->SetBackgroundScale(texture->GetWidth(), texture->GetHeight());
  widget->AddDirty(GRPWIDGETDIRTY_UPDATEBACKGROUND);
}

void GRPWIDGETSTYLECLASS::ApplyBackgroundPosition(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  GRPMATERIAL* material = widget->GetMaterial(GRPWIDGETSECTION_BACKGROUND);
  GRPTEXTURE* texture = material ? material->GetLayer(0) : nullptr;
  const float imagewidth = texture ? texture->GetWidth() : 0.0f;
  const float imageheight = texture ? texture->GetHeight() : 0.0f;
  float x = widget->GetBackgroundOffsetX();
  float y = widget->GetBackgroundOffsetY();
  if (declaration->property == GRPWIDGETSTYLETYPE_BACKGROUNDPOSITION)
  {
    const std::vector<XSTRING> parts = Parts(declaration->value);
    // Both parts are needed; a value of one part changes nothing.
    if (!material || parts.size() < 2)
      return;
    // Each part in its own unit: "20px 50%" is 20 pixels across and half the image down.
    x = ImageLength(PartLength(declaration, parts, 0), imagewidth);
    y = ImageLength(PartLength(declaration, parts, 1), imageheight);
  }
  else
  {
    int32_t read = 0;
    if (!GRPWIDGETSTYLE::LeadingLength(declaration->value, read))
      return;
    const bool horizontal = declaration->property == GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONX;
    if (horizontal && !material)
      return;
    float value = static_cast<float>(read);
    if (declaration->unit == GRPWIDGETSTYLEUNIT_PERCENT && material)
      value = PercentOf(value, horizontal ? imagewidth : imageheight);
    (horizontal ? x : y) = value;
  }
  widget->SetBackgroundOffset(x, y);
  widget->SetProperty(GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONX, AsProperty(GRPWIDGETSTYLE::Truncate(x)),
                      GRPWIDGETSTYLEUNIT_PIXELS);
  widget->SetProperty(GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONY, AsProperty(GRPWIDGETSTYLE::Truncate(y)),
                      GRPWIDGETSTYLEUNIT_PIXELS);
  widget->AddDirty(GRPWIDGETDIRTY_CREATEBACKGROUND);
}

void GRPWIDGETSTYLECLASS::ApplyBackgroundSize(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  GRPMATERIAL* material = widget->GetMaterial(GRPWIDGETSECTION_BACKGROUND);
  const std::vector<XSTRING> parts = Parts(declaration->value);
  if (!material || parts.size() < 2)
    return;
  const LENGTH w = PartLength(declaration, parts, 0);
  const LENGTH h = PartLength(declaration, parts, 1);
  widget->SetProperty(GRPWIDGETSTYLETYPE_BACKGROUNDSIZEX, w.Stored(), GRPWIDGETSTYLEUNIT_PIXELS);
  widget->SetProperty(GRPWIDGETSTYLETYPE_BACKGROUNDSIZEY, h.Stored(), GRPWIDGETSTYLEUNIT_PIXELS);
  // Each part in its own unit, as the position's.
  GRPTEXTURE* texture = material->GetLayer(0);
  widget->SetBackgroundScale(ImageLength(w, texture ? texture->GetWidth() : 0.0f),
                             ImageLength(h, texture ? texture->GetHeight() : 0.0f));
  widget->AddDirty(GRPWIDGETDIRTY_CREATEBACKGROUND);
}

void GRPWIDGETSTYLECLASS::ApplyMargin(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const std::vector<XSTRING> parts = Parts(declaration->value);
  GRPWIDGETBOX& box = widget->GetBox();
  float* fields[4] = {&box.margintop, &box.marginright, &box.marginbottom, &box.marginleft};
  if (parts.size() == 1 || parts.size() == 4)
    for (size_t i = 0; i < 4; i++)
    {
      const float value = GRPWIDGETSTYLE::ReadFloat(parts[parts.size() == 1 ? 0 : i]);
      widget->SetProperty(static_cast<GRPWIDGETSTYLETYPE>(GRPWIDGETSTYLETYPE_MARGINTOP + i),
                          AsProperty(GRPWIDGETSTYLE::Truncate(value)), GRPWIDGETSTYLEUNIT_PIXELS);
      *fields[i] = value;
    }
  widget->AddParentLayout();
}

void GRPWIDGETSTYLECLASS::ApplyMarginSide(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const GRPWIDGETSTYLETYPE property = declaration->property;
  const bool vertical =
      property == GRPWIDGETSTYLETYPE_MARGINTOP || property == GRPWIDGETSTYLETYPE_MARGINBOTTOM;
  float value = 0.0f;
  if (declaration->unit == GRPWIDGETSTYLEUNIT_PIXELS)
    value = GRPWIDGETSTYLE::ReadFloat(declaration->value);
  else if (declaration->unit == GRPWIDGETSTYLEUNIT_PERCENT && widget->GetParent())
  {
    // The root has no parent to take a percentage of: its margin is then 0. The parent's size is the
    // one its rules give, as when the page is loaded, whatever layout grew it to since.
    const GRPWIDGET* parent = widget->GetParent();
    value = PercentOf(GRPWIDGETSTYLE::ReadFloat(declaration->value),
                      vertical ? parent->GetBaseHeight() : parent->GetBaseWidth());
  }
  GRPWIDGETBOX& box = widget->GetBox();
  switch (property)
  {
  case GRPWIDGETSTYLETYPE_MARGINTOP:
    box.margintop = value;
    break;
  case GRPWIDGETSTYLETYPE_MARGINBOTTOM:
    box.marginbottom = value;
    break;
  case GRPWIDGETSTYLETYPE_MARGINLEFT:
    box.marginleft = value;
    break;
  default:
    box.marginright = value;
    break;
  }
  widget->AddParentLayout();
}

void GRPWIDGETSTYLECLASS::ApplyOutline(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const std::vector<XSTRING> parts = Parts(declaration->value);
  widget->SetProperty(GRPWIDGETSTYLETYPE_OUTLINE, 1, GRPWIDGETSTYLEUNIT_PIXELS);
  widget->AddDirty(GRPWIDGETDIRTY_CREATEOUTLINE);
  uint32_t keyword = 0;
  // Parts the value does not have are left as they are.
  if (parts.size() > 0)
  {
    const LENGTH width = PartLength(declaration, parts, 0);
    widget->SetProperty(GRPWIDGETSTYLETYPE_OUTLINEWIDTH, width.Stored(), width.unit);
  }
  if (parts.size() > 1 && FindKeyword(parts[1], LINESTYLES, keyword))
    widget->SetProperty(GRPWIDGETSTYLETYPE_OUTLINESTYLE, keyword, GRPWIDGETSTYLEUNIT_PIXELS);
  if (parts.size() > 2)
  {
    GRPCOLOR* colour = GRPWIDGETSTYLE::ParseColor(parts[2]);
    if (colour && widget->SetColor(GRPWIDGETSECTION_OUTLINE, colour))
      widget->AddDirty(GRPWIDGETDIRTY_UPDATEOUTLINE);
  }
  GRPWIDGETSTYLE* offset = declarations.Get(GRPWIDGETSTYLETYPE_OUTLINEOFFSET);
  if (offset)
  {
    widget->AddDirty(GRPWIDGETDIRTY_CREATEOUTLINE);
    const LENGTH length = Length(offset);
    widget->SetProperty(GRPWIDGETSTYLETYPE_OUTLINEOFFSET, length.Stored(), length.unit);
  }
}

void GRPWIDGETSTYLECLASS::ApplyBorder(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const std::vector<XSTRING> parts = Parts(declaration->value);
  // Built anew, as border-width and border-style have it built: a border a restyle gives is drawn as on a
  // page loaded with it.
  widget->AddDirty(GRPWIDGETDIRTY_CREATEBORDER);
  for (GRPWIDGETSTYLETYPE side : {GRPWIDGETSTYLETYPE_BORDERBOTTOM, GRPWIDGETSTYLETYPE_BORDERTOP,
                                  GRPWIDGETSTYLETYPE_BORDERLEFT, GRPWIDGETSTYLETYPE_BORDERRIGHT})
    widget->SetProperty(side, 1, GRPWIDGETSTYLEUNIT_PIXELS);
  uint32_t keyword = 0;
  // Parts the value does not have (the built-in "1px inset" has two) are left as they are.
  if (parts.size() > 0)
  {
    const LENGTH width = PartLength(declaration, parts, 0);
    widget->SetProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH, width.Stored(), width.unit);
  }
  if (parts.size() > 1 && FindKeyword(parts[1], LINESTYLES, keyword))
    widget->SetProperty(GRPWIDGETSTYLETYPE_BORDERSTYLE, keyword, GRPWIDGETSTYLEUNIT_PIXELS);
  if (parts.size() > 2)
  {
    GRPCOLOR* colour = GRPWIDGETSTYLE::ParseColor(parts[2]);
    if (colour && widget->SetColor(GRPWIDGETSECTION_BORDER, colour))
      widget->AddDirty(GRPWIDGETDIRTY_UPDATEBORDER);
  }
}

void GRPWIDGETSTYLECLASS::ApplyBorderWidth(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const int32_t n = Length(declaration).value;
  const float width = static_cast<float>(n);
  GRPWIDGETBOX& box = widget->GetBox();
  widget->SetProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH, AsProperty(n), GRPWIDGETSTYLEUNIT_PIXELS);
  widget->AddDirty(GRPWIDGETDIRTY_CREATEBORDER);
  const auto side = [widget](GRPWIDGETSTYLETYPE present, float& field, float value)
  {
    field = value;
    widget->SetProperty(present, 1, GRPWIDGETSTYLEUNIT_PIXELS);
  };
  switch (declaration->property)
  {
  case GRPWIDGETSTYLETYPE_BORDERTOPWIDTH:
    side(GRPWIDGETSTYLETYPE_BORDERTOP, box.bordertop, width);
    break;
  case GRPWIDGETSTYLETYPE_BORDERLEFTWIDTH:
    side(GRPWIDGETSTYLETYPE_BORDERLEFT, box.borderleft, width);
    break;
  case GRPWIDGETSTYLETYPE_BORDERBOTTOMWIDTH:
    side(GRPWIDGETSTYLETYPE_BORDERBOTTOM, box.borderbottom, width);
    break;
  case GRPWIDGETSTYLETYPE_BORDERRIGHTWIDTH:
    side(GRPWIDGETSTYLETYPE_BORDERRIGHT, box.borderright, width);
    break;
  default:
    side(GRPWIDGETSTYLETYPE_BORDERTOP, box.bordertop, width);
    side(GRPWIDGETSTYLETYPE_BORDERLEFT, box.borderleft, width);
    side(GRPWIDGETSTYLETYPE_BORDERBOTTOM, box.borderbottom, width);
    side(GRPWIDGETSTYLETYPE_BORDERRIGHT, box.borderright, width);
    break;
  }
}

void GRPWIDGETSTYLECLASS::ApplyBoxShadow(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const std::vector<XSTRING> parts = Parts(declaration->value);
  if (parts.size() < 2)
    return;
  widget->SetProperty(GRPWIDGETSTYLETYPE_BOXSHADOW, 1, GRPWIDGETSTYLEUNIT_PIXELS);
  widget->AddDirty(GRPWIDGETDIRTY_CREATEBOXSHADOW);
  // Offsets, blur and spread: the two lengths after the offsets take the numbers 73 and 74. Any word
  // reads as a colour (an unknown name is white), so a part that starts like a number is a length.
  for (size_t i = 0; i < parts.size(); i++)
  {
    const XCHAR first = parts[i].GetCharacter(0);
    const bool number = XSTRING::Character_IsDigit(first) || first == '-' || first == '+' || first == '.';
    GRPCOLOR* colour = i >= 2 && !number ? GRPWIDGETSTYLE::ParseColor(parts[i]) : nullptr;
    if (colour)
    {
      widget->SetColor(GRPWIDGETSECTION_BOXSHADOW, colour);
      widget->AddDirty(GRPWIDGETDIRTY_UPDATEBOXSHADOW);
      continue;
    }
    if (i < 4)
    {
      const LENGTH length = PartLength(declaration, parts, i);
      widget->SetProperty(static_cast<GRPWIDGETSTYLETYPE>(GRPWIDGETSTYLETYPE_BOXSHADOWX + i), length.Stored(),
                          length.unit);
    }
  }
}

void GRPWIDGETSTYLECLASS::ApplyTextShadow(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const std::vector<XSTRING> parts = Parts(declaration->value);
  if (parts.size() < 2)
    return;
  widget->AddDirty(GRPWIDGETDIRTY_CREATETEXTSHADOW);
  const LENGTH x = PartLength(declaration, parts, 0);
  widget->SetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWX, x.Stored(), x.unit);
  const LENGTH y = PartLength(declaration, parts, 1);
  widget->SetProperty(GRPWIDGETSTYLETYPE_TEXTSHADOWY, y.Stored(), y.unit);
  if (parts.size() > 2)
  {
    GRPCOLOR* colour = GRPWIDGETSTYLE::ParseColor(parts[2]);
    if (colour)
    {
      widget->SetColor(GRPWIDGETSECTION_TEXTSHADOW, colour);
      widget->AddDirty(GRPWIDGETDIRTY_UPDATETEXTSHADOW);
    }
  }
}

void GRPWIDGETSTYLECLASS::ApplyBorderSpacing(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const std::vector<XSTRING> parts = Parts(declaration->value);
  if (parts.empty())
    return;
  const LENGTH x = PartLength(declaration, parts, 0);
  widget->SetOwnLength(GRPWIDGETSTYLETYPE_BORDERSPACINGX, x.Stored(), x.unit);
  const LENGTH y = parts.size() == 1 ? x : PartLength(declaration, parts, 1);
  widget->SetOwnLength(GRPWIDGETSTYLETYPE_BORDERSPACINGY, y.Stored(), y.unit);
}

void GRPWIDGETSTYLECLASS::ApplyFont(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration)
{
  const XSTRING& value = declaration->value;
  switch (declaration->property)
  {
  case GRPWIDGETSTYLETYPE_FONTSIZE:
  {
    // Stored whatever the size the widget had: the rule's size is its own, and stays when the size it
    // inherited, even an equal one, changes.
    const uint32_t size = Length(declaration).Stored();
    if (size != widget->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE))
      widget->AddDirty(GRPWIDGETDIRTY_CREATETEXT);
    widget->SetOwnLength(GRPWIDGETSTYLETYPE_FONTSIZE, size, GRPWIDGETSTYLEUNIT_PIXELS);
    break;
  }
  case GRPWIDGETSTYLETYPE_FONTFAMILY:
    if (widget->SetFontFamily(value))
      widget->AddDirty(GRPWIDGETDIRTY_CREATETEXT);
    break;
  case GRPWIDGETSTYLETYPE_FONTSTYLE:
  case GRPWIDGETSTYLETYPE_FONTWEIGHT:
  {
    // Bit 1 bold, bit 2 italic, both kept in the font-style property. A rule decides only the bits it
    // names: the others stay the ones the widget inherits (SetFontStyle).
    const bool weight = declaration->property == GRPWIDGETSTYLETYPE_FONTWEIGHT;
    uint32_t style = widget->GetProperty(GRPWIDGETSTYLETYPE_FONTSTYLE);
    uint32_t decided = 0;
    if (weight && (value.Compare(XT("bold")) == 0 || value.Compare(XT("bolder")) == 0))
    {
      style |= 1;
      decided = 1;
    }
    else if (weight && value.Compare(XT("normal")) == 0)
    {
      style &= ~1u;
      decided = 1;
    }
    else if (!weight && value.Compare(XT("italic")) == 0)
    {
      style |= 2;
      decided = 2;
    }
    else if (!weight && value.Compare(XT("normal")) == 0)
    {
      style &= ~2u;
      decided = 2;
    }
    else if (!weight && value.Compare(XT("regular")) == 0)
    {
      style = 0;
      decided = 3;
    }
    widget->SetFontStyle(style, decided);
    widget->AddDirty(GRPWIDGETDIRTY_CREATETEXT);
    break;
  }
  default:
    widget->SetOwnLength(GRPWIDGETSTYLETYPE_LINEHEIGHT, Length(declaration).Stored(),
                         GRPWIDGETSTYLEUNIT_PIXELS);
    widget->AddDirty(GRPWIDGETDIRTY_CREATETEXT);
    break;
  }
}
