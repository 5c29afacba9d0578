#include "Fistgale.h"

#include "AILogic.h"
#include "CharacterController.h"
#include "CharacterController2.h"
#include "GRPApplicationConfig.h"
#include "GRPBackgroundPass.h"
#include "GRPCamera.h"
#include "GRPColor.h"
#include "GRPFile3D.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPRenderer.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "GRPWidget.h"
#include "GRPWidgetPage.h"
#include "GRPWidgetPass.h"
#include "INPDevice.h"
#include "SNDElement.h"
#include "SNDFactory.h"
#include "XFactory.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XThread.h"

#include <algorithm>
#include <new> // Required for: std::nothrow

namespace
{
// The load thread's group.
constexpr int32_t LOADTHREADGROUP = 0;

// Where the fighters stand and how they are turned: each faces the other.
struct PLACEMENT
{
  float x;
  float turn; // degrees about y
};
constexpr PLACEMENT BRUTEPLACEMENT = {-100.0f, 90.0f};
constexpr PLACEMENT GIRLPLACEMENT = {100.0f, 270.0f};
constexpr float FIGHTERDEPTH = 50.0f;
constexpr float FIGHTERSCALE = 0.4f;
constexpr float ARENASCALE = 0.12f;

// How the fighters and the arena are read: everything the files hold, the fighters with every
// diagnostic but the verbose ones, the arena with the first only.
constexpr uint32_t FIGHTERLOGFLAGS = 63;
constexpr uint32_t ARENALOGFLAGS = 1;
constexpr int32_t NOSTACKID = 0;

// The brute and the girl.
constexpr uint32_t FIGHTERCOUNT = 2;

// The fighters' names in the log, in the order of the fighters.
const XCHAR* const FIGHTERNAMES[] = {XT("brute"), XT("girl")};

// The page draws last: after the title's backdrop, which fills what nothing else drew (its pass has
// priority GRPPASSPRIORITY_BACKGROUND), and over the fight.
constexpr int32_t OVERLAYPRIORITY = 1000;

// The bar whose width is the life; every other bar shows the damage.
constexpr const XCHAR* LIFEBAR = XT("rightlife");

// Puts the object's root node at its place; false when it has none.
bool Place(GRPOBJECT* object, const PLACEMENT& placement)
{
  GRPNODE* root = object ? object->GetNode() : nullptr;
  if (!root)
    return false;
  root->SetScale(FIGHTERSCALE);
  root->SetRotation(0.0f, placement.turn, 0.0f);
  root->SetPosition(placement.x, 0.0f, FIGHTERDEPTH);
  return true;
}

// The title images: file in the graphics folder and the name the material library keeps it under.
struct TITLEIMAGE
{
  const XCHAR* file;
  const XCHAR* name;
};
const TITLEIMAGE TITLEIMAGES[] = {
    {XT("city.jpg"), XT("city")},
    {XT("fistgale.png"), XT("fistgale")},
    {XT("noise.png"), XT("noise")},
    {XT("fistgale2.png"), XT("fistgale2")},
};

// The title program draws a full-screen plane at the far depth, so it fills only what nothing else
// drew.
const char TITLEVERTEXSHADER[] = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;

varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;

void main()
{
  v_position = vec4(a_position, 1.0);
  v_texCoord = a_texCoord;
  gl_Position = v_position.xyww;
}
)";

// A flame rising from the bottom of the city backdrop, made of noise read from the noise image; the
// title over it by its alpha, and the message, once "start" is 1.0, pulsing with the title time.
const char TITLEFRAGMENTSHADER[] = R"(
uniform sampler2D textureChannel1;
uniform sampler2D textureChannel2;
uniform sampler2D textureChannel3;
uniform sampler2D textureChannel4;
uniform mat4 materialDataMat;
uniform float iGlobalTime;
uniform float start;

varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;

// Value noise: two lattice values of the 256 x 256 noise image, the green one and the red one
// (offset by 37, 17 per unit of z), mixed by the smoothed fraction of z; -1 to 1.
float noise(vec3 x)
{
  vec3 p = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  vec2 uv = p.xy + vec2(37.0, 17.0) * p.z + f.xy;
  vec2 values = texture2D(textureChannel3, (uv + 0.5) / 256.0, x.x).yx;
  return mix(values.x, values.y, f.z) * 2.0 - 1.0;
}

void main()
{
  float t = iGlobalTime;
  vec2 uv = v_texCoord;

  float nx = 0.0;
  float ny = 0.0;
  for (int i = 1; i < 20; i++)
  {
    float w = float(i) / 19.0;
    float s = float(i * i);
    float d = (1.0 - w) * 0.1;
    nx += noise(vec3(uv.x * s - t * w, uv.y * 0.4 * s - w * t * 10.0, 0.0)) * d * 2.0;
    ny += noise(vec3(uv.x * s + t * w, uv.y * 0.4 * s - w * t * 10.0, t * w / s)) * d;
  }

  float shape = clamp(sin((uv.x + nx) * 3.1416) - (uv.y + ny) + 0.01, 0.0, 1.0);
  vec3 flame = pow(shape, 3.0) * vec3(50.0, 5.0, 1.0);
  flame = flame / (1.0 + flame);
  flame = clamp(pow(flame, vec3(1.0 / 2.2)), 0.0, 1.0);

  vec4 color = texture2D(textureChannel1, uv) + vec4(flame, 1.0);
  vec4 title = texture2D(textureChannel2, uv);
  color = mix(color, title, title.a);
  vec4 message = texture2D(textureChannel4, uv);
  color = mix(color, message, min(start, message.a * abs(sin(t * 0.01))));
  gl_FragColor = color;
}
)";
} // namespace

FISTGALE::FISTGALE()
{
  Clean();
}

FISTGALE::~FISTGALE()
{
  UnLoadResources();
}

bool FISTGALE::Configure()
{
  Output(XT("Initializing"));
  SetIniExtraValues(0, 0, 1);
  SetTitle(XT("Fistgale"));
  SetPosition(0, 0);
  SetResolution(640, 480);
  SetFullScreen(false);
  SetApplicationKey(XT("fistgale"));
  return true;
}

bool FISTGALE::LoadResources()
{
  Output(XT("Loading Sound"));
  SetGameState(FISTGALESTATE_LOADING);
  CreateOverlay();

  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
    loadthread = factory->CreateThread(LOADTHREADGROUP, nullptr, LoadThread, this);
  // Without its thread the game cannot load: it stays on the title, as after a failed load.
  if (!loadthread || !loadthread->Ini(true))
  {
    Output(XT("...Failed : %s"), XT("load thread"));
    SetGameState(FISTGALESTATE_FAILED);
  }
  return true;
}

bool FISTGALE::UnLoadResources()
{
  DeleteLoadThread();
  DeletePass(backgroundpass);
  backgroundpass = nullptr;
  DeletePass(widgetpass);
  widgetpass = nullptr;
  lifebars[0] = nullptr;
  lifebars[1] = nullptr;
  DeleteFighters();
  return true;
}

bool FISTGALE::OnUpdate()
{
  switch (GetGameState())
  {
  case FISTGALESTATE_LOADING:
    AdvanceTitleTime();
    return true;
  case FISTGALESTATE_LOADED:
    if (GetKeyboard() && GetKeyboard()->GetButtonState(INPBUTTON_ID_SPACE) == INPBUTTON_STATE_RELEASED)
      SetGameState(FISTGALESTATE_STARTING);
    SetTitleUniform("start", 1.0f);
    AdvanceTitleTime();
    return true;
  case FISTGALESTATE_STARTING:
    StartFight();
    StartFightSounds();
    Output(XT("Fight"));
    SetGameState(FISTGALESTATE_FIGHT);
    return true;
  case FISTGALESTATE_FIGHT:
    if (GetKeyboard() && GetKeyboard()->GetButtonState(INPBUTTON_ID_ESCAPE) == INPBUTTON_STATE_RELEASED)
      return false;
    Fight();
    return true;
  default:
    return true;
  }
}

bool FISTGALE::CreateOverlay()
{
  Output(XT("CreateOverlay"));

  GRPMATERIALLIBRARY* materials = GRPMATERIALLIBRARY::GetInstance();
  for (const TITLEIMAGE& image : TITLEIMAGES)
  {
    XPATH path;
    path.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, image.file);
    if (!materials || !materials->Load(path.Get(), image.name, 1, -1))
    {
      Output(XT("...Failed : %s"), image.file);
      return false;
    }
  }

  AddTitleProgram();

  // The backdrop on the material's first unit, then the title, the noise and the message.
  GRPMATERIAL* city = materials->FindMaterial(XT("city"));
  if (city)
  {
    city->AddLayer(1, materials->FindTexture(XT("fistgale")));
    city->AddLayer(2, materials->FindTexture(XT("noise")));
    city->AddLayer(3, materials->FindTexture(XT("fistgale2")));
  }

  GRPBACKGROUNDPASS* pass = new (std::nothrow) GRPBACKGROUNDPASS(XT("background"));
  if (pass)
  {
    pass->SetMaterial(city);
    pass->SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByName(XT("FISTGALE")));
  }

  // The page is read at the pass's first drawing; the pass draws over what is there.
  widgetpass = new (std::nothrow) GRPWIDGETPASS();
  if (widgetpass)
  {
    widgetpass->CreatePage(FISTGALE_INTERFACE);
    widgetpass->SetClearMask(0);
    widgetpass->SetPriority(OVERLAYPRIORITY);
  }

  GRPSCENE* scene = GetMainScene();
  if (scene && scene->GetRenderer())
    scene->GetRenderer()->SetClearColor(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  SetTitleUniform("start", 0.0f);
  if (scene && pass)
    scene->AddPass(pass, false);
  if (scene && widgetpass)
    scene->AddPass(widgetpass, false);

  Output(XT("...Success"));
  backgroundpass = pass;
  return true;
}

bool FISTGALE::AddTitleProgram()
{
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  if (!library)
    return false;
  if (library->GetProgramByName(XT("FISTGALE")))
    return true;
  return library->AddProgram(FISTGALE_TITLEPROGRAM, "FISTGALE", "FISTGALE", TITLEVERTEXSHADER,
                             TITLEFRAGMENTSHADER, "");
}

void FISTGALE::LoadThread(void* param)
{
  FISTGALE* game = static_cast<FISTGALE*>(param);
  if (!game)
    return;
  const bool loaded = (!GRPAPPLICATIONCONFIG::GetGlobalSoundActive() || game->LoadSounds()) &&
                      game->LoadFighters() && game->LoadArena();
  // Nothing of a partial load reaches the scene: it goes here, before the main thread may look.
  if (!loaded)
    game->DeleteFighters();
  // The state goes last: the main thread reads it once per frame.
  game->SetGameState(loaded ? FISTGALESTATE_LOADED : FISTGALESTATE_FAILED);
  // The body runs once; the thread cannot wait for its own end, it ends when the body returns.
  if (game->loadthread)
    game->loadthread->Exit();
}

bool FISTGALE::LoadFighters()
{
  GRPOBJECT* brute = LoadFighter(FISTGALE_BRUTE);
  if (!brute)
    return false;
  GRPOBJECT* girl = LoadFighter(FISTGALE_GIRL);
  if (!girl)
  {
    delete brute;
    return false;
  }
  if (!AddFighters(brute, girl))
  {
    Output(XT("Failed:%s"), XT("fighter controllers"));
    delete brute;
    delete girl;
    return false;
  }
  return true;
}

GRPOBJECT* FISTGALE::LoadFighter(const XCHAR* file)
{
  GRPOBJECT* fighter = LoadObject(nullptr, file, GRPFILE3D_LOADFLAG_ALL, FIGHTERLOGFLAGS, NOSTACKID);
  // A description the reader takes without complaint may still give no one to fight: without a root
  // node or a logic controller the fighter's controller has nothing to move or to ask.
  AI::LOGIC* logic = fighter ? fighter->GetLogic() : nullptr;
  if (!fighter || !fighter->GetNode() || !logic || !logic->GetControllers()->Get(0))
  {
    Output(XT("Failed:%s"), file);
    delete fighter;
    return nullptr;
  }
  Output(XT("Loaded:%s"), file);
  return fighter;
}

bool FISTGALE::LoadArena()
{
  GRPOBJECT* arena = LoadObject(nullptr, FISTGALE_ARENA, GRPFILE3D_LOADFLAG_ALL, ARENALOGFLAGS, NOSTACKID);
  if (!arena || !AddArena(arena))
  {
    Output(XT("Failed:%s"), FISTGALE_ARENA);
    delete arena;
    return false;
  }
  Output(XT("Loaded:%s"), FISTGALE_ARENA);
  return true;
}

bool FISTGALE::AddFighters(GRPOBJECT* brute, GRPOBJECT* girl)
{
  if (!brute || !girl || !brute->GetNode() || !girl->GetNode())
    return false;
  CHARACTERCONTROLLER* left = new (std::nothrow) CHARACTERCONTROLLER();
  CHARACTERCONTROLLER* right = new (std::nothrow) CHARACTERCONTROLLER2();
  if (!left || !right || !fighters.Add(left))
  {
    delete left;
    delete right;
    return false;
  }
  if (!fighters.Add(right))
  {
    fighters.Delete(left);
    delete left;
    delete right;
    return false;
  }
  Place(brute, BRUTEPLACEMENT);
  left->SetObject(brute);
  left->Init();
  Place(girl, GIRLPLACEMENT);
  right->SetObject(girl);
  right->Init();
  right->SetOpponent(left);
  right->GetLifeBarName()->Set(XT("rightlife"));
  left->SetOpponent(right);
  left->GetLifeBarName()->Set(XT("leftlife"));
  objects.Add(brute);
  objects.Add(girl);
  return true;
}

bool FISTGALE::AddArena(GRPOBJECT* arena)
{
  if (!arena || !arena->GetNode())
    return false;
  arena->GetNode()->SetScale(ARENASCALE);
  return objects.Add(arena);
}

void FISTGALE::Fight()
{
  // The controller's update and the logic's publish to observers, which may delete a fighter (the
  // scene's), give a controller another one, or take a controller off the game and delete it: the walk
  // visits the controllers the game still holds, and each step asks its controller for its fighter again
  // after every call. The game itself is the process entry's, and goes with none of them.
  GRPWALK<XVECTOR<CHARACTERCONTROLLER*>> walk(nullptr, fighters);
  while (CHARACTERCONTROLLER* fighter = walk.Next())
  {
    const GRPWATCH watch(fighter);
    UpdateLifeBar(fighter);
    fighter->Update();
    GRPOBJECT* object = watch.IsGone() ? nullptr : fighter->GetObject();
    if (object && object->GetLogic())
      object->GetLogic()->Update(nullptr);
    if (!watch.IsGone())
      MeasureDistance(fighter);
  }
  ReportLives();
}

void FISTGALE::MeasureDistance(CHARACTERCONTROLLER* fighter)
{
  CHARACTERCONTROLLER* opponent = fighter->GetOpponent();
  GRPNODE* own = fighter->GetObject() ? fighter->GetObject()->GetNode() : nullptr;
  GRPNODE* other = (opponent && opponent->GetObject()) ? opponent->GetObject()->GetNode() : nullptr;
  if (own && other)
  {
    fighter->GetDistance()->Set(other->GetPosition()->x - own->GetPosition()->x,
                                other->GetPosition()->y - own->GetPosition()->y,
                                other->GetPosition()->z - own->GetPosition()->z);
  }
}

bool FISTGALE::UpdateLifeBar(CHARACTERCONTROLLER* fighter)
{
  // Without its page (an image of the title or the page itself failed) the fight runs without bars.
  const int32_t index = fighter ? fighters.Find(fighter) : -1;
  GRPWIDGET* bar = (index >= 0 && static_cast<uint32_t>(index) < FIGHTERCOUNT) ? lifebars[index] : nullptr;
  GRPWIDGET* parent = bar ? bar->GetParent() : nullptr;
  if (!parent || fighter->GetMaxLife() <= 0)
    return false;
  const float share = static_cast<float>(fighter->GetLife()) / static_cast<float>(fighter->GetMaxLife());
  const bool life = fighter->GetLifeBarName()->Compare(LIFEBAR) == 0;
  bar->GetBox().width = (life ? share : 1.0f - share) * parent->GetBox().width;
  bar->AddDirty(GRPWIDGETDIRTY_RESIZED);
  return true;
}

void FISTGALE::ReportLives()
{
  const uint32_t count = std::min<uint32_t>(fighters.GetSize(), 2);
  for (uint32_t index = 0; index < count; index++)
  {
    const int32_t life = fighters.Get(index)->GetLife();
    if (life == reportedlife[index])
      continue;
    reportedlife[index] = life;
    Output(XT("%s life %d"), FIGHTERNAMES[index], life);
    if (life == 0)
      Output(XT("Knock-out:%s"), FIGHTERNAMES[index]);
  }
}

bool FISTGALE::LoadSounds()
{
  SNDFACTORY* sound = SNDFACTORY::GetInstance();
  if (!sound)
    return true;
  XPATH folder;
  folder.Create(XPATHSMANAGERSECTIONTYPE_SOUNDS, 0);
  const XCHAR* const files[2] = {FISTGALE_TITLEMUSIC, FISTGALE_FIGHTMUSIC};
  for (int index = 0; index < 2; index++)
  {
    if (!sound->AddFile(folder, files[index], false) || !(music[index] = sound->GetFile(files[index], false)))
    {
      Output(XT("...Failed : %s"), files[index]);
      return false;
    }
  }
  // Without the call the fight starts silently.
  startsound = sound->AddFile(folder, FISTGALE_STARTSOUND, false);
  music[0]->SetLoop(true);
  music[1]->SetLoop(true);
  sound->PlaySound(music[0]);
  return true;
}

void FISTGALE::StartFightSounds()
{
  SNDFACTORY* sound = SNDFACTORY::GetInstance();
  if (!sound || !GRPAPPLICATIONCONFIG::GetGlobalSoundActive())
    return;
  sound->StopSound(music[0]);
  sound->PlaySound(music[1]);
  if (startsound)
    sound->PlaySound(startsound);
}

void FISTGALE::SetTitleUniform(const char* name, float value)
{
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  GRPSHADERPROGRAM* program = library ? library->GetProgramByName(XT("FISTGALE")) : nullptr;
  if (program)
    program->SetUniformFloat(name, value);
}

void FISTGALE::AdvanceTitleTime()
{
  SetTitleUniform("iGlobalTime", titletime);
  titletime += 1.0f;
}

void FISTGALE::FindLifeBars()
{
  // The pass read its page at its first drawing, frames ago; the page stays as read. Each bar is
  // watched: whoever deletes it (the page, an observer of what the fight publishes) leaves the fighter
  // without a bar.
  GRPWIDGETPAGE* page = widgetpass ? widgetpass->GetCurrentPage() : nullptr;
  for (uint32_t index = 0; index < FIGHTERCOUNT; index++)
  {
    if (lifebars[index])
      RemoveSubject(lifebars[index]);
    CHARACTERCONTROLLER* fighter = index < fighters.GetSize() ? fighters.Get(index) : nullptr;
    lifebars[index] = (page && fighter) ? page->FindWidget(fighter->GetLifeBarName()->Get()) : nullptr;
    if (lifebars[index] && !SubscribeTo(lifebars[index]))
      lifebars[index] = nullptr;
  }
}

bool FISTGALE::Notify(int32_t code, GRPSUBJECT* subject)
{
  // Matched by address: the widget or object is half destroyed (the objects listed are whole).
  if (code == GRPMSG_DESTROYED && subject)
  {
    for (GRPWIDGET*& bar : lifebars)
    {
      if (bar && subject == static_cast<GRPSUBJECT*>(bar))
      {
        bar = nullptr;
        return true;
      }
    }
    for (uint32_t index = 0; index < objects.GetSize(); index++)
      if (subject == static_cast<GRPSUBJECT*>(objects.FastGet(index)))
      {
        objects.DeleteIndex(index);
        return true;
      }
  }
  return OSTREL::Notify(code, subject);
}

void FISTGALE::StartFight()
{
  FindLifeBars();
  GRPSCENE* scene = GetMainScene();
  if (!scene)
    return;
  // From here the scene owns the objects. Each one it takes is told so and its elements go to the
  // current pass: what that reaches may delete the scene or any of the objects. The game follows them
  // (Notify forgets one that goes) and hands over those still listed; once the scene went, those it
  // took went with it and the others stay the game's.
  for (uint32_t index = 0; index < objects.GetSize(); index++)
    SubscribeTo(objects.Get(index));
  const GRPWATCH scenewatch(scene);
  GRPWALK<XVECTOR<GRPOBJECT*>> walk(nullptr, objects);
  while (GRPOBJECT* object = walk.Next())
  {
    scene->Add(object);
    if (scenewatch.IsGone())
      return;
  }
  shown = true;
  GRPOBJECT* arena = objects.GetLast();
  if (arena && arena->GetCurrentCamera())
    scene->SetCurrentCamera(arena->GetCurrentCamera());

  // The title leaves the scene's passes; the pass itself stays the game's until the end.
  if (!backgroundpass)
    return;
  scene->Lock();
  scene->GetPasses()->Delete(backgroundpass);
  scene->Unlock();
}

void FISTGALE::DeleteLoadThread()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!loadthread || !factory)
    return;
  // Deleting the thread waits for a body that is still loading.
  factory->DeleteThread(LOADTHREADGROUP, loadthread);
  loadthread = nullptr;
}

void FISTGALE::DeletePass(GRPPASS* pass)
{
  if (!pass)
    return;
  // Out of the scene first, which would otherwise draw it once more.
  GRPSCENE* scene = GetMainScene();
  if (scene)
  {
    scene->Lock();
    scene->GetPasses()->Delete(pass);
    scene->Unlock();
  }
  delete pass;
}

void FISTGALE::DeleteFighters()
{
  fighters.DeleteContents();
  if (!shown)
    objects.DeleteContents();
  objects.DeleteAll();
}

void FISTGALE::Clean()
{
  loadthread = nullptr;
  backgroundpass = nullptr;
  widgetpass = nullptr;
  shown = false;
  gamestate.store(FISTGALESTATE_LOADING);
  titletime = 0.0f;
  reportedlife[0] = CHARACTERCONTROLLER_LIFE;
  reportedlife[1] = CHARACTERCONTROLLER_LIFE;
  lifebars[0] = nullptr;
  lifebars[1] = nullptr;
  music[0] = nullptr;
  music[1] = nullptr;
  startsound = nullptr;
}
