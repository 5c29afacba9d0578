#include "GRPWidgetPage.h"

#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPStyleSheet.h"
#include "GRPWatch.h"
#include "GRPWidget.h"
#include "GRPWidgetFactory.h"
#include "GRPWidgetPass.h"
#include "GRPWidgetStyle.h"
#include "GRPWidgetStyleParser.h"
#include "INPCursor.h"
#include "INPDevice.h"
#include "XTrace.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

GRPWIDGETPAGE::GRPWIDGETPAGE(const XCHAR* name)
{
  Clean();
  GRPSTYLESHEET* sheet = new (std::nothrow) GRPSTYLESHEET();
  factory = new (std::nothrow) GRPWIDGETFACTORY();
  parser = new (std::nothrow) GRPWIDGETSTYLEPARSER();
  if (sheet)
  {
    sheet->name.Set(XT("default"));
    if (parser)
      parser->LoadDefault(sheet);
    if (!sheets.Add(sheet))
      delete sheet;
  }
  pagename.Set(name);
}

GRPWIDGETPAGE::~GRPWIDGETPAGE()
{
  // The pass no longer holds a page deleted elsewhere (by an observer of one of its widgets).
  if (pass)
    pass->ForgetPage(this);
  pass = nullptr;
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  // The widgets go first, the tree then those outside it: they point into the sheets and ask the
  // parser for definitions. The page observes every widget it has; each one deleted leaves the list,
  // its children with it.
  delete root;
  root = nullptr;
  XVECTOR<GRPSUBJECT*>& watched = GetSubjects();
  while (!watched.IsEmpty())
  {
    GRPSUBJECT* subject = watched.GetLast();
    GRPWIDGET* widget = dynamic_cast<GRPWIDGET*>(subject);
    if (widget)
      delete widget;
    else
      RemoveSubject(subject);
  }
  for (uint32_t i = 0; i < sheets.GetSize(); i++)
    delete sheets.Get(i);
  sheets.DeleteAll();
  delete factory;
  factory = nullptr;
  delete parser;
  parser = nullptr;
}

void GRPWIDGETPAGE::Clean()
{
  GRPSUBJECT::Clean();
  parser = nullptr;
  factory = nullptr;
  root = nullptr;
  pass = nullptr;
  widgetcount = 0;
  limitreported = false;
}

void GRPWIDGETPAGE::Forget(GRPWIDGET* widget)
{
  // No longer watched: the page neither counts it nor deletes it again.
  // A widget counts while the page watches it (holders are not counted).
  if (widget->GetObservers().Find(this) != -1 && widgetcount)
    widgetcount--;
  widget->RemoveObserver(this);
  if (widget == root)
    root = nullptr;
}

bool GRPWIDGETPAGE::Notify(int32_t code, GRPSUBJECT* subject)
{
  GRPWIDGET* widget = dynamic_cast<GRPWIDGET*>(subject);
  if (!widget)
    return false;
  // A widget that goes gives its place under the limit back: text that changes makes new words. The
  // root may go before the page: the page then has no tree to find, update or draw.
  if (code == GRPMSG_DESTROYED)
  {
    if (widgetcount)
      widgetcount--;
    if (widget == root)
      root = nullptr;
  }
  else
    PublishWithParam(code, widget);
  return true;
}

GRPWIDGET* GRPWIDGETPAGE::CreateWidget(const XCHAR* tag, const XCHAR* name, const XCHAR* classes,
                                       const XCHAR* style, const XCHAR* text)
{
  if (widgetcount >= MAXWIDGETS)
  {
    if (!limitreported)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPWIDGETPAGE::CreateWidget: %s makes more than %d widgets"),
                         pagename.Get(), static_cast<int32_t>(MAXWIDGETS));
    limitreported = true;
    return nullptr;
  }
  GRPWIDGET* widget = factory ? factory->CreateWidget(tag) : nullptr;
  if (!widget)
    return nullptr;
  widget->SetClasses(classes);
  widget->SetName(name);
  AttachWidget(widget);
  CollectStyles(widget);
  GRPSCENE* scene = GetScene();
  if (scene)
    widget->SetNode(scene->CreateNode());
  if (parser && style)
    parser->ParseDeclarations(widget->GetInlineStyle(), XSTRING(style));
  widget->AssignText(text ? text : XT(""));
  return widget;
}

bool GRPWIDGETPAGE::AddInputDevice(INPDEVICE* device)
{
  return device && devices.Add(device);
}

bool GRPWIDGETPAGE::AddStyleSheet(GRPSTYLESHEET* sheet)
{
  return sheet && sheets.Add(sheet);
}

bool GRPWIDGETPAGE::AddStyle(const XSTRING& text)
{
  if (sheets.IsEmpty())
  {
    GRPSTYLESHEET* sheet = new (std::nothrow) GRPSTYLESHEET();
    if (!sheet || !sheets.Add(sheet))
    {
      delete sheet;
      return false;
    }
  }
  return parser && parser->Parse(sheets.GetLast(), text);
}

bool GRPWIDGETPAGE::AttachWidget(GRPWIDGET* widget)
{
  if (!widget)
    return false;
  // The page watches the widget to pass its events on, and to count the widgets that exist. Nothing the
  // page tells concerns a widget, so widgets do not watch the page: a page of many widgets would
  // otherwise keep a list of them all.
  const bool attached = widget->GetObservers().Find(this) != -1;
  if (!widget->AddObserver(this))
    return false;
  widget->SetPage(this);
  if (!attached)
    widgetcount++;
  return true;
}

bool GRPWIDGETPAGE::CollectStyles(GRPWIDGET* widget)
{
  if (!widget)
    return true;
  std::vector<XSTRING> words;
  XSTRING word;
  int position = 0;
  while (GRPWIDGETSTYLE::NextPiece(widget->GetClasses(), ' ', position, word))
    words.push_back(word);
  XVECTOR<GRPWIDGETSTYLECLASS*>& collected = widget->GetCollectedRules();
  // Sheet by sheet: the universal rules, the rules of the tag, of the class words and of the name, each
  // in source order. The sheet's index gives only the rules that match. The list is made at once: it
  // grows by a fixed step, which would copy it again and again for a page whose rules all match.
  std::vector<uint32_t> positions;
  std::vector<GRPWIDGETSTYLECLASS*> found;
  for (uint32_t s = 0; s < sheets.GetSize(); s++)
  {
    const GRPSTYLESHEET* sheet = sheets.Get(s);
    positions.clear();
    sheet->FindRules(GRPWIDGETSELECTORKIND_UNIVERSAL, widget->GetTag(), positions);
    sheet->FindRules(GRPWIDGETSELECTORKIND_TAG, widget->GetTag(), positions);
    // A class rule comes once, at its place in the source, whichever of the words it names.
    const size_t classes = positions.size();
    for (const XSTRING& classword : words)
      sheet->FindRules(GRPWIDGETSELECTORKIND_CLASS, classword, positions);
    std::sort(positions.begin() + static_cast<std::ptrdiff_t>(classes), positions.end());
    positions.erase(std::unique(positions.begin() + static_cast<std::ptrdiff_t>(classes), positions.end()),
                    positions.end());
    sheet->FindRules(GRPWIDGETSELECTORKIND_ID, *widget->GetName(), positions);
    for (uint32_t rule : positions)
      found.push_back(sheet->GetRules().Get(rule));
  }
  collected.SetStep(static_cast<uint32_t>(std::max<size_t>(found.size(), 1)));
  for (GRPWIDGETSTYLECLASS* rule : found)
    collected.Add(rule);
  return true;
}

GRPWIDGET* GRPWIDGETPAGE::FindWidget(const XCHAR* name)
{
  if (!root || !name)
    return nullptr;
  // Depth first, parent before children, without recursion: the tree may be deep.
  std::vector<GRPWIDGET*> pending = {root};
  while (!pending.empty())
  {
    GRPWIDGET* widget = pending.back();
    pending.pop_back();
    if (widget->GetName()->Compare(name) == 0)
      return widget;
    XVECTOR<GRPWIDGET*>& children = widget->GetChildren();
    for (uint32_t i = children.GetSize(); i > 0; i--)
      pending.push_back(children.Get(i - 1));
  }
  return nullptr;
}

bool GRPWIDGETPAGE::ProcessInput()
{
  // An observer told that a widget became active may delete, move or re-list any widget, the page, its
  // pass or its scene: the devices (which the page never takes off) are walked while the page is there,
  // and what they read is asked of the page again for each.
  const GRPWATCH self(this);
  for (uint32_t d = 0; !self.IsGone() && d < devices.GetSize(); d++)
  {
    INPDEVICE* device = devices.Get(d);
    device->Update();
    if (self.IsGone())
      return true;
    XVECTOR<INPCURSOR*>* cursors = device->GetCursors();
    if (!cursors || cursors->IsEmpty() || !root)
      continue;
    const INPCURSOR* cursor = cursors->Get(0);
    GRPSCREEN* screen = GetScreen();
    const float scale = pass ? pass->GetScale() : 1.0f;
    const float height = screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const float x = cursor->GetX() * scale;
    const float y = (height - cursor->GetY()) * scale;
    // A button counts when it was pressed, is held or was released this frame; a device without such
    // a button (its null button answers INPBUTTON_STATE_NONE) presses nothing.
    bool pressed = false;
    for (int32_t b = 0; b < 3; b++)
    {
      const int32_t state = device->GetButtonByIndex(b)->GetState();
      pressed = pressed || state == INPBUTTON_STATE_RELEASED || state == INPBUTTON_STATE_PRESSED ||
                state == INPBUTTON_STATE_HELD;
    }
    // A widget that goes, of any page, ends the frame's input: the widgets gathered may be gone with it,
    // and those not told yet are told at the next frame. One moved out of the page's tree is left to the
    // tree it is in.
    const uint32_t deleted = GRPWIDGET::GetDeletions();
    for (GRPWIDGET* widget : WidgetsAt(x, y))
    {
      if (self.IsGone() || GRPWIDGET::GetDeletions() != deleted)
        return true;
      if (widget->GetRoot() != root)
        continue;
      widget->Notify(GRPWIDGETMSG_HOVER, this);
      if (pressed)
        widget->Notify(GRPWIDGETMSG_PRESSED, this);
    }
  }
  return true;
}

std::vector<GRPWIDGET*> GRPWIDGETPAGE::WidgetsAt(float x, float y) const
{
  std::vector<GRPWIDGET*> under;
  std::vector<GRPWIDGET*> pending = {root};
  while (!pending.empty())
  {
    GRPWIDGET* widget = pending.back();
    pending.pop_back();
    if (widget->IsInside(x, y))
      under.push_back(widget);
    XVECTOR<GRPWIDGET*>& children = widget->GetChildren();
    for (uint32_t i = children.GetSize(); i > 0; i--)
      pending.push_back(children.Get(i - 1));
  }
  return under;
}

bool GRPWIDGETPAGE::SetPass(GRPWIDGETPASS* value)
{
  if (value == pass)
    return true;
  XVECTOR<GRPWIDGETPAGE*>* listed = value ? &value->GetPages() : nullptr;
  if (listed && listed->Find(this) == -1 && !listed->Add(this))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPWIDGETPAGE::SetPass: no memory to list %s in the pass"),
                       pagename.Get());
    return false;
  }
  if (pass)
    pass->ForgetPage(this);
  pass = value;
  return true;
}

GRPSCENE* GRPWIDGETPAGE::GetScene() const
{
  return pass ? pass->GetScene() : nullptr;
}

GRPSCREEN* GRPWIDGETPAGE::GetScreen() const
{
  GRPSCENE* scene = GetScene();
  return scene ? scene->GetScreen() : nullptr;
}
