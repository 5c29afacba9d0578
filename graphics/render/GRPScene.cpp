#include "GRPScene.h"

#include "GRPAnimationControl.h"
#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPFrameLock.h"
#include "GRPFrameStatistics.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPOpenGLState.h"
#include "GRPPassManager.h"
#include "GRPRenderTarget.h"
#include "GRPRenderer.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPTexture.h"
#include "GRPViewport.h"
#include "GRPVisualDebugger.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <cstring>
#include <new>

namespace
{
// The publisher event types a scene registers as their subject.
constexpr uint32_t EVENTTYPES[] = {GRPSCENEEVENT_RESERVED1, GRPSCENEEVENT_RESERVED2, GRPSCENEEVENT_RESERVED3,
                                   GRPSCENEEVENT_RESERVED4, GRPSCENEEVENT_RESERVED5, GRPSCENEEVENT_RESERVED6,
                                   GRPSCENEEVENT_RESERVED7};

// The texture unit the shadow-receiving programs read light 0's depth map from ("textureChannel5").
constexpr uint32_t SHADOWMAPUNIT = 4;

// Holds the scene mutex for a scope; the platform mutex is re-entrant for its holder.
class SCENELOCK
{
public:
  explicit SCENELOCK(GRPSCENE* value) : scene(value) { scene->Lock(); }
  ~SCENELOCK() { scene->Unlock(); }
  SCENELOCK(const SCENELOCK&) = delete;
  SCENELOCK& operator=(const SCENELOCK&) = delete;

private:
  GRPSCENE* scene;
};

bool SameName(GRPNAMED* named, const XCHAR* name)
{
  return named && name && named->GetName()->Compare(name) == 0;
}

// Drops every entry that is the given subject.
template <class T> void RemoveListed(XVECTOR<T*>& list, GRPSUBJECT* subject)
{
  for (uint32_t i = list.GetSize(); i-- > 0;)
    if (static_cast<GRPSUBJECT*>(list.Get(i)) == subject)
      list.DeleteIndex(i);
}

template <class T> void RemoveEvery(XVECTOR<T*>& list, T* item)
{
  while (list.Delete(item))
  {
  }
}
} // namespace

GRPSCENE::GRPSCENE() : GRPSCENE(nullptr) {}

GRPSCENE::GRPSCENE(GRPSCREEN* screenvalue)
    : renderer(nullptr), mainpass(nullptr), screen(screenvalue), framelock(new (std::nothrow) GRPFRAMELOCK()),
      mutex(framelock ? framelock->GetMutex() : nullptr)
{
  Clean();
  for (uint32_t type : EVENTTYPES)
    RegisterEvent(type);
  visualdebugger.reset(new (std::nothrow) GRPVISUALDEBUGGER(this));
}

GRPSCENE::~GRPSCENE()
{
  // The renderer that holds the scene lists it no more: its next frame draws without it.
  if (renderer)
    renderer->ForgetScene(this);
  End();
  // Passes keep the targets the scene made for them across End; they go with the scene.
  rendertargets.DeleteContentsOnce();
  for (uint32_t type : EVENTTYPES)
    DeRegisterEvent(type);
  // Threads waiting in Lock answer false; the mutex goes with the lock's last share.
  if (framelock)
    framelock->End();
}

void GRPSCENE::Clean()
{
  GRPSUBJECT::Clean();
  currentcamera = 0;
  currentviewport = 0;
  currentpass = nullptr;
}

bool GRPSCENE::Lock()
{
  // A share: the scene may be deleted while this thread waits.
  const std::shared_ptr<GRPFRAMELOCK> lock = framelock;
  return !lock || lock->Lock();
}

void GRPSCENE::Unlock()
{
  if (framelock)
    framelock->Unlock();
}

bool GRPSCENE::CreateViewport(int32_t flags)
{
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("GRPSCENE::CreateViewport"));
  GRPWATCH watch(this);
  End();
  if (watch.IsGone())
    return false;
  if (flags & GRPSCENESETUP_MAINPASS)
  {
    mainpass = CreatePass(XT("main"), GRPPASSPRIORITY_DEFAULT, true);
    currentpass = mainpass;
  }
  else if (!passes.IsEmpty())
    currentpass = passes.GetFirstNode()->GetData();

  if (flags & GRPSCENESETUP_VIEWPORT)
  {
    GRPVIEWPORT* viewport = MakeViewport();
    if (!viewport)
      return false;
    viewport->SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
    viewport->SetPosition(0.0f, 0.0f);
    if (screen)
      screen->AddViewport(viewport);
    viewport->UpdateProjection();
    if (OwnsPass(mainpass))
      mainpass->SetViewport(viewport);
  }
  else if (viewports.GetSize() && OwnsPass(mainpass))
    mainpass->SetViewport(viewports.Get(0));

  if (!GRPSHADERLIBRARY::GetInstance())
    return false;
  if ((flags & GRPSCENESETUP_DEFAULTCAMERA) && cameras.GetSize() == 0)
  {
    CreateDefaultCamera();
    SelectCamera(0);
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPSCENE::Camera init"));
  }
  return true;
}

void GRPSCENE::End()
{
  {
    // The objects' elements are deleted below, after the passes have left the list and can no longer
    // hear of it: the passes forget them now.
    SCENELOCK lock(this);
    for (XLISTDATA<GRPPASS*>* node = passes.GetFirstNode(); node; node = node->GetNext())
      node->GetData()->ClearElements();
    if (mainpass)
      mainpass->ClearElements();
    passes.DeleteAll();
  }
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("End Scene"));
  if (!Publish(GRPMSG_DESTROYED))
    return;
  GRPSHADERPROGRAM::ResetCurrent();
  GRPOPENGLSTATE::SetArrayBuffer(-1);
  GRPOPENGLSTATE::SetElementArrayBuffer(-1);

  // Objects own their parts; their deletion drops those parts from the lists through Notify. Each
  // deletion may reach an observer that deletes or ends the scene, or deletes what is still listed: one
  // at a time is taken off, the last first, and deleted with nothing held, as many as were listed.
  const auto lastobject = [this]() -> GRPOBJECT*
  {
    SCENELOCK lock(this);
    GRPOBJECT* object = objects.GetLast();
    objects.DeleteLast();
    return object;
  };
  const auto lastnode = [this]()
  {
    SCENELOCK lock(this);
    return ownednodes.TakeLast();
  };
  const auto lastcamera = [this]() -> GRPCAMERA*
  {
    SCENELOCK lock(this);
    GRPCAMERA* camera = ownedcameras.GetLast();
    ownedcameras.DeleteLast();
    RemoveEvery(cameras, camera);
    return camera;
  };
  if (!GRPWATCH::DeleteEach(this, objects.GetSize(), lastobject) ||
      !GRPWATCH::DeleteEach(this, ownednodes.GetCount(), lastnode) ||
      !GRPWATCH::DeleteEach(this, ownedcameras.GetSize(), lastcamera))
    return;

  SCENELOCK lock(this);
  nodes.Clear();
  // What is left belongs to someone else: the spot lights among them.
  cameras.DeleteAll();
  debugobjects.DeleteAll();
  lights.DeleteAll();
  // A viewport's deletion calls nobody.
  while (viewports.GetSize())
  {
    GRPVIEWPORT* viewport = viewports.GetLast();
    viewports.DeleteLast();
    // The screen would size it again at its next resize.
    if (screen)
      screen->GetViewports()->Delete(viewport);
    delete viewport;
  }
  currentpass = mainpass;
  currentcamera = 0;
  currentviewport = 0;
  UnsubscribeAll();
  RemoveAllObservers();
  // The main pass stays the scene's, unlisted, and must still be heard of when it goes.
  if (mainpass && !SubscribeTo(mainpass))
    mainpass = currentpass = nullptr;
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("End Scene"));
}

void GRPSCENE::Reset()
{
  GRPWATCH watch(this);
  AssignDefaultPrograms();
  if (watch.IsGone())
    return;
  {
    SCENELOCK lock(this);
    XVECTOR<GRPNODE*>& listed = nodes.Compact();
    for (uint32_t i = listed.GetSize(); i-- > 0;)
      listed.Get(i)->SetDirty(true);
    AllocateLightMatrices();
    for (uint32_t i = 0; i < cameras.GetSize(); i++)
      cameras.Get(i)->SetChanged(true, true, true);
  }
  Publish(GRPMSG_LIGHTSRESET);
}

void GRPSCENE::AssignDefaultPrograms()
{
  currentpass = mainpass;
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  if (!library)
    return;
  // A new program is published (GRPMSG_DRAWABLECHANGED), and re-sorts the element in the passes' lists:
  // an observer may delete the element, its object, any other element, the main pass or the scene.
  GRPWALK<GRPELEMENTLIST> walk(this, [this]() { return mainpass ? mainpass->GetElementList() : nullptr; }, false,
                               mutex);
  while (GRPELEMENT* element = walk.Next())
  {
    if (element->GetProgram())
      continue;
    GRPWATCH given(element);
    element->SetProgram(library->GetProgramByKey("DOT"));
    if (given.IsGone() || walk.IsOwnerGone())
      continue;
    GRPNODE* owner = element->GetNode();
    if (owner && (!owner->GetMaterial() || !owner->GetMaterial()->GetLayer(0)))
      element->SetProgram(library->GetProgramByKey("DDF"));
  }
}

bool GRPSCENE::Add(GRPOBJECT* object)
{
  if (!object)
    return false;
  // The object hears that it is attached, and the current pass takes its elements: an object or a pass
  // of another class may then delete or end the scene, or delete the object or an element of it.
  // Watched first, so that an object deleted meanwhile leaves every list it is put in.
  SubscribeTo(object);
  GRPWATCH watch(this);
  GRPWATCH added(object);
  const bool attached = object->Notify(GRPMSG_ATTACHED, this);
  if (watch.IsGone() || added.IsGone())
    return false;
  if (attached)
  {
    {
      SCENELOCK lock(this);
      if (objects.Find(object) == -1)
      {
        objects.Add(object);
        for (uint32_t i = 0; i < object->GetCameras()->GetSize(); i++)
          ListCamera(object->GetCameras()->Get(i));
        for (uint32_t i = 0; i < object->GetLights()->GetSize(); i++)
          AddLight(object->GetLights()->Get(i));
        for (uint32_t i = 0; i < object->GetNodes()->GetSize(); i++)
          AddNode(object->GetNodes()->Get(i));
      }
      GRPELEMENT::SetLightsPresent(lights.GetSize() > 0);
      for (uint32_t i = 0; i < object->GetElements()->GetSize(); i++)
        object->GetElements()->Get(i)->AddObserver(this);
    }
    if (!FillCurrentPass(object, watch) || added.IsGone())
      return false;
    if (object->GetCurrentCamera())
      SetCurrentCamera(object->GetCurrentCamera());
    if (watch.IsGone())
      return false;
  }
  if (!GetCurrentCamera())
  {
    CreateDefaultCamera();
    SelectCamera(0);
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPSCENE::Camera init"));
  }
  return true;
}

bool GRPSCENE::FillCurrentPass(GRPOBJECT* object, const GRPWATCH& watch)
{
  GRPWALK<XVECTOR<GRPELEMENT*>> walk(object, *object->GetElements());
  while (GRPELEMENT* element = walk.Next())
  {
    GRPPASS* pass = GetCurrentPass();
    if (pass)
      pass->Add(element);
    if (watch.IsGone())
      return false;
  }
  return true;
}

bool GRPSCENE::AddNode(GRPNODE* node)
{
  if (!node)
    return false;
  SCENELOCK lock(this);
  if (!nodes.Add(node))
    return false;
  // Watched, so that a node deleted elsewhere leaves the list.
  if (!node->AddObserver(this))
  {
    nodes.Remove(node);
    return false;
  }
  node->SetDirty(true);
  return true;
}

bool GRPSCENE::AddCamera(GRPCAMERA* camera)
{
  SCENELOCK lock(this);
  if (!ListCamera(camera))
    return false;
  if (!ownedcameras.Add(camera))
  {
    RemoveEvery(cameras, camera);
    return false;
  }
  return true;
}

bool GRPSCENE::OwnsPass(const GRPPASS* pass) const
{
  return pass && pass->GetScene() == this;
}

bool GRPSCENE::ListCamera(GRPCAMERA* camera)
{
  SCENELOCK lock(this);
  if (!camera || !cameras.Add(camera))
    return false;
  camera->AddObserver(this);
  return true;
}

bool GRPSCENE::AddLight(GRPLIGHT* light)
{
  SCENELOCK lock(this);
  if (!light || !lights.Add(light))
    return false;
  if (light->GetType() == GRPLIGHT_TYPE_SPOT)
    ListCamera(light);
  SubscribeTo(light);
  return true;
}

void GRPSCENE::RemoveNode(GRPNODE* node)
{
  SCENELOCK lock(this);
  if (node)
    nodes.Remove(node);
}

GRPNODE* GRPSCENE::CreateNode()
{
  SCENELOCK lock(this);
  GRPNODE* node = new (std::nothrow) GRPNODE();
  if (!node)
    return nullptr;
  if (!AddNode(node))
  {
    delete node;
    return nullptr;
  }
  ownednodes.Add(node);
  node->UpdateLocalMatrix();
  return node;
}

GRPNODE* GRPSCENE::CreateNode(float x, float y, float z)
{
  GRPNODE* node = CreateNode();
  if (node)
  {
    node->SetPosition(x, y, z);
    node->UpdateLocalMatrix();
  }
  return node;
}

GRPCAMERA* GRPSCENE::CreateCamera()
{
  GRPCAMERA* camera = new (std::nothrow) GRPCAMERA();
  if (!camera)
    return nullptr;
  camera->GetViewMatrixPointer()->LoadIdentity();
  camera->BuildLookAtMatrix();
  if (!AddCamera(camera))
  {
    delete camera;
    return nullptr;
  }
  return camera;
}

void GRPSCENE::CreateDefaultCamera()
{
  GRPCAMERA* camera = CreateCamera();
  if (!camera)
    return;
  GRPNODE* target = CreateNode(0.01f, 0.01f, 0.01f);
  if (target)
  {
    target->SetName(XT("Default Camera Target"));
    camera->SetTarget(target);
  }
  camera->SetPosition(-153.093f, 125.0f, -153.093f);
  camera->SetName(XT("Default Camera Node"));
  camera->BuildLookAtMatrix();
  if (OwnsPass(mainpass))
    mainpass->SetCamera(camera);
}

GRPLIGHT* GRPSCENE::CreateLight()
{
  SCENELOCK lock(this);
  GRPLIGHT* light = new (std::nothrow) GRPLIGHT();
  if (!light)
    return nullptr;
  light->UpdateShaderMatrices();
  if (!AddLight(light))
  {
    delete light;
    return nullptr;
  }
  if (!AddNode(light))
  {
    RemoveEvery(lights, light);
    RemoveEvery(cameras, static_cast<GRPCAMERA*>(light));
    delete light;
    return nullptr;
  }
  ownednodes.Add(light);
  return light;
}

GRPVIEWPORT* GRPSCENE::MakeViewport()
{
  SCENELOCK lock(this);
  GRPVIEWPORT* viewport = new (std::nothrow) GRPVIEWPORT();
  if (!viewport)
    return nullptr;
  if (!viewports.Add(viewport))
  {
    delete viewport;
    return nullptr;
  }
  viewport->SetMaker(this);
  return viewport;
}

GRPRENDERTARGET* GRPSCENE::CreateRenderTarget(int32_t width, int32_t height)
{
  SCENELOCK lock(this);
  GRPRENDERTARGET* target = new (std::nothrow) GRPRENDERTARGET(width, height);
  if (target && !rendertargets.Add(target))
  {
    delete target;
    return nullptr;
  }
  return target;
}

GRPNODE* GRPSCENE::FindNode(const XCHAR* name)
{
  SCENELOCK lock(this);
  XVECTOR<GRPNODE*>& listed = nodes.Compact();
  for (uint32_t i = listed.GetSize(); i-- > 0;)
    if (SameName(listed.Get(i), name))
      return listed.Get(i);
  return nullptr;
}

GRPOBJECT* GRPSCENE::FindObject(const XCHAR* name)
{
  SCENELOCK lock(this);
  for (uint32_t i = objects.GetSize(); i-- > 0;)
    if (SameName(objects.Get(i)->GetNode(), name))
      return objects.Get(i);
  return nullptr;
}

GRPELEMENT* GRPSCENE::FindElement(const XCHAR* name)
{
  SCENELOCK lock(this);
  for (uint32_t i = objects.GetSize(); i-- > 0;)
  {
    XVECTOR<GRPELEMENT*>* elements = objects.Get(i)->GetElements();
    for (uint32_t e = elements->GetSize(); e-- > 0;)
      if (SameName(elements->Get(e), name))
        return elements->Get(e);
  }
  return nullptr;
}

GRPELEMENT* GRPSCENE::FindElementByNodeName(const XCHAR* name)
{
  SCENELOCK lock(this);
  for (uint32_t i = objects.GetSize(); i-- > 0;)
  {
    XVECTOR<GRPELEMENT*>* elements = objects.Get(i)->GetElements();
    for (uint32_t e = elements->GetSize(); e-- > 0;)
      if (elements->Get(e)->GetNode() && SameName(elements->Get(e)->GetNode(), name))
        return elements->Get(e);
  }
  return nullptr;
}

uint32_t GRPSCENE::GetChildren(XVECTOR<GRPNODE*>& list, GRPNODE* parent)
{
  SCENELOCK lock(this);
  if (!parent)
    return 0;
  list.SetIsMulti(false);
  XVECTOR<GRPNODE*>& listed = nodes.Compact();
  for (uint32_t i = 0; i < listed.GetSize(); i++)
  {
    GRPNODE* node = listed.Get(i);
    // A node already gathered is not walked again, so a cycle in the links cannot recurse forever.
    if (node->GetParent() == parent && list.Find(node) == -1)
    {
      list.Add(node);
      GetChildren(list, node);
    }
  }
  return list.GetSize();
}

GRPCAMERA* GRPSCENE::FindCamera(const XCHAR* name)
{
  SCENELOCK lock(this);
  for (uint32_t i = cameras.GetSize(); i-- > 0;)
    if (SameName(cameras.Get(i), name))
      return cameras.Get(i);
  return nullptr;
}

GRPVIEWPORT* GRPSCENE::FindViewport(const XCHAR* name)
{
  SCENELOCK lock(this);
  for (uint32_t i = viewports.GetSize(); i-- > 0;)
    if (SameName(viewports.Get(i), name))
      return viewports.Get(i);
  return nullptr;
}

GRPLIGHT* GRPSCENE::FindLight(const XCHAR* name)
{
  SCENELOCK lock(this);
  for (uint32_t i = lights.GetSize(); i-- > 0;)
    if (SameName(lights.Get(i), name))
      return lights.Get(i);
  return nullptr;
}

GRPPASS* GRPSCENE::CreatePass(const XCHAR* type, int32_t priority, bool add)
{
  GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
  GRPPASS* pass = manager ? manager->Create(type, 101) : nullptr;
  if (!pass)
    return nullptr;
  pass->SetPriority(priority);
  if (add)
    AddPass(pass, false);
  pass->SetScene(this);
  return pass;
}

bool GRPSCENE::AddPass(GRPPASS* pass, bool clone)
{
  if (!pass)
    return false;
  // Out of the scene it was in, under that scene's lock alone. Leaving it may call out (a pass deletes
  // what it made there), and so may the pass's own notification below.
  GRPWATCH watch(this);
  GRPWATCH added(pass);
  if (pass->GetScene() != this && !pass->SetScene(this))
    return false;
  if (watch.IsGone() || added.IsGone())
    return false;
  {
    SCENELOCK lock(this);
    if (!passes.Add(pass))
      return false;
    if (!SubscribeTo(pass))
    {
      passes.Delete(pass);
      return false;
    }
    if (clone)
      pass->SetClone(true);
    // Also a pass whose class makes it a clone.
    if (pass->IsClone() && mainpass && mainpass != pass)
      pass->SetElementList(mainpass->GetElementList());
  }
  pass->Notify(GRPMSG_ATTACHED, this);
  return !watch.IsGone();
}

void GRPSCENE::RemovePass(GRPPASS* pass)
{
  if (!pass)
    return;
  SCENELOCK lock(this);
  ForgetPass(pass);
  RemoveSubject(pass);
}

bool GRPSCENE::SetCurrentPass(GRPPASS* pass)
{
  SCENELOCK lock(this);
  // The elements the scene is given go to its current pass, which hears of their end only through the
  // scene when the scene lists it.
  bool listed = !pass || pass == mainpass;
  for (XLISTDATA<GRPPASS*>* node = passes.GetFirstNode(); node && !listed; node = node->GetNext())
    listed = node->GetData() == pass;
  if (!listed)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSCENE::SetCurrentPass: the scene does not list %s"),
                       pass->GetName()->Get());
    return false;
  }
  currentpass = pass;
  return true;
}

bool GRPSCENE::ForgetPass(const GRPSUBJECT* subject)
{
  const auto find = [this, subject]() -> GRPPASS*
  {
    if (mainpass && subject == static_cast<GRPSUBJECT*>(mainpass))
      return mainpass;
    if (currentpass && subject == static_cast<GRPSUBJECT*>(currentpass))
      return currentpass;
    for (XLISTDATA<GRPPASS*>* node = passes.GetFirstNode(); node; node = node->GetNext())
      if (subject == static_cast<GRPSUBJECT*>(node->GetData()))
        return node->GetData();
    return nullptr;
  };
  SCENELOCK lock(this);
  GRPPASS* going = find();
  if (!going)
    return false;
  while (passes.Delete(going))
  {
  }
  if (going == mainpass)
  {
    // The pass is half destroyed, but its own part, with the list, goes last.
    GRPELEMENTLIST* list = going->GetElementList();
    for (XLISTDATA<GRPPASS*>* node = passes.GetFirstNode(); list && node; node = node->GetNext())
      if (node->GetData()->GetElementList() == list)
        node->GetData()->CreateElementList();
    mainpass = nullptr;
  }
  if (currentpass == going)
    currentpass = mainpass;
  return true;
}

bool GRPSCENE::AddToMainPass(GRPELEMENT* element)
{
  return mainpass && mainpass->Add(element);
}

void GRPSCENE::AddToCurrentPassList(GRPELEMENT* element)
{
  if (currentpass && currentpass->GetElementList())
    currentpass->GetElementList()->Add(element);
}

void GRPSCENE::RebuildCurrentPass()
{
  if (!Publish(GRPMSG_DRAWABLECHANGED))
    return;
  GRPWATCH watch(this);
  GRPPASS* pass = GetCurrentPass();
  if (!pass)
    return;
  pass->ClearElements();
  GRPWALK<XVECTOR<GRPOBJECT*>> walk(this, objects, false, mutex);
  while (GRPOBJECT* object = walk.Next())
    if (!FillCurrentPass(object, watch))
      return;
}

bool GRPSCENE::RemoveFromPasses(GRPELEMENT* element)
{
  bool removed = false;
  GRPWALK<GRPPASSLIST> walk(this, passes, false, mutex);
  while (GRPPASS* pass = walk.Next())
    removed = pass->Remove(element) || removed;
  return removed;
}

GRPCAMERA* GRPSCENE::SelectCamera(uint32_t index)
{
  GRPCAMERA* camera = nullptr;
  GRPVIEWPORT* viewport = nullptr;
  GRPPASS* pass = nullptr;
  {
    SCENELOCK lock(this);
    currentcamera = index < cameras.GetSize() ? index : 0;
    camera = cameras.Get(currentcamera);
    if (!camera)
      return nullptr;
    camera->UpdateFieldOfView();
    viewport = viewports.Get(currentviewport);
    if (viewport)
    {
      viewport->SetFieldOfView(camera->GetFieldOfView());
      viewport->SetCameraIndex(static_cast<int32_t>(currentcamera));
    }
    // A current pass of another scene, or of none, would keep them past this scene's End unheard.
    if (OwnsPass(currentpass))
      pass = currentpass;
  }
  // Told without the lock: a class of pass or of camera may call out, and delete either.
  GRPWATCH selected(camera);
  if (pass)
  {
    GRPWATCH told(pass);
    pass->SetViewport(viewport);
    if (!told.IsGone() && !selected.IsGone())
      pass->SetCamera(camera);
  }
  if (selected.IsGone())
    return nullptr;
  camera->SetDirty(true);
  camera->SetChanged(true, true, true);
  camera->Update();
  if (selected.IsGone())
    return nullptr;
  camera->BuildLookAtMatrix();
  return camera;
}

GRPCAMERA* GRPSCENE::SetCurrentCamera(GRPCAMERA* camera)
{
  int32_t index = -1;
  {
    SCENELOCK lock(this);
    index = cameras.Find(camera);
  }
  if (index != -1)
  {
    GRPWATCH watch(this);
    SelectCamera(static_cast<uint32_t>(index));
    if (watch.IsGone())
      return nullptr;
  }
  return GetCurrentCamera();
}

GRPCAMERA* GRPSCENE::GetCurrentCamera() const
{
  XMUTEXLOCK lock(mutex);
  return currentcamera < cameras.GetSize() ? cameras.Get(currentcamera) : nullptr;
}

GRPVIEWPORT* GRPSCENE::SelectViewport(uint32_t index)
{
  SCENELOCK lock(this);
  currentviewport = index < viewports.GetSize() ? index : 0;
  return index < viewports.GetSize() ? viewports.Get(index) : nullptr;
}

GRPVIEWPORT* GRPSCENE::GetCurrentViewport() const
{
  XMUTEXLOCK lock(mutex);
  return currentviewport < viewports.GetSize() ? viewports.Get(currentviewport) : nullptr;
}

void GRPSCENE::SetVisibility(int32_t flags)
{
  SCENELOCK lock(this);
  for (uint32_t i = 0; i < objects.GetSize(); i++)
  {
    XVECTOR<GRPELEMENT*>* elements = objects.Get(i)->GetElements();
    for (uint32_t e = 0; e < elements->GetSize(); e++)
      elements->Get(e)->SetVisible((flags & GRPSCENEVISIBILITY_OBJECTS) != 0);
  }
  for (uint32_t i = 0; i < debugobjects.GetSize(); i++)
  {
    XVECTOR<GRPELEMENT*>* elements = debugobjects.Get(i)->GetElements();
    for (uint32_t e = 0; e < elements->GetSize(); e++)
      elements->Get(e)->SetVisible((flags & GRPSCENEVISIBILITY_DEBUG) != 0);
  }
}

void GRPSCENE::Render()
{
  // What the frame calls out to (an observer, an animation, a node or a pass of another class) may
  // delete or end the scene, or delete, add or move what it lists: the scene reads its lists under its
  // lock and calls out without it, and stops, touching nothing of itself, once it went.
  GRPWATCH watch(this);
  // Other threads that change the scene wait for its end, which comes whether or not the scene went.
  const GRPFRAMELOCK::FRAME frame(framelock);
  GRPFRAMESTATISTICS::GetCounters().scenes++;
  if (!Publish(GRPMSG_PROGRESS))
    return;

  GRPOPENGLSTATE::SetDepthTest(false);
  GRPOPENGLSTATE::SetDepthWrite(false);
  GRPOPENGLSTATE::SetDepthFunc(GL_LESS);
  GRPOPENGLSTATE::SetCulling(true, GRPOPENGLSTATE_CULL_BACK);
  GRPOPENGLSTATE::SetColorMask(false, true, true, true, true);
  GRPSHADERPROGRAM::UseHandle(0);

  GRPWALK<XVECTOR<GRPOBJECT*>> animated(this, objects, false, mutex);
  while (GRPOBJECT* object = animated.Next())
    if (GRPANIMATIONCONTROL* control = object->GetAnimationControl())
      control->Update();
  if (animated.IsOwnerGone())
    return;

  // A node's Update is a virtual a class of node may override. Nodes appended meanwhile wait for the
  // next frame.
  Lock();
  XVECTOR<GRPNODE*>& listed = nodes.Compact();
  GRPFRAMESTATISTICS::AddNodes(static_cast<int32_t>(listed.GetSize()));
  Unlock();
  GRPWALK<XVECTOR<GRPNODE*>> updated(this, listed, true, mutex);
  while (GRPNODE* node = updated.Next())
    node->Update();
  if (updated.IsOwnerGone())
    return;

  {
    // Neither this nor linking a program calls out. A program links at its first use, which comes
    // after the first light upload of the frame: linked now, the frame that first draws with it has
    // its light and shadow uniforms.
    SCENELOCK lock(this);
    for (uint32_t i = listed.GetSize(); i-- > 0;)
      if (GRPNODE* node = listed.Get(i))
        node->UpdateWorldMatrix();
    for (XLISTDATA<GRPPASS*>* node = passes.GetFirstNode(); node; node = node->GetNext())
      node->GetData()->LinkPrograms();
  }

  // A pass moved to another scene meanwhile is drawn there, and one listed meanwhile at the next frame.
  GRPWALK<GRPPASSLIST> drawn(this, passes, false, mutex);
  while (GRPPASS* pass = drawn.Next())
  {
    GRPWATCH passwatch(pass);
    if (pass->Draw())
    {
      GRPFRAMESTATISTICS::GetCounters().passes++;
      continue;
    }
    // Its Ini failed: the pass is dropped, and the frame ends there.
    if (!drawn.IsOwnerGone() && !passwatch.IsGone())
    {
      SCENELOCK lock(this);
      passes.Delete(pass);
    }
    return;
  }
}

bool GRPSCENE::AllocateLightMatrices()
{
  if (lights.GetSize() == 0)
    return true;
  FreeLightMatrices();
  lightdatamatrices.reset(new (std::nothrow) float[MAXLIGHTS * 16]());
  lightcolormatrices.reset(new (std::nothrow) float[MAXLIGHTS * 16]());
  if (!lightdatamatrices || !lightcolormatrices)
  {
    FreeLightMatrices();
    return false;
  }
  // The light's own matrices (and a spot light's shadow target), not just its camera part.
  // Calls out to nothing: each light computes its matrices and makes its first shadow target.
  for (uint32_t i = 0; i < lights.GetSize(); i++)
    lights.Get(i)->UpdateShaderMatrices();
  return true;
}

void GRPSCENE::FreeLightMatrices()
{
  lightdatamatrices.reset();
  lightcolormatrices.reset();
}

bool GRPSCENE::UploadLightMatrices(const GRPMATRIX* view)
{
  SCENELOCK lock(this);
  const uint32_t count = lights.GetSize() < MAXLIGHTS ? lights.GetSize() : MAXLIGHTS;
  if (count == 0)
    return true;
  if ((!lightdatamatrices || !lightcolormatrices) && !AllocateLightMatrices())
    return true;
  std::memset(lightdatamatrices.get(), 0, sizeof(float) * MAXLIGHTS * 16);
  std::memset(lightcolormatrices.get(), 0, sizeof(float) * MAXLIGHTS * 16);
  for (uint32_t i = 0; i < count; i++)
  {
    GRPLIGHT* light = lights.Get(i);
    if (view)
      light->UpdateViewSpace(*view);
    light->GetLightDataMatrix()->CopyTo(lightdatamatrices.get() + i * 16);
    light->GetLightColorMatrix()->CopyTo(lightcolormatrices.get() + i * 16);
  }
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  if (!library)
    return true;
  GRPLIGHT* shadowlight = lights.Get(0);
  GRPTEXTURE* shadowmap = shadowlight->GetDepthTexture();
  XVECTOR<GRPSHADERPROGRAM*>* programs = library->GetPrograms();
  for (uint32_t i = programs->GetSize(); i-- > 0;)
  {
    GRPSHADERPROGRAM* program = programs->Get(i);
    if (!program)
      continue;
    const GRPSHADERLOCATIONS& locations = program->GetLocations();
    if (locations.lightdatamatrix != -1)
    {
      GRPSHADERPROGRAM::UseHandle(program->GetHandle());
      glUniformMatrix4fv(locations.lightdatamatrix, static_cast<GLsizei>(count), GL_FALSE,
                         lightdatamatrices.get());
      if (locations.lightcolormatrix != -1)
        glUniformMatrix4fv(locations.lightcolormatrix, static_cast<GLsizei>(count), GL_FALSE,
                           lightcolormatrices.get());
    }
    // Light 0 casts the shadows: its light-space matrix, its depth map on unit 4, the map's size and
    // the light's bias.
    if (locations.lightspacematrix != -1 && shadowmap)
    {
      GRPSHADERPROGRAM::UseHandle(program->GetHandle());
      glUniformMatrix4fv(locations.lightspacematrix, 1, GL_FALSE,
                         shadowlight->GetLightSpaceMatrix()->GetData());
      GRPOPENGLSTATE::SetActiveTexture(SHADOWMAPUNIT);
      shadowmap->Bind(SHADOWMAPUNIT);
      if (locations.texturesize[5] != -1)
        glUniform2f(locations.texturesize[5], shadowmap->GetWidth(), shadowmap->GetHeight());
      const GLint bias = glGetUniformLocation(static_cast<GLuint>(program->GetHandle()), "bias");
      if (bias != -1)
        glUniform1f(bias, shadowlight->GetShadowBias());
    }
  }
  return true;
}

bool GRPSCENE::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (!subject)
    return true;
  if (code == GRPMSG_DRAWABLECHANGED)
  {
    TellPasses(code, subject);
  }
  else if (code == GRPMSG_DESTROYED)
  {
    // The subject may be half destroyed: it is matched by address, never asked what it is.
    bool part = false;
    {
      SCENELOCK lock(this);
      const bool listed = nodes.Remove(subject);
      const bool owned = ownednodes.Remove(subject);
      part = listed || owned;
      RemoveListed(objects, subject);
      RemoveListed(debugobjects, subject);
      RemoveListed(lights, subject);
      RemoveListed(cameras, subject);
      RemoveListed(ownedcameras, subject);
    }
    // The passes list elements, which a node or a pass is not: thousands of nodes that go do not each
    // walk every pass's list.
    if (!part && !ForgetPass(subject))
      TellPasses(code, subject);
  }
  return true;
}

void GRPSCENE::TellPasses(int32_t code, GRPSUBJECT* subject)
{
  // A pass of another class may do anything from its Notify.
  GRPWALK<GRPPASSLIST> walk(this, passes, false, mutex);
  while (GRPPASS* pass = walk.Next())
    pass->Notify(code, subject);
}

XVECTOR<GRPNODE*>* GRPSCENE::GetNodes()
{
  SCENELOCK lock(this);
  return &nodes.Compact();
}

bool GRPSCENE::NODELIST::Add(GRPNODE* node)
{
  const GRPSUBJECT* subject = node;
  if (!node || places.count(subject))
    return false;
  // Gaps left by nodes that went, as many as the nodes that stay, are closed before the list grows
  // further, so that it never holds more than twice what it lists.
  if (gaps * 2 > list.GetSize())
    Compact();
  // Grown by half its size at a time: a page of thousands of widgets is not copied for each node.
  list.SetStep(list.GetSize() / 2 + 10);
  if (!list.Add(node))
    return false;
  places.emplace(subject, list.GetSize() - 1);
  return true;
}

bool GRPSCENE::NODELIST::Remove(const GRPSUBJECT* subject)
{
  const auto found = places.find(subject);
  if (found == places.end())
    return false;
  list.Set(found->second, nullptr);
  places.erase(found);
  gaps++;
  return true;
}

XVECTOR<GRPNODE*>& GRPSCENE::NODELIST::Compact()
{
  if (!gaps)
    return list;
  uint32_t kept = 0;
  for (uint32_t index = 0; index < list.GetSize(); index++)
  {
    GRPNODE* node = list.FastGet(index);
    if (!node)
      continue;
    list.Set(kept, node);
    places[node] = kept;
    kept++;
  }
  while (list.GetSize() > kept)
    list.DeleteLast();
  gaps = 0;
  return list;
}

GRPNODE* GRPSCENE::NODELIST::TakeLast()
{
  while (!list.IsEmpty())
  {
    GRPNODE* node = list.GetLast();
    list.DeleteLast();
    if (!node)
    {
      gaps--;
      continue;
    }
    places.erase(node);
    return node;
  }
  return nullptr;
}

void GRPSCENE::NODELIST::Clear()
{
  list.DeleteAll();
  places.clear();
  gaps = 0;
}
