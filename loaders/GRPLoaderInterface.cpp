#include "GRPLoaderInterface.h"

#include "GRPCamera.h"
#include "GRPConsole.h"
#include "GRPElement.h"
#include "GRPFrameStatistics.h"
#include "GRPLoader.h"
#include "GRPLoaderTask.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectLibrary.h"
#include "GRPPass.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPTexture.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <new>

namespace
{
// The whole percent last written to a program; shared by every loading screen.
std::atomic<int32_t> lastwritten{0};

// The colour, depth and stencil bits of the main pass's clear.
constexpr uint32_t FULLCLEAR = 0x4500;

void SetUniform2(GRPSHADERPROGRAM* program, const char* name, float x, float y)
{
  const int32_t handle = program->GetHandle();
  if (handle <= 0)
    return;
  const GLint location = glGetUniformLocation(static_cast<GLuint>(handle), name);
  if (location == -1)
    return;
  GRPSHADERPROGRAM::UseTemporarily(handle);
  glUniform2f(location, x, y);
  GRPSHADERPROGRAM::RestoreCurrent();
}
} // namespace

GRPLOADERINTERFACE::GRPLOADERINTERFACE()
{
  GRPLOADERINTERFACE::Clean();
  if (GRPOBJECTLIBRARY* library = GRPOBJECTLIBRARY::GetInstance())
    loader = library->GetLoader();
  SubscribeTo(loader);
}

GRPLOADERINTERFACE::GRPLOADERINTERFACE(GRPSCENE* target, const XCHAR* imagename, GRPSHADERPROGRAM* shader)
{
  GRPLOADERINTERFACE::Clean();
  scene = target;
  if (scene)
    SubscribeTo(scene);
  image.Set(imagename);
  program = shader;
  if (GRPOBJECTLIBRARY* library = GRPOBJECTLIBRARY::GetInstance())
    loader = library->GetLoader();
  SubscribeTo(loader);
}

GRPLOADERINTERFACE::~GRPLOADERINTERFACE()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  UnsubscribeAll();
  TakeDown();
}

void GRPLOADERINTERFACE::Clean()
{
  progress = 0.0f;
  image.Empty();
  loader = nullptr;
  scene = nullptr;
  plane = nullptr;
  planenode = nullptr;
  program = nullptr;
  console = nullptr;
  aborted = false;
  finished = false;
}

void GRPLOADERINTERFACE::SetConsole(GRPCONSOLE* value)
{
  if (console && console != value)
    RemoveSubject(console);
  console = value;
  SubscribeTo(console);
  if (loader)
    loader->SetHandler(value);
}

void GRPLOADERINTERFACE::TakeDown()
{
  if (!plane)
    return;
  if (scene)
    scene->RemoveFromPasses(plane);
  GRPELEMENT* element = plane;
  GRPNODE* node = planenode;
  plane = nullptr;
  planenode = nullptr;
  delete element;
  delete node;
}

bool GRPLOADERINTERFACE::Ini()
{
  TakeDown();
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  plane = builder ? builder->CreatePlane(1, false) : nullptr;
  if (!plane)
    return false;
  planenode = new (std::nothrow) GRPNODE();
  if (!planenode)
  {
    delete plane;
    plane = nullptr;
    return false;
  }
  plane->SetNode(planenode);
  planenode->SetScale(1.0f);
  plane->SetName(XT("LoaderScreenPlane"));
  planenode->SetName(XT("LoaderScreenPlaneNode"));

  if (!program)
    if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
      program = library->GetProgramByKey("LDB");
  // The scene's screen as it is now: the scene may have gone, and its screen with it.
  GRPSCREEN* screen = scene ? scene->GetScreen() : nullptr;
  if (program && screen)
  {
    SetUniform2(program, "iResolution", static_cast<float>(screen->GetWidth()),
                static_cast<float>(screen->GetHeight()));
    program->SetUniformFloat("iGlobalTime", 0.0f);
    plane->SetProgram(program);
  }

  GRPMATERIALLIBRARY* materials = GRPMATERIALLIBRARY::GetInstance();
  XSTRING graphics;
  if (XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance())
    paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, graphics);
  if (materials && !image.IsEmpty())
  {
    materials->SetResourcePath(XPATH(graphics));
    XPATH imagepath(graphics);
    imagepath.Slash_Add();
    imagepath.Add(image);
    if (materials->Load(imagepath.Get(), image.Get(), 1, -1) == GRPMATERIALLIBRARY_LOAD_FAILED)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error loading Texture data : %s"), image.Get());
    GRPMATERIAL* material = materials->GetMaterial(image.Get());
    GRPTEXTURE* texture = material ? material->GetLayer(GRPMATERIAL_LAYER_BASE) : nullptr;
    if (texture)
    {
      if (program)
        SetUniform2(program, "textureSize0", texture->GetWidth(), texture->GetHeight());
      if (scene && scene->GetMainPass())
        scene->GetMainPass()->SetClearMask(FULLCLEAR);
      planenode->SetMaterial(material);
      plane->SetTransparent(true);
    }
  }
  if (scene && scene->GetCurrentCamera())
    scene->GetCurrentCamera()->SetPosition(0.0f, 0.0f, 1.0f);
  if (!loader)
    if (GRPOBJECTLIBRARY* library = GRPOBJECTLIBRARY::GetInstance())
      loader = library->GetLoader();
  SubscribeTo(loader);
  SubscribeTo(scene);
  if (scene)
    scene->AddToMainPass(plane);
  return true;
}

bool GRPLOADERINTERFACE::AddTask(const XCHAR* path)
{
  if (!loader)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Unable to add task, loader is not defined"));
    return false;
  }
  GRPLOADERTASK* task = loader->CreateTask(path);
  if (!task)
    return false;
  if (!loader->AddTask(task))
  {
    delete task;
    return false;
  }
  return true;
}

bool GRPLOADERINTERFACE::Update()
{
  if (!program || !program->IsLinked() || !(GRPFRAMESTATISTICS::GetCounters().totalframes & 1))
    return true;
  const float current = progress;
  const int32_t whole = static_cast<int32_t>(current);
  if (whole == lastwritten)
    return true;
  program->SetUniformFloat("iProgress", current / 100.0f);
  lastwritten = whole;
  return true;
}

bool GRPLOADERINTERFACE::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (!subject)
    return true;
  // A subject going away is half destroyed: it is matched by address, never asked what it is.
  if (code == GRPMSG_DESTROYED)
  {
    if (subject == static_cast<GRPSUBJECT*>(scene))
      scene = nullptr;
    if (subject == static_cast<GRPSUBJECT*>(loader))
      loader = nullptr;
    if (subject == static_cast<GRPSUBJECT*>(console))
      console = nullptr;
    return true;
  }
  if (finished)
    return true;
  const int32_t type = subject->GetSubjectType();
  switch (code)
  {
  case GRPMSG_FINISHED:
    if (type != GRPSUBJECTTYPE_FILE3D)
      return true;
    PublishWithParam(GRPMSG_FINISHED, subject);
    return false;
  case GRPMSG_PROGRESS:
    if (type == GRPSUBJECTTYPE_SCENE)
      return Update();
    if (type != GRPSUBJECTTYPE_FILE3D)
      return true;
    if (GRPLOADERTASK* task = dynamic_cast<GRPLOADERTASK*>(subject))
    {
      task->UpdatePercent();
      progress = task->GetPercent();
      PublishWithParam(GRPMSG_PROGRESS, task);
    }
    else if (GRPFILE3D* reader = dynamic_cast<GRPFILE3D*>(subject))
    {
      const float read = reader->GetProgress();
      if (static_cast<int32_t>(read) != static_cast<int32_t>(static_cast<float>(progress)))
      {
        progress = read;
        PublishWithParam(GRPMSG_PROGRESS, this);
      }
    }
    return true;
  case GRPMSG_LOADED:
  {
    GRPLOADERTASK* task = dynamic_cast<GRPLOADERTASK*>(subject);
    if (type != GRPSUBJECTTYPE_FILE3D || !task || finished.exchange(true))
      return true;
    progress = 100.0f;
    StopWatchingLoads();
    if (Join(task->GetObject()))
      Publish(GRPMSG_LOADED);
    return true;
  }
  default:
    return true;
  }
}

bool GRPLOADERINTERFACE::Join(GRPOBJECT* object)
{
  if (!scene)
    return true;
  // Hidden between two frames: the scene draws under its lock, which answers false once the scene went.
  if (!scene->Lock())
    return true;
  if (plane)
    plane->SetAlpha(0.0f);
  scene->Unlock();
  if (!object)
    return true;
  // The object, then each pass it lists, joins under the scene's lock, which the scene takes for each
  // and which is not held across what they call (the object's and each pass's Notify): that may
  // delete this screen, the object, a pass, or the scene, or list a pass in another scene. The walk
  // reads the object's passes again after each, and stops once the screen or the object went.
  GRPWATCH watch(this);
  GRPWATCH objectwatch(object);
  scene->Add(object);
  if (watch.IsGone())
    return false;
  if (objectwatch.IsGone())
    return true;
  GRPWALK<XVECTOR<GRPPASS*>> walk(object, *object->GetPasses());
  while (GRPPASS* pass = walk.Next())
  {
    if (!scene)
      return true;
    scene->AddPass(pass, false);
    if (watch.IsGone())
      return false;
  }
  if (walk.IsOwnerGone() || !scene || !scene->Lock())
    return true;
  const int32_t camera = scene->GetCameras()->Find(object->GetCurrentCamera());
  if (camera >= 0)
    scene->SelectCamera(static_cast<uint32_t>(camera));
  scene->Unlock();
  return true;
}

void GRPLOADERINTERFACE::StopWatchingLoads()
{
  // The scene stays watched: the backdrop leaves its passes when either goes. So do the loader and the
  // console, which the screen keeps and may still be asked for.
  XVECTOR<GRPSUBJECT*> watched = GetSubjects();
  for (uint32_t index = 0; index < watched.GetSize(); index++)
  {
    GRPSUBJECT* subject = watched.FastGet(index);
    if (subject != static_cast<GRPSUBJECT*>(scene) && subject != static_cast<GRPSUBJECT*>(loader) &&
        subject != static_cast<GRPSUBJECT*>(console))
      RemoveSubject(subject);
  }
}

void GRPLOADERINTERFACE::Abort()
{
  if (aborted.exchange(true))
    return;
  GRPWATCH watch(this);
  Publish(GRPMSG_FINISHED);
  if (watch.IsGone())
    return;
  if (loader)
    loader->StopAll();
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT(" -------------- ABORTED -----------------"));
}

void GRPLOADERINTERFACE::End()
{
  // An observer of either publication may delete the screen: the end stops there.
  GRPWATCH watch(this);
  Abort();
  if (watch.IsGone())
    return;
  // Only the ends of what the screen keeps are heard from now on.
  finished = true;
  StopWatchingLoads();
  Publish(GRPMSG_DESTROYED);
  if (!watch.IsGone())
    TakeDown();
}
