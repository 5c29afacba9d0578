/*
 * Builds a page's widget tree from an XML file. Load parses the file, adds a style sheet for the
 * page's own rules, makes a root the size of the screen and hands its child elements to
 * BuildWidget, which calls itself for the levels below. Style elements feed that sheet; other
 * elements have their text prepared by LineEndsToBlanks and DecodeEntities before CreateWidget
 * runs. The page needs its pass, with a scene, before Load, since the screen size and the widgets'
 * nodes come from there.
 */
#include "GRPWidgetPageHTML.h"

#include "GRPFontManager.h"
#include "GRPObjectBuilder.h"
#include "GRPScreen.h"
#include "GRPStyleSheet.h"
#include "GRPWidget.h"
#include "GRPWidgetStyle.h"
#include "XFileXML2.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <new>
#include <string>
#include <string_view>

namespace
{
// A named entity, from its "&" to its ";", and the one character that replaces it.
struct ENTITY
{
  const XCHAR* name;
  XCHAR character;
};

// In the order they are tried at each "&".
const ENTITY ENTITIES[] = {{XT("&euro;"), 0x20AC},   {XT("&aacute;"), 0x00E1}, {XT("&eacute;"), 0x00E9},
                           {XT("&iacute;"), 0x00ED}, {XT("&oacute;"), 0x00F3}, {XT("&uacute;"), 0x00FA},
                           {XT("&nacute;"), 0x00F1}, {XT("&Aacute;"), 0x00C1}, {XT("&Eacute;"), 0x00C9},
                           {XT("&Iacute;"), 0x00CD}, {XT("&Oacute;"), 0x00D3}, {XT("&Uacute;"), 0x00DA},
                           {XT("&amp;"), '&'},       {XT("&lt;"), '<'},        {XT("&gt;"), '>'},
                           {XT("&quot;"), '"'},      {XT("&apos;"), '\''},     {XT("&cent;"), 0x00A2},
                           {XT("&copy;"), 0x00A9},   {XT("&reg;"), 0x00AE},    {XT("&nbsp;"), ' '}};
} // namespace

GRPWIDGETPAGEHTML::GRPWIDGETPAGEHTML(const XCHAR* name)
    : GRPWIDGETPAGE(name), loaded(false), loadresult(false)
{
}

bool GRPWIDGETPAGEHTML::Load()
{
  // The pass runs its set-up again when it is added to a scene again: the tree is built once.
  if (loaded)
    return loadresult;
  // Set before any work: each early return below leaves loadresult false, so a later call answers
  // false without opening the file again.
  loaded = true;
  XPATH path;
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  if (paths)
    paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, path);
  path.Slash_Add();
  path += GetPageName().Get();
  XFILEXML2 file;
  if (!file.Open(path, true))
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Unable to open page file %s"), path.Get());
    return false;
  }
  // The elements are still read after the close; they are reached through file, which lives until
  // Load returns.
  const bool parsed = file.ReadAndParse();
  file.Close();
  if (!parsed)
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Parse error on file %s"), path.Get());
    return false;
  }
  XFILEXMLELEMENT* element = file.GetRoot();
  if (!element)
    return false;
  // The family names of the page's sheets resolve against the fonts folder, searched once.
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPFONTMANAGER* fonts = builder ? builder->GetFontManager() : nullptr;
  if (fonts && !fonts->IsIndexed())
    fonts->IndexFolder();
  // Added before any element is built, because AddStyle parses into the last sheet: the page's
  // rules then stay out of the built-in one.
  GRPSTYLESHEET* sheet = new (std::nothrow) GRPSTYLESHEET();
  // Also false for a null sheet, where the delete does nothing. Once added, the sheet is the
  // page's to delete.
  if (!AddStyleSheet(sheet))
  {
    delete sheet;
    return false;
  }
  // The root takes only the tag of the document's element; its attributes and text are not passed
  // on.
  GRPWIDGET* root = CreateWidget(element->GetName()->Get(), XT(""), XT(""), XT(""), XT(""));
  if (!root)
    return false;
  SetRoot(root);
  // The root names itself as its root: ProcessInput passes over a widget whose root is not the
  // page's.
  root->SetRoot(root);
  // Without a pass, a scene or a screen the root is 0 by 0.
  GRPSCREEN* screen = GetScreen();
  const uint32_t width = screen ? screen->GetWidth() : 0;
  const uint32_t height = screen ? screen->GetHeight() : 0;
  // The screen's size is the root's before its rules, at the load and at every restyle.
  root->GetBox().width = static_cast<float>(width);
  root->GetBox().height = static_cast<float>(height);
  root->SetGivenBase(static_cast<float>(width), static_cast<float>(height));
  root->SetGivenProperty(GRPWIDGETSTYLETYPE_WIDTH, width, GRPWIDGETSTYLEUNIT_PIXELS);
  root->SetGivenProperty(GRPWIDGETSTYLETYPE_HEIGHT, height, GRPWIDGETSTYLEUNIT_PIXELS);
  root->SetGivenProperty(GRPWIDGETSTYLETYPE_MAXWIDTH, width, GRPWIDGETSTYLEUNIT_PIXELS);
  root->SetGivenProperty(GRPWIDGETSTYLETYPE_MAXHEIGHT, height, GRPWIDGETSTYLEUNIT_PIXELS);
  root->ApplyStyles();
  for (int i = 0; i < element->GetChildCount(); i++)
  {
    XFILEXMLELEMENT* child = element->GetChild(i);
    if (child->GetType() == XFILEXMLELEMENTTYPE_NORMAL && !BuildWidget(child, root))
    {
      XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Parse error on file %s"), path.Get());
      // No half-built page is left to be found or drawn.
      SetRoot(nullptr);
      delete root;
      return false;
    }
  }
  // Left until the whole tree is linked, so that aligners and layout see all the children.
  root->SelectAligner();
  root->Update();
  loadresult = true;
  return true;
}

// Works depth first, linking each widget to its parent before its children are built. A false
// climbs through every level to Load, which then deletes the tree from the root.
bool GRPWIDGETPAGEHTML::BuildWidget(XFILEXMLELEMENT* element, GRPWIDGET* parent)
{
  if (!element || !parent)
    return false;
  const XSTRING& tag = *element->GetName();
  // CreateWidget collects the matching rules as it makes a widget, so the rules written here are
  // in the sheet before the elements that follow are made.
  if (tag.Compare(XT("style")) == 0)
    return AddStyle(*element->GetValue());

  XSTRING style;
  element->GetAttributeValue(XT("style"), style);
  // The tag is the first class word: a div with class "big red" gets "div big red", and
  // CollectStyles looks up class rules for each of the three.
  XSTRING classes(tag);
  XSTRING classattribute;
  if (element->GetAttributeValue(XT("class"), classattribute) && !classattribute.IsEmpty())
  {
    classes.Add(XCHAR(' '));
    classes.Add(classattribute);
  }
  XSTRING name;
  // The name attribute wins over id. Either one serves FindWidget and the rules that select by id.
  if (!element->GetAttributeValue(XT("name"), name))
    element->GetAttributeValue(XT("id"), name);
  XSTRING text(*element->GetValue());
  if (!text.IsEmpty())
  {
    LineEndsToBlanks(text);
    DecodeEntities(text);
  }

  GRPWIDGET* widget = CreateWidget(tag.Get(), name.Get(), classes.Get(), style.Get(), text.Get());
  // A page of more widgets than the limit is cut there: this element and what follows it are left
  // out (CreateWidget said so once), what comes before loads.
  if (!widget)
    return GetWidgetCount() >= MAXWIDGETS;
  // After the style attribute's declarations, so that a src overrides a content written there.
  for (int i = 0; i < element->GetAttributeCount(); i++)
  {
    XFILEXMLATTRIBUTE* attribute = element->GetAttribute(i);
    AddAttributeDeclaration(widget, *attribute->GetName(), *attribute->GetValue());
  }
  parent->AddChild(widget);
  for (int i = 0; i < element->GetAttributeCount(); i++)
  {
    // Every attribute is kept as written, those already used for style, class, name or a
    // declaration included.
    XFILEXMLATTRIBUTE* attribute = element->GetAttribute(i);
    widget->GetAttributes().Get(attribute->GetName()->Get()).Set(*attribute->GetValue());
  }
  for (int i = 0; i < element->GetChildCount(); i++)
  {
    XFILEXMLELEMENT* child = element->GetChild(i);
    if (child->GetType() == XFILEXMLELEMENTTYPE_NORMAL && !BuildWidget(child, widget))
      return false;
  }
  return true;
}

// A src of "a.png" becomes a content declaration with the value url('a.png'); a colspan of "2"
// becomes a colspan declaration with the value 2. Other attributes add nothing here.
void GRPWIDGETPAGEHTML::AddAttributeDeclaration(GRPWIDGET* widget, const XSTRING& name, const XSTRING& value)
{
  GRPWIDGETSTYLETYPE property = GRPWIDGETSTYLETYPE_NONE;
  XSTRING declared;
  if (name.Compare(XT("href")) == 0 || name.Compare(XT("src")) == 0)
  {
    property = GRPWIDGETSTYLETYPE_CONTENT;
    declared.Format(XT("url('%s')"), value.Get());
  }
  else if (name.Compare(XT("colspan")) == 0)
    property = GRPWIDGETSTYLETYPE_COLSPAN;
  else if (name.Compare(XT("rowspan")) == 0)
    property = GRPWIDGETSTYLETYPE_ROWSPAN;
  if (property == GRPWIDGETSTYLETYPE_NONE)
    return;
  if (property != GRPWIDGETSTYLETYPE_CONTENT)
    declared.Set(value);
  GRPWIDGETSTYLE* declaration = new (std::nothrow) GRPWIDGETSTYLE(property, false, GRPWIDGETSTYLETYPE_NONE);
  if (!declaration)
    return;
  declaration->name.Set(name);
  declaration->value.Set(declared);
  declaration->unit = GRPWIDGETSTYLEUNIT_PIXELS;
  // The inline rule keeps the declaration only when the add succeeds; otherwise it is freed here.
  if (!widget->GetInlineStyle()->AddDeclaration(declaration))
    delete declaration;
}

void GRPWIDGETPAGEHTML::LineEndsToBlanks(XSTRING& text)
{
  // A view into the text's own buffer, valid only until the Set at the end, hence the separate
  // joined string.
  const std::u16string_view written(text.Get(), static_cast<size_t>(text.GetSize()));
  const auto lineend = [](XCHAR c) { return c == '\r' || c == '\n' || c == '\t'; };
  size_t first = 0;
  size_t last = written.size();
  // Only line ends and tabs are trimmed, not blanks. Text made of nothing else leaves first equal
  // to last, and the result is empty.
  while (first < last && lineend(written[first]))
    first++;
  while (last > first && lineend(written[last - 1]))
    last--;
  std::u16string joined;
  joined.reserve(last - first);
  for (size_t at = first; at < last; at++)
  {
    // The CR of a pair is dropped and its LF gives the one blank; a lone CR becomes a blank
    // itself. So "one", CR, LF, "two" gives "one two".
    if (written[at] == '\r' && at + 1 < last && written[at + 1] == '\n')
      continue;
    joined.push_back(lineend(written[at]) ? XCHAR(' ') : written[at]);
  }
  text.Set(joined.c_str(), static_cast<int>(joined.size()));
}

void GRPWIDGETPAGEHTML::DecodeEntities(XSTRING& text)
{
  if (text.FindCharacter('&') == -1)
    return;
  // One pass: a decoded "&" is never read as the start of another entity.
  std::u16string decoded;
  // Enough for any result: an entity of four or more characters shrinks to one, and the rest is
  // copied one for one.
  decoded.reserve(static_cast<size_t>(text.GetSize()));
  const XCHAR* characters = text.Get();
  const size_t size = static_cast<size_t>(text.GetSize());
  size_t i = 0;
  while (i < size)
  {
    // For "&amp;lt;" the first five characters match, "&" is written and i moves to 5; "lt;" is
    // then copied as it is, giving "&lt;".
    const ENTITY* match = nullptr;
    size_t length = 0;
    if (characters[i] == '&')
      for (const ENTITY& entity : ENTITIES)
      {
        length = static_cast<size_t>(XSTRING::GetTextSize(entity.name));
        // The size check keeps the comparison inside the text when an entity is cut off at its
        // end. Case counts, so "&Eacute;" and "&eacute;" stay distinct.
        if (i + length <= size && std::char_traits<XCHAR>::compare(characters + i, entity.name, length) == 0)
        {
          match = &entity;
          break;
        }
      }
    if (match)
    {
      decoded.push_back(match->character);
      // The search stopped at the match, so length is still that entity's.
      i += length;
    }
    else
      decoded.push_back(characters[i++]);
  }
  text.Set(decoded.c_str(), static_cast<int>(decoded.size()));
}
