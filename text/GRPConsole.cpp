#include "GRPConsole.h"

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPFontAttributes.h"
#include "GRPFontManager.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPPass.h"
#include "GRPRenderer.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPTextElement.h"
#include "GRPViewport.h"
#include "GRPWatch.h"
#include "XEvent.h"
#include "XFactory.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XPublisher.h"
#include "XTrace.h"

#include <new>

namespace
{
constexpr XCHAR BACKSPACE = 8;
constexpr XCHAR LINEFEED = 10;
// The colour of each print level.
const GRPCOLOR LEVELCOLORS[] = {
    GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), GRPCOLOR(0.5f, 0.5f, 1.0f, 1.0f),
    GRPCOLOR(0.5f, 1.0f, 0.5f, 1.0f), GRPCOLOR(0.572f, 0.247f, 0.635f, 1.0f),
    GRPCOLOR(1.0f, 0.5f, 0.5f, 1.0f), GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f),
};
// The scene's view of the console: a camera on +z looking at the origin.
constexpr float CAMERADISTANCE = 150.0f;

// The text without one leading line feed.
XSTRING WithoutLeadingLineFeed(const XSTRING& text)
{
  XSTRING rest(text);
  if (rest.GetSize() && rest.Get()[0] == LINEFEED)
    rest.DeleteCharacters(0, 1);
  return rest;
}
} // namespace

GRPCONSOLE::PRINTABLE::PRINTABLE(const XCHAR* value, const GRPCOLOR& colorvalue, float scalevalue,
                                 GRPFONT* fontvalue)
    : color(colorvalue), scale(scalevalue), font(fontvalue), text(value ? value : XT(""))
{
}

GRPCONSOLE::GRPCONSOLE() : rect(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)
{
  GRPCONSOLE::Clean();
  mutex = nullptr;
  textnode = nullptr;
  backgroundnode = nullptr;
  endline = 0;
  lineheight = 0.0f;
  halfwidth = 0.0f;
  subscribed = false;
  takenup = false;
}

GRPCONSOLE::GRPCONSOLE(GRPSCENE* value) : GRPCONSOLE()
{
  SetScene(value);
}

GRPCONSOLE::GRPCONSOLE(GRPSCREEN* value) : GRPCONSOLE()
{
  screen = value;
}

GRPCONSOLE::GRPCONSOLE(GRPSCENE* scenevalue, GRPSCREEN* screenvalue) : GRPCONSOLE()
{
  SetScene(scenevalue);
  screen = screenvalue;
}

bool GRPCONSOLE::SetScreen(GRPSCREEN* value)
{
  if (takenup)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPCONSOLE::SetScreen: refused, the console took up its screen"));
    return false;
  }
  screen = value;
  return true;
}

bool GRPCONSOLE::SetScene(GRPSCENE* value)
{
  if (takenup)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPCONSOLE::SetScene: refused, the console took up its scene"));
    return false;
  }
  if (value == scene)
    return true;
  if (scene)
    RemoveSubject(scene);
  scene = nullptr;
  if (value && !SubscribeTo(value))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPCONSOLE::SetScene: no memory to watch the scene"));
    return false;
  }
  scene = value;
  return true;
}

GRPCONSOLE::~GRPCONSOLE()
{
  // Told while still a console: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  if (subscribed && screen)
    UnSubscribeEvent(GRPSCREENEVENT_RESIZED, screen);
  RemoveLines();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (mutex && factory)
    factory->DeleteMutex(mutex);
  mutex = nullptr;
  levelcolors.DeleteElementContents();
  levelcolors.DeleteAll();
  DeleteAll(decorations);
  background = nullptr;
  backgroundnode = nullptr;
  // What is left of the object's elements is not the console's to delete.
  GetElements()->DeleteAll();
  if (ownsscene && scene)
  {
    scene->GetObjects()->Delete(this);
    delete scene;
  }
  scene = nullptr;
}

void GRPCONSOLE::Clean()
{
  scene = nullptr;
  screen = nullptr;
  font = nullptr;
  background = nullptr;
  backgroundmaterial = nullptr;
  textprogram = nullptr;
  scale = 0.2f;
  linesadded = 0;
  laidoutline = 0;
  firstline = 0;
  visiblelines = 1;
  ownsscene = false;
  ready = false;
  autoscroll = true;
  color = GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
}

int32_t GRPCONSOLE::GetSubjectType()
{
  return GRPSUBJECTTYPE_CONSOLE;
}

void GRPCONSOLE::IniLevelColors()
{
  for (uint32_t level = 0; level < sizeof(LEVELCOLORS) / sizeof(LEVELCOLORS[0]); level++)
  {
    GRPCOLOR* value = new (std::nothrow) GRPCOLOR(LEVELCOLORS[level]);
    if (!value)
      continue;
    GRPCOLOR* old = levelcolors.Get(level);
    if (old ? levelcolors.Set(level, value) : levelcolors.Add(level, value))
      delete old;
    else
      delete value;
  }
}

float GRPCONSOLE::GetAspectRatio() const
{
  GRPVIEWPORT* viewport = scene ? scene->GetCurrentViewport() : nullptr;
  const float aspect = viewport ? viewport->GetAspectRatio() : 1.0f;
  return aspect > 0.0f ? aspect : 1.0f;
}

bool GRPCONSOLE::Ini(int32_t flags)
{
  // A second Ini would take up another scene while the first still lists the console with its nodes.
  if (takenup)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPCONSOLE::Ini: refused, the console took up its scene"));
    return false;
  }
  color = GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
  if (!screen)
    return false;
  IniLevelColors();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!mutex && factory)
    mutex = factory->CreateMutex();
  if (!mutex)
    return false;

  if (!font || (flags & GRPCONSOLE_LOADFONT))
  {
    GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
    GRPFONTMANAGER* fonts = builder ? builder->GetFontManager() : nullptr;
    XPATH path;
    path.Create(XPATHSMANAGERSECTIONTYPE_FONTS, 1, XT("arial.ttf"));
    GRPFONTATTRIBUTES attributes;
    attributes.extrude = 0.0f;
    attributes.quality = 3;
    attributes.back = false;
    attributes.spare1 = 1;
    if (!fonts || !fonts->LoadFont(path.Get(), XT("Console"), &attributes))
    {
      XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("TTF file not loaded! arial.ttf"));
      return false;
    }
    font = fonts->GetFont(XT("Console"));
  }

  if (!scene || (flags & GRPCONSOLE_NEWSCENE))
  {
    GRPSCENE* made = new (std::nothrow) GRPSCENE(screen);
    if (!made)
      return false;
    // A scene given before is watched no more: the console's own takes its place.
    if (scene)
      RemoveSubject(scene);
    scene = made;
    ownsscene = true;
    scene->SetName(XT("Console"));
    scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA | GRPSCENESETUP_VIEWPORT);
    // The pass manager owns the pass.
    scene->CreatePass(XT("blending"), GRPPASSPRIORITY_BLENDING, true);
    if (!(flags & GRPCONSOLE_KEEPVIEW))
    {
      if (GRPPASS* mainpass = scene->GetMainPass())
      {
        mainpass->SetClearMask(0);
        mainpass->SetCamera(scene->GetCurrentCamera());
      }
      if (GRPVIEWPORT* viewport = scene->GetCurrentViewport())
      {
        viewport->SetSize(1.0f, 1.0f);
        viewport->SetPosition(0.0f, 0.0f);
      }
    }
  }
  if (!(flags & GRPCONSOLE_KEEPVIEW))
  {
    if (GRPCAMERA* camera = scene->GetCurrentCamera())
    {
      if (!camera->GetTarget())
        camera->SetTarget(scene->CreateNode(0.0f, 0.0f, 0.0f));
      else
        camera->GetTarget()->SetPosition(0.0f, 0.0f, 0.0f);
      camera->SetPosition(0.0f, 0.0f, CAMERADISTANCE);
    }
    if (GRPVIEWPORT* viewport = scene->GetCurrentViewport())
    {
      viewport->SetType(GRPVIEWPORTTYPE_ORTHOGRAPHIC);
      viewport->SetOrthographic();
    }
  }

  // Its End deletes the console with its objects: the console must hear of it first.
  SubscribeTo(scene);
  scene->Add(this);
  takenup = true;
  if (!GetNode())
    GRPOBJECT::SetNode(scene->CreateNode());
  subscribed = SubscribeEvent(GRPSCREENEVENT_RESIZED, screen);

  if ((flags & GRPCONSOLE_BACKGROUND) && !CreateBackground())
    return false;

  textnode = scene->CreateNode(0.0f, 0.0f, 0.0f);
  if (!textnode || !GetNode())
    return false;
  textnode->SetScale(1.0f);
  textnode->LinkTo(GetNode());
  GRPSHADERLIBRARY* shaders = GRPSHADERLIBRARY::GetInstance();
  if (shaders)
    SetProgram(shaders->GetProgramByKey("STX"));
  Maximize();
  if (shaders)
    textprogram = shaders->GetProgramByKey("SDF");
  ready = true;
  return true;
}

bool GRPCONSOLE::CreateBackground()
{
  if (!scene)
    return false;
  backgroundnode = scene->CreateNode();
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  background = backgroundnode && builder ? builder->CreatePlane(GRPOBJECTBUILDER_PLANE_XY, false) : nullptr;
  if (!background)
    return false;
  if (GetNode())
    backgroundnode->LinkTo(GetNode());
  background->SetNode(backgroundnode);
  background->SetParent(backgroundnode);
  background->SetName(XT("Console Background"));
  backgroundnode->SetName(XT("Console Background"));
  decorations.Add(background);
  background->UpdateBoundingBox();
  backgroundnode->SetPosition(0.0f, 0.0f, -0.001f);
  backgroundnode->SetScale(1.0f, 1.0f / GetAspectRatio(), 1.0f);
  backgroundnode->SetRotation(0.0f, 0.0f, 0.0f);
  background->SetVisible(true);
  // Watched, as the lines are: one deleted by anyone leaves the list and the passes.
  background->AddObserver(this);
  if (GRPSHADERLIBRARY* shaders = GRPSHADERLIBRARY::GetInstance())
    background->SetProgram(shaders->GetProgramByKey("STX"));
  if (backgroundmaterial)
  {
    backgroundnode->SetMaterial(backgroundmaterial);
    backgroundnode->GetMaterialAttributes()->SetOpacity(0.5f);
  }
  scene->AddToMainPass(background);
  return true;
}

void GRPCONSOLE::SetBackgroundMaterial(GRPMATERIAL* material)
{
  if (!material)
    return;
  backgroundmaterial = material;
  if (!background)
  {
    CreateBackground();
    return;
  }
  backgroundnode->SetMaterial(material);
  background->SetVisible(true);
}

bool GRPCONSOLE::Maximize()
{
  if (GetNode())
    GetNode()->SetScale(1.0f, 1.0f, 1.0f);
  SetRect(0.0f, 0.0f, 1.0f, 1.0f);
  if (GetNode())
    GetNode()->SetPosition(0.0f, 0.0f, 0.0f);
  return true;
}

void GRPCONSOLE::SetRect(float x0, float y0, float x1, float y1)
{
  GRPBB area(x0, y0, x1, y1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  SetRect(&area);
}

void GRPCONSOLE::SetRect(const GRPBB* value)
{
  if (!value || !screen)
    return;
  GRPBB area(*value);
  if (area.minpoint.x > area.maxpoint.x || area.minpoint.y > area.maxpoint.y)
    return;
  area.UpdateExtents();
  const float w = area.GetWidth();
  const float h = area.GetHeight();
  const float aspect = GetAspectRatio();
  if (!decorations.IsEmpty() && decorations.FastGet(0)->GetNode())
  {
    GRPNODE* node = decorations.FastGet(0)->GetNode();
    node->SetScale(w, h / aspect, node->GetScale()->z);
    node->SetPosition(0.0f, 0.0f, -0.0001f);
  }
  if (GetNode())
  {
    GetNode()->SetPosition((area.minpoint.x + w / 2.0f) * 2.0f - 1.0f,
                           ((area.minpoint.y + h / 2.0f) * 2.0f - 1.0f) / aspect, -0.001f);
    GetNode()->SetScale(1.0f, 1.0f, 1.0f);
  }
  // The margins are the box's horizontal and vertical margin fractions.
  const float innerwidth = w - area.GetMarginLeft() * w;
  const float innerheight = h / aspect - area.GetMarginTop() * h / aspect;
  lineheight = font ? font->GetLineHeight() * scale : 0.0f;
  halfwidth = innerwidth;
  visiblelines = lineheight > 0.0f ? static_cast<int32_t>(2.0f * innerheight / lineheight) : 1;
  rect = area;
  const float depth = font ? font->GetAttributes()->extrude : 0.0f;
  if (textnode)
  {
    textnode->SetPosition(-innerwidth, innerheight - lineheight, -depth);
    textnode->SetScale(1.0f, 1.0f, 1.0f);
  }
}

void GRPCONSOLE::SetViewport(float x, float y, float w, float h)
{
  GRPVIEWPORT* viewport = scene ? scene->GetCurrentViewport() : nullptr;
  if (!viewport)
    return;
  viewport->SetPosition(x, y);
  viewport->SetSize(w, h);
}

bool GRPCONSOLE::Queue(const XCHAR* text)
{
  // A loop, not the recursion of a split: a long text gives many lines.
  XSTRING remaining(text ? text : XT(""));
  do
  {
    XSTRING fitted;
    XSTRING rest;
    if (font)
      font->FitText(2.0f * halfwidth / scale, &remaining, &fitted, &rest);
    else
      fitted.Set(remaining);
    PRINTABLE* record = new (std::nothrow) PRINTABLE(fitted.Get(), color, scale, font);
    if (!record || !pending.Add(record))
    {
      delete record;
      return false;
    }
    remaining = WithoutLeadingLineFeed(rest);
    // A text that cannot advance (nothing fitted, nothing dropped) ends here.
    if (fitted.IsEmpty() && rest.GetSize() == remaining.GetSize())
      break;
  } while (!remaining.IsEmpty());
  return true;
}

bool GRPCONSOLE::Print(const XCHAR* text)
{
  if (!ready || !mutex)
    return false;
  {
    const XMUTEXLOCK lock(mutex);
    if (!Queue(text))
      return false;
  }
  // Announced without the lock, which an observer that deletes the console would take along.
  Publish(GRPMSG_ATTACHED);
  return true;
}

bool GRPCONSOLE::PrintWithLevel(uint32_t level, const XCHAR* text)
{
  if (const GRPCOLOR* levelcolor = levelcolors.Get(level))
    SetColor(*levelcolor);
  return Print(text);
}

bool GRPCONSOLE::PrintColor(const GRPCOLOR& value, const XCHAR* text)
{
  SetColor(value);
  return Print(text);
}

uint32_t GRPCONSOLE::GetPendingCount()
{
  const XMUTEXLOCK lock(mutex);
  return pending.GetSize();
}

bool GRPCONSOLE::Update()
{
  if (!mutex || !ready)
    return false;
  const XMUTEXLOCK lock(mutex);
  if (firstline != laidoutline)
    LayoutLines();
  const GRPCOLOR current = color;
  // Calls out to nothing: each line is new and this console its only observer; a failed one is unlisted.
  for (uint32_t index = 0; index < pending.GetSize(); index++)
  {
    PRINTABLE* record = pending.FastGet(index);
    SetColor(record->color);
    AddLine(record->text.Get());
    delete record;
  }
  pending.DeleteAll();
  color = current;
  return true;
}

GRPMATERIAL* GRPCONSOLE::GetLineMaterial(const GRPCOLOR& value)
{
  for (uint32_t index = 0; index < materials.GetSize(); index++)
    if (materials.GetKey(index) == value)
      return materials.GetElement(index);
  return nullptr;
}

bool GRPCONSOLE::AddLine(const XCHAR* text)
{
  if (!scene)
    return false;
  scene->Lock();
  GRPMATERIAL* material = GetLineMaterial(color);
  if (!material)
  {
    material = new (std::nothrow) GRPMATERIAL();
    GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
    if (!material || !library || !materials.Add(color, material))
    {
      delete material;
      scene->Unlock();
      return false;
    }
    material->GetAttributes().SetDiffuse(color);
    if (!library->AddMaterial(material))
    {
      // The library refuses a second material of the same name: it keeps the one it has.
      materials.Delete(color);
      delete material;
      scene->Unlock();
      return false;
    }
  }
  GRPTEXTELEMENT* line = new (std::nothrow) GRPTEXTELEMENT();
  GRPNODE* node = line ? scene->CreateNode() : nullptr;
  if (!node)
  {
    delete line;
    scene->Unlock();
    return false;
  }
  line->SetAlign(GRPTEXTALIGN_LEFT);
  line->SetNode(node);
  line->SetParent(node);
  line->SetFont(font);
  line->SetProgram(textprogram);
  line->SetText(text);
  node->SetMaterial(material);
  node->GetMaterialAttributes()->SetDiffuse(color);
  line->SetColor(color);
  node->SetScale(scale, scale, 1.0f);
  node->SetPosition(0.0f, -static_cast<float>(lines.GetSize()) * lineheight, 0.0f);
  if (textnode)
    node->LinkTo(textnode);
  line->Update(true);
  // Watched, so that a line deleted by anyone leaves the list and the passes.
  if (!line->AddObserver(this) || !scene->AddToMainPass(line) || !lines.Add(line))
  {
    DeleteLine(line);
    scene->Unlock();
    return false;
  }
  if (autoscroll)
    ScrollToEnd();
  linesadded++;
  scene->Unlock();
  return true;
}

void GRPCONSOLE::Append(const XCHAR* text)
{
  if (!text)
    return;
  GRPTEXTELEMENT* last = lines.IsEmpty() ? nullptr : dynamic_cast<GRPTEXTELEMENT*>(lines.GetLast());
  if (!last)
  {
    if (lines.IsEmpty())
      AddLine(text);
    return;
  }
  XSTRING combined(last->GetText());
  XSTRING rest;
  if (text[0] == BACKSPACE)
  {
    if (combined.GetSize())
      combined.DeleteCharacters(combined.GetSize() - 1, 1);
    last->SetText(combined);
  }
  else
  {
    combined.Add(text);
    XSTRING fitted;
    if (font)
      font->FitText(2.0f * halfwidth / scale, &combined, &fitted, &rest);
    else
      fitted.Set(combined);
    last->SetText(fitted);
  }
  // The line announces its new mesh, and the print of the rest announces itself: an observer of
  // either may delete the console.
  GRPWATCH watch(this);
  last->Update(true);
  if (!watch.IsGone() && !rest.IsEmpty())
    Print(WithoutLeadingLineFeed(rest).Get());
}

void GRPCONSOLE::LayoutLines()
{
  if (firstline < 0)
    firstline = 0;
  endline = firstline + visiblelines;
  for (uint32_t index = 0; index < lines.GetSize(); index++)
  {
    GRPELEMENT* line = lines.FastGet(index);
    const int32_t position = static_cast<int32_t>(index);
    if (GRPNODE* node = line->GetNode())
    {
      node->SetPosition(0.0f, static_cast<float>(firstline - position) * lineheight, 0.0f);
      node->SetVisible(position >= firstline && position < endline);
    }
  }
  laidoutline = firstline;
}

void GRPCONSOLE::ScrollToEnd()
{
  const int32_t end = static_cast<int32_t>(lines.GetSize()) + 1 - visiblelines;
  firstline = end > 0 ? end : 0;
}

void GRPCONSOLE::DeleteLine(GRPELEMENT* line)
{
  // Out of every pass first: a pass must never draw a line that is gone.
  if (scene)
    scene->RemoveFromPasses(line);
  line->RemoveObserver(this);
  GetElements()->Delete(line);
  // The line announces its end: an observer may delete its node, or the console (the node, which the
  // console would have deleted with the line, still goes).
  GRPNODE* node = line->GetNode();
  GRPWATCH nodewatch(node);
  delete line;
  if (node && !nodewatch.IsGone())
  {
    node->Detach();
    delete node;
  }
}

bool GRPCONSOLE::DeleteAll(XVECTOR<GRPELEMENT*>& list)
{
  // The first at a time, taken off the list before it goes; as many as the list held (one added
  // meanwhile stays). The list is read again at every step: an observer told of a line's end may
  // delete another (the console hears of it) or the console.
  GRPWATCH watch(this);
  for (uint32_t left = list.GetSize(); left > 0 && !list.IsEmpty(); left--)
  {
    GRPELEMENT* line = list.FastGet(0);
    list.DeleteIndex(0);
    DeleteLine(line);
    if (watch.IsGone())
      return false;
  }
  return true;
}

bool GRPCONSOLE::RemoveLines()
{
  {
    const XMUTEXLOCK lock(mutex);
    linesadded = 0;
    pending.DeleteContents();
    pending.DeleteAll();
  }
  return DeleteAll(lines);
}

bool GRPCONSOLE::Clear()
{
  if (!RemoveLines())
    return true;
  firstline = 0;
  laidoutline = 0;
  const GRPBB current(rect);
  SetRect(&current);
  return true;
}

bool GRPCONSOLE::AddObject(GRPOBJECT* object)
{
  if (!object || object->GetElements()->IsEmpty() || !scene)
    return false;
  GRPELEMENT* element = object->GetElements()->Get(0);
  lines.Add(element);
  object->GetElements()->DeleteIndex(0);
  element->RemoveObserver(object);
  // The element and its node are the console's from now on, deleted with the line: the object, which
  // would delete them too, lists neither of them any more.
  if (GRPTEXTELEMENT* text = dynamic_cast<GRPTEXTELEMENT*>(element))
    while (object->GetTexts()->Delete(text))
      ;
  GRPNODE* node = element->GetNode();
  if (node)
  {
    while (object->GetNodes()->Delete(node))
      ;
    node->Detach();
    if (GetNode())
      node->LinkTo(GetNode());
    XSTRING name;
    name.Format(XT("Line %d"), static_cast<int32_t>(lines.GetSize()));
    node->SetName(name.Get());
    if (GRPNODE* objectnode = object->GetNode())
    {
      node->SetPosition(objectnode->GetPosition()->x, objectnode->GetPosition()->y,
                        objectnode->GetPosition()->z);
      node->SetScale(objectnode->GetScale()->x, objectnode->GetScale()->y, objectnode->GetScale()->z);
    }
    node->SetMaterial(GetLineMaterial(color));
  }
  AddElement(element);
  return scene->AddToMainPass(element);
}

void GRPCONSOLE::OnScreenResize()
{
  const GRPBB current(rect);
  SetRect(&current);
  if (backgroundnode)
    backgroundnode->SetScale(1.0f, 1.0f / GetAspectRatio(), 1.0f);
  // The lines leave the passes as well as the console before they are deleted: the next frame must
  // not draw a line that is gone.
  DeleteAll(lines);
}

void GRPCONSOLE::HandleEvent(XEVENT* event)
{
  if (event && event->GetType() == GRPSCREENEVENT_RESIZED)
    OnScreenResize();
}

bool GRPCONSOLE::Notify(int32_t code, GRPSUBJECT* subject)
{
  // The scene ends, owned or not, and deletes the console next: the console lets go of it (its passes
  // have let go of the lines already). Matched by address: the scene may be half destroyed.
  if (code == GRPMSG_DESTROYED && subject && subject == static_cast<GRPSUBJECT*>(scene))
  {
    scene = nullptr;
    ownsscene = false;
    return true;
  }
  if (code == GRPMSG_DESTROYED && subject)
  {
    Forget(lines, subject);
    if (Forget(decorations, subject) && subject == static_cast<GRPSUBJECT*>(background))
      background = nullptr;
  }
  if (code == GRPMSG_ATTACHED && subject && subject->GetSubjectType() == GRPSUBJECTTYPE_SCENE &&
      subject != scene && screen)
  {
    GRPSCENE* other = dynamic_cast<GRPSCENE*>(subject);
    if (other && other->GetRenderer() && scene)
      other->GetRenderer()->AddScene(scene);
    return false;
  }
  switch (code)
  {
  case GRPCONSOLE_SCROLLUP:
    ScrollUp();
    break;
  case GRPCONSOLE_SCROLLDOWN:
    ScrollDown();
    break;
  case GRPCONSOLE_SCROLLTOTOP:
    ScrollToTop();
    break;
  case GRPCONSOLE_SCROLLTOEND:
    ScrollToEnd();
    break;
  default:
    // The object's own bookkeeping of its elements and nodes.
    return GRPOBJECT::Notify(code, subject);
  }
  return true;
}

bool GRPCONSOLE::Forget(XVECTOR<GRPELEMENT*>& list, GRPSUBJECT* subject)
{
  for (uint32_t index = list.GetSize(); index > 0; index--)
  {
    GRPELEMENT* element = list.FastGet(index - 1);
    if (static_cast<GRPSUBJECT*>(element) != subject)
      continue;
    list.DeleteIndex(index - 1);
    // Matched by address, and taken out of the passes by address: it is half destroyed.
    if (scene)
      scene->RemoveFromPasses(element);
    return true;
  }
  return false;
}
