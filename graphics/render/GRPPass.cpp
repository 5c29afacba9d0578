/*
 * Draws a list of elements through a camera and a viewport, once per iteration, with the GL states
 * chosen for the pass. Draw runs Ini on first use; each iteration then computes the matrices,
 * applies states and clears in Begin, walks the elements and calls End. The scene, the camera and
 * the viewport's maker are watched: their setters change the field first, then call Rewatch, and
 * Notify drops what has gone. Hooks and observers may delete or move the pass, so Draw checks for
 * that after its hooks before going on. The mutex guards the element list.
 */
#include "GRPPass.h"

#include "GRPBitmap.h"
#include "GRPCamera.h"
#include "GRPFrameStatistics.h"
#include "GRPLight.h"
#include "GRPOpenGLState.h"
#include "GRPRenderTarget.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderProgram.h"
#include "GRPViewport.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XFactory.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XTrace.h"

#include <GL/glew.h>

int32_t GRPPASS::COMPARATOR::Compare(GRPPASS* a, GRPPASS* b)
{
  // Priority 0 against 100 gives 1, 100 against 0 gives -1, and equal priorities give -1 too, so
  // the result is never 0.
  return a->GetPriority() < b->GetPriority() ? 1 : -1;
}

// The list pointer and its flag are set here because Clean leaves them alone and CreateElementList
// first releases what they hold. The mutex must exist before that call, which locks it.
GRPPASS::GRPPASS(const XCHAR* name) : GRPNAMED(name), elementlist(nullptr), sharedlist(false), mutex(nullptr)
{
  Clean();
  mutex = XFACTORY::GetInstance()->CreateMutex();
  CreateElementList();
  SetName(name);
}

GRPPASS::~GRPPASS()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  // Locks the mutex, so it has to come before the mutex is deleted.
  ReleaseElementList();
  Clean();
  XFACTORY::GetInstance()->DeleteMutex(mutex);
}

// Only overwrites fields: it deletes nothing and ends no watch. The element list, the mutex, the
// blend mode and the stored names keep their values.
void GRPPASS::Clean()
{
  viewprojectionmatrix.LoadIdentity();
  viewmatrix = nullptr;
  projectionmatrix = nullptr;
  reflectionmatrix.LoadIdentity();
  usereflectionmatrix = false;
  iterations = 1;
  currentiteration = 0;
  priority = GRPPASSPRIORITY_DEFAULT;
  usepassprogram = false;
  uploadlights = true;
  enabled = true;
  // The word is 0x2 + 0x4 + 0x20 = 0x26. Culling, blending, scissor and stencil have values below,
  // but these reach GL only once their bits are added.
  renderstate = GRPPASSSTATE_DEPTHTEST | GRPPASSSTATE_DEPTHWRITE | GRPPASSSTATE_COLORWRITE;
  scene = nullptr;
  camera = nullptr;
  createdowncamera = false;
  viewport = nullptr;
  viewportmaker = nullptr;
  createdownviewport = false;
  rendertarget = nullptr;
  program = nullptr;
  clearcolor = GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
  clearmask = 0;
  scissortest = false;
  stenciltest = false;
  stencilfail = GL_KEEP;
  stencildepthfail = GL_KEEP;
  stencilpass = GL_KEEP;
  stencilfunc = GL_ALWAYS;
  stencilreference = 1;
  stencilwritemask = 0xFF;
  texturing = true;
  depthtest = true;
  depthwrite = true;
  depthfunc = GL_LESS;
  cleardepth = 1.0f;
  colorwrite = true;
  culling = true;
  cullmode = GRPOPENGLSTATE_CULL_BACK;
  blending = false;
  scissorrect = GRPRECTBASE<int32_t>(0, 0, 0, 0);
  clone = false;
  passtype = GRPPASSTYPE_DEFAULT;
  rect = GRPRECTBASE<float>(0.0f, 0.0f, 1.0f, 1.0f);
  initialised = false;
}

void GRPPASS::CreateElementList()
{
  ReleaseElementList();
  elementlist = new GRPELEMENTLIST();
  sharedlist = false;
}

void GRPPASS::ReleaseElementList()
{
  // SetElementList already holds this mutex when it calls here, which works because the mutex is
  // re-entrant.
  XMUTEXLOCK lock(mutex);
  if (!sharedlist)
    delete elementlist;
  elementlist = nullptr;
  sharedlist = false;
}

// The list given must not be the one the pass owns, since that one is deleted before the new
// pointer is stored. Null leaves the pass without a list, and Draw then draws nothing.
void GRPPASS::SetElementList(GRPELEMENTLIST* list)
{
  // Held across the release and the assignment, so another thread that takes the mutex never finds
  // the list missing in between.
  XMUTEXLOCK lock(mutex);
  ReleaseElementList();
  elementlist = list;
  sharedlist = list != nullptr;
}

void GRPPASS::ClearElements()
{
  if (elementlist)
    elementlist->DeleteAll();
}

// True even when there is no list and the element was not kept.
bool GRPPASS::Add(GRPELEMENT* element)
{
  XMUTEXLOCK lock(mutex);
  if (elementlist)
    elementlist->Add(element);
  return true;
}

bool GRPPASS::Remove(GRPELEMENT* element)
{
  XMUTEXLOCK lock(mutex);
  return elementlist && elementlist->Delete(element);
}

bool GRPPASS::Ini()
{
  // The names go through a copy because SetCameraByName and SetViewportByName write to the member
  // string while reading their argument, which would otherwise be that string's own buffer.
  XSTRING name;
  name.Set(cameraname);
  SetCameraByName(name.Get());
  name.Set(viewportname);
  SetViewportByName(name.Get());
  return true;
}

// The name is stored even without a scene, so that a later Ini can look it up. An empty name
// leaves the current camera in place.
void GRPPASS::SetCameraByName(const XCHAR* name)
{
  cameraname.Set(name);
  if (!cameraname.IsEmpty() && scene)
    SetCamera(scene->FindCamera(cameraname.Get()));
}

void GRPPASS::SetCamera(GRPCAMERA* value)
{
  GRPCAMERA* before = camera;
  // Stored before Rewatch, which asks Keeps what the fields hold now; with the old value still
  // here the former camera would stay watched.
  camera = value;
  if (Rewatch(value, before))
    return;
  camera = nullptr;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPPASS::SetCamera: no memory to watch the camera of %s"),
                     GetName()->Get());
}

bool GRPPASS::SetScene(GRPSCENE* value)
{
  GRPSCENE* before = scene;
  // Setting the scene the pass is already in skips the leaving, so its camera, viewport and
  // elements stay.
  if (before && before != value)
  {
    // The scene lets go of the pass, under its lock, then the pass of what it took, without it: a pass
    // may delete what it made there, whose observers may delete the pass or either scene.
    GRPWATCH watch(this);
    GRPWATCH joined(value);
    before->RemovePass(this);
    LeaveScene();
    if (watch.IsGone() || joined.IsGone())
      return false;
  }
  // LeaveScene has already cleared the field, so a return above leaves the pass in no scene.
  scene = value;
  if (Rewatch(value, before))
    return true;
  scene = nullptr;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPPASS::SetScene: no memory to watch the scene of %s"),
                     GetName()->Get());
  return false;
}

// The new subject is subscribed to before the old one is dropped. One scene can be both the pass's
// scene and its viewport's maker: clearing the viewport then keeps the watch, because Keeps still
// finds it in the scene field. A null new subject needs no watch and counts as success.
bool GRPPASS::Rewatch(GRPSUBJECT* now, GRPSUBJECT* before)
{
  const bool watched = !now || SubscribeTo(now);
  if (before && before != now && !Keeps(before))
    RemoveSubject(before);
  return watched;
}

bool GRPPASS::Keeps(const GRPSUBJECT* subject) const
{
  // The casts compare addresses of the GRPSUBJECT part, which need not equal the address of the
  // whole object. The null test keeps an empty field from matching a null subject.
  return subject && (subject == static_cast<const GRPSUBJECT*>(scene) ||
                     subject == static_cast<const GRPSUBJECT*>(camera) ||
                     subject == static_cast<const GRPSUBJECT*>(viewportmaker));
}

void GRPPASS::SetViewport(GRPVIEWPORT* value)
{
  viewport = value;
  GRPSCENE* before = viewportmaker;
  // A viewport with no maker leaves this null, so nothing is watched and the caller answers for
  // its lifetime.
  viewportmaker = value ? value->GetMaker() : nullptr;
  if (Rewatch(viewportmaker, before))
    return;
  viewport = nullptr;
  viewportmaker = nullptr;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPPASS::SetViewport: no memory to watch the maker of %s's viewport"),
                     GetName()->Get());
}

// Forgets only what belongs to the scene being left: a camera or viewport from elsewhere stays
// with the pass. The scene field is cleared last because the steps before it search the scene's
// lists.
void GRPPASS::LeaveScene()
{
  // The scene deletes its viewports and cameras at its End and its render targets with itself, and
  // tells only its own passes that an element went.
  if (viewport && scene->GetViewports()->Find(viewport) != -1)
  {
    // The qualified call bypasses overrides, so only the base's own pointers are cleared here.
    GRPPASS::SetViewport(nullptr);
    createdownviewport = false;
  }
  if (rendertarget && scene->GetRenderTargets()->Find(rendertarget) != -1)
    rendertarget = nullptr;
  if (camera && (createdowncamera || scene->GetCameras()->Find(camera) != -1))
  {
    createdowncamera = false;
    SetCamera(nullptr);
  }
  GRPPASS* main = scene->GetMainPass();
  // A list shared with the main pass is swapped for an empty one of the pass's own before the
  // clearing below, which would otherwise empty the main pass's list.
  if (sharedlist && main && main != this && elementlist == main->GetElementList())
    CreateElementList();
  {
    XMUTEXLOCK lock(mutex);
    ClearElements();
  }
  scene = nullptr;
  // Listed again, it sets itself up anew.
  initialised = false;
}

GRPCAMERA* GRPPASS::GetEye() const
{
  return camera ? camera : (scene ? scene->GetCurrentCamera() : nullptr);
}

GRPVIEWPORT* GRPPASS::GetView() const
{
  return viewport ? viewport : (scene ? scene->GetCurrentViewport() : nullptr);
}

GRPMATRIX* GRPPASS::GetViewMatrix() const
{
  GRPCAMERA* eye = GetEye();
  return eye ? eye->GetViewMatrixPointer() : nullptr;
}

GRPMATRIX* GRPPASS::GetProjectionMatrix() const
{
  GRPVIEWPORT* view = GetView();
  return view ? view->GetProjectionMatrix() : nullptr;
}

void GRPPASS::SetViewportByName(const XCHAR* name)
{
  viewportname.Set(name);
  if (!viewportname.IsEmpty() && scene)
    SetViewport(scene->FindViewport(viewportname.Get()));
}

void GRPPASS::SetLightByName(const XCHAR* name)
{
  lightname.Set(name);
  if (!lightname.IsEmpty() && scene)
    SetLight(scene->FindLight(lightname.Get()));
}

// The camera is updated at once, so its view matrix is built before the first draw. The flag is
// set last: LeaveScene then forgets the camera without having to find it in the scene's list.
void GRPPASS::CreateCamera(int32_t mode)
{
  if (!scene)
    return;
  SetCamera(scene->CreateCamera());
  if (!camera)
    return;
  camera->SetMode(mode);
  camera->Update();
  camera->BuildLookAtMatrix();
  createdowncamera = true;
}

void GRPPASS::CreateViewport(int32_t type)
{
  if (!scene)
    return;
  // The screen's size; a scene without a screen has its current viewport at the window size.
  float width = 0.0f;
  float height = 0.0f;
  if (GRPSCREEN* screen = scene->GetScreen())
  {
    width = static_cast<float>(screen->GetWidth());
    height = static_cast<float>(screen->GetHeight());
  }
  else if (GRPVIEWPORT* current = scene->GetCurrentViewport())
    current->GetWindowSize(width, height);
  GRPVIEWPORT* made = scene->MakeViewport();
  if (!made)
    return;
  // The size is a share of the window, 1 by 1 covering it, while the window size is in pixels.
  made->SetSize(1.0f, 1.0f);
  made->SetWindowSize(width, height);
  made->SetType(type);
  SetViewport(made);
  // Set even when SetViewport could not watch the maker and left the viewport null, so a user of
  // the flag tests both, as GRPOVERLAYPASS::Ini does.
  createdownviewport = true;
}

bool GRPPASS::GetTargetSize(GRPVIEWPORT* view, const XCHAR* caller, uint32_t& width, uint32_t& height)
{
  // Both start at zero so that a null viewport fails the size check below.
  float w = 0.0f;
  float h = 0.0f;
  if (view)
    view->GetWindowSize(w, h);
  // Written so that a size that is not a number fails as well.
  if (!(w >= 1.0f && h >= 1.0f && w <= GRPBITMAP_MAXSIDE && h <= GRPBITMAP_MAXSIDE))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s: no viewport of a usable size (%g x %g)"), caller,
                       static_cast<double>(w), static_cast<double>(h));
    return false;
  }
  // The fraction is dropped: 1280.7 becomes 1280. The range check has to come first, because
  // converting a float outside the integer's range is undefined.
  width = static_cast<uint32_t>(w);
  height = static_cast<uint32_t>(h);
  return true;
}

bool GRPPASS::CreateRenderTarget()
{
  GRPVIEWPORT* view = GetView();
  uint32_t width = 0;
  uint32_t height = 0;
  if (!scene)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPPASS::CreateRenderTarget: the pass is in no scene"));
    return false;
  }
  if (!GetTargetSize(view, XT("GRPPASS::CreateRenderTarget"), width, height))
    return false;
  rendertarget = scene->CreateRenderTarget(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!rendertarget)
    return false;
  // The target stays in the field even when this fails, so the result, not GetRenderTarget, tells
  // whether it can be drawn into.
  const bool created = rendertarget->Create(GetTexture(), GL_COLOR_ATTACHMENT0);
  rendertarget->Unbind();
  return created;
}

void GRPPASS::SetRect(float x1, float y1, float x2, float y2)
{
  rect = GRPRECTBASE<float>(x1, y1, x2, y2);
}

void GRPPASS::SetRect(const GRPRECTBASE<float>& value)
{
  rect = GRPRECTBASE<float>(value.x1, value.y1, value.x2, value.y2);
}

// Stores the values only; ApplyState sends them if the culling bit is in the render-state word,
// which it is not by default.
void GRPPASS::SetCulling(bool on, int32_t mode)
{
  culling = on;
  cullmode = mode;
}

void GRPPASS::SetBlending(bool on, int32_t mode)
{
  blending = on;
  blendmode = mode;
}

void GRPPASS::SetStencilOps(uint32_t fail, uint32_t depthfail, uint32_t pass)
{
  stencilfail = fail;
  stencildepthfail = depthfail;
  stencilpass = pass;
}

void GRPPASS::SetStencilFunc(uint32_t function, int32_t reference)
{
  stencilfunc = function;
  stencilreference = reference;
}

void GRPPASS::SetScissor(bool on, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
  scissortest = on;
  scissorrect = GRPRECTBASE<int32_t>(x1, y1, x2, y2);
}

bool GRPPASS::Draw()
{
  // A hook, an observer of the publications or an element may delete the pass or move it to another
  // scene: it stops there, and a pass moved closes the iteration it began.
  GRPWATCH watch(this);
  // Compared by address after each hook; a different or null scene means the pass was moved and
  // this draw must stop.
  GRPSCENE* const drawnin = scene;
  const auto stopped = [this, &watch, drawnin]() { return watch.IsGone() || scene != drawnin; };
  // The argument tells whether Begin has run without its End. Close is skipped for a deleted pass
  // because it touches members.
  const auto stop = [this, &watch](bool begun)
  {
    if (!watch.IsGone())
      Close(begun);
    return true;
  };
  // Ini comes before the enabled test, so a disabled pass is still set up, and can still be
  // dropped, on its first draw.
  if (!initialised)
  {
    const bool ready = Ini();
    if (stopped())
      return true;
    // Not tried again: the scene drops the pass.
    initialised = true;
    if (!ready)
      return false;
  }
  if (!enabled || !elementlist)
    return true;

  for (int32_t i = 0; i < iterations; i++)
  {
    currentiteration = i;
    SetupIteration();
    // Begin has not run yet in this iteration, so there is nothing for End to close.
    if (stopped())
      return stop(false);
    ComputeMatrices();
    if (!Publish(GRPMSG_PROGRESS) || stopped())
      return stop(false);
    Begin();
    // From here until End returns, stopping has to run End, or states set for the iteration would
    // be left as they are.
    if (stopped())
      return stop(true);
    // An observer of those publications may have replaced or deleted the camera or the viewport.
    if (ReadView())
    {
      if (usepassprogram)
        DrawElements();
      else
        DrawElementsMatrices();
      if (stopped())
        return stop(true);
    }
    // Runs even when no view was found and nothing was drawn, so that Begin and End stay paired.
    End();
    if (stopped())
      return stop(false);
  }
  // Counted before Finish, which may delete the pass. The count is added once per draw: 5 elements
  // over 2 iterations add 5, not 10.
  uint32_t count = 0;
  {
    XMUTEXLOCK lock(mutex);
    count = elementlist ? elementlist->GetSize() : 0;
  }
  // Nothing is kept from the frame: the camera or the viewport may go before the next.
  viewmatrix = nullptr;
  projectionmatrix = nullptr;
  Finish();
  if (!watch.IsGone())
    GRPFRAMESTATISTICS::GetCounters().elementslisted += static_cast<int32_t>(count);
  return true;
}

void GRPPASS::Close(bool begun)
{
  // End is a hook and may delete the pass as well, so a watch of its own decides whether the
  // matrices can still be cleared.
  GRPWATCH closing(this);
  if (begun)
    End();
  if (closing.IsGone())
    return;
  viewmatrix = nullptr;
  projectionmatrix = nullptr;
}

bool GRPPASS::ReadView()
{
  viewmatrix = GetViewMatrix();
  projectionmatrix = GetProjectionMatrix();
  return viewmatrix && projectionmatrix;
}

bool GRPPASS::ComputeMatrices()
{
  GRPVIEWPORT* view = GetView();
  if (view)
  {
    view->Apply();
    view->UpdateProjection();
  }
  GRPCAMERA* eye = GetEye();
  if (eye)
  {
    // Needed in every iteration: the multiplication below writes into the camera's own matrix, and
    // without a fresh view the reflection would be applied again on top of the last one.
    eye->BuildLookAtMatrix();
    viewmatrix = eye->GetViewMatrixPointer();
    if (usereflectionmatrix)
      viewmatrix->GetMultiplication(*viewmatrix, reflectionmatrix);
  }
  else
    viewmatrix = nullptr;
  projectionmatrix = view ? view->GetProjectionMatrix() : nullptr;
  // Column vectors, as the elements compose theirs: projection after view.
  if (viewmatrix && projectionmatrix)
    viewprojectionmatrix.GetMultiplication(*projectionmatrix, *viewmatrix);
  if (uploadlights && scene)
    scene->UploadLightMatrices(viewmatrix);
  return true;
}

void GRPPASS::Begin()
{
  // Must precede the clear, because glClear obeys the colour, depth and stencil write masks and
  // the scissor in force.
  ApplyState();
  if (clearmask != 0)
    Clear();
  Publish(GRPMSG_PASSBEGUN);
}

void GRPPASS::Clear()
{
  GRPOPENGLSTATE::SetClearColor(clearcolor.GetRed(), clearcolor.GetGreen(), clearcolor.GetBlue(),
                                clearcolor.GetAlpha());
  GRPOPENGLSTATE::Clear(clearmask);
}

// A state whose bit is missing is not reset but left as earlier drawing set it. A pass that
// depends on a state has to include its bit, even to turn it off.
void GRPPASS::ApplyState()
{
  if (renderstate & GRPPASSSTATE_TEXTURING)
    GRPOPENGLSTATE::SetTexturing(texturing, GL_TEXTURE_2D);
  if (renderstate & GRPPASSSTATE_DEPTHTEST)
    GRPOPENGLSTATE::SetDepthTest(depthtest);
  if (renderstate & GRPPASSSTATE_DEPTHWRITE)
    GRPOPENGLSTATE::SetDepthWrite(depthwrite);
  if (renderstate & GRPPASSSTATE_DEPTHFUNC)
    GRPOPENGLSTATE::SetDepthFunc(depthfunc);
  if (renderstate & GRPPASSSTATE_CLEARDEPTH)
    GRPOPENGLSTATE::SetClearDepth(cleardepth);
  if (renderstate & GRPPASSSTATE_COLORWRITE)
    GRPOPENGLSTATE::SetColorMask(colorwrite, true, true, true, true);
  if (renderstate & GRPPASSSTATE_CULLING)
    GRPOPENGLSTATE::SetCulling(culling, cullmode);
  if (renderstate & GRPPASSSTATE_BLENDING)
    GRPOPENGLSTATE::SetBlending(blending, blendmode);
  if (renderstate & GRPPASSSTATE_SCISSOR)
    GRPOPENGLSTATE::SetScissor(scissortest, scissorrect.x1, scissorrect.y1, scissorrect.x2, scissorrect.y2);
  // The three finer stencil bits count only together with this one. A word with 0x200 + 0x1000 =
  // 0x1200 sets the test and its function and leaves the operations and mask alone.
  if (renderstate & GRPPASSSTATE_STENCIL)
  {
    GRPOPENGLSTATE::SetStencilTest(stenciltest);
    if (renderstate & GRPPASSSTATE_STENCILOPS)
      GRPOPENGLSTATE::SetStencilOp(GL_FRONT, stencilfail, stencildepthfail, stencilpass);
    if (renderstate & GRPPASSSTATE_STENCILMASK)
      GRPOPENGLSTATE::SetStencilMask(stencilwritemask);
    if (renderstate & GRPPASSSTATE_STENCILFUNC)
      GRPOPENGLSTATE::SetStencilFunc(stencilfunc, stencilreference);
  }
}

bool GRPPASS::DrawElements()
{
  if (!viewmatrix || !projectionmatrix)
    return true;
  // Bound once for the whole list; a hook that binds another program changes it for the elements
  // that follow.
  GRPSHADERPROGRAM::Use(program);
  // Each element asks the pass for its view as it draws.
  GRPWALK<GRPELEMENTLIST> walk(this, [this]() { return elementlist; }, false, mutex);
  while (GRPELEMENT* element = walk.Next())
  {
    // PrepareElement may delete the element, or the pass with it; the walk reports the pass, this
    // watch the element.
    GRPWATCH drawn(element);
    PrepareElement(element);
    if (walk.IsOwnerGone())
      return true;
    if (!drawn.IsGone())
      element->Draw(this);
  }
  return true;
}

// Walks the list twice: the first walk gives the listed elements this iteration's matrices, the
// second draws them, so placing is finished before drawing starts.
bool GRPPASS::DrawElementsMatrices()
{
  if (!viewmatrix || !projectionmatrix)
    return true;
  // The matrices are the camera's and the viewport's: asked for again once a call deleted either.
  GRPWATCH eye(GetEye());
  GRPWATCH view(GetView());
  // While both watched objects live, the pointers held are good and nothing is read again. Once
  // either is gone, ReadView fetches the current ones at each call, and its failure ends the
  // drawing.
  const auto reread = [this, &eye, &view]() { return !(eye.IsGone() || view.IsGone()) || ReadView(); };
  GRPWALK<GRPELEMENTLIST> placed(this, [this]() { return elementlist; }, false, mutex);
  while (GRPELEMENT* element = placed.Next())
  {
    element->UpdateMatrices(*viewmatrix, viewprojectionmatrix, *projectionmatrix);
    if (placed.IsOwnerGone() || !reread())
      return true;
  }
  GRPWALK<GRPELEMENTLIST> walk(this, [this]() { return elementlist; }, false, mutex);
  while (GRPELEMENT* element = walk.Next())
  {
    // Bound before PrepareElement, so that uniforms a hook sets on the current program reach the
    // one this element draws with.
    GRPSHADERPROGRAM::Use(element->GetProgram());
    GRPWATCH drawn(element);
    PrepareElement(element);
    if (walk.IsOwnerGone() || !reread())
      return true;
    if (!drawn.IsGone())
      element->Draw(viewmatrix, &viewprojectionmatrix, projectionmatrix);
    if (walk.IsOwnerGone() || !reread())
      return true;
  }
  return true;
}

void GRPPASS::LinkPrograms()
{
  // The nodes are followed directly, without GRPWALK, so the lock has to last for the whole loop.
  XMUTEXLOCK lock(mutex);
  // GetHandle is called for its effect of linking; the handle itself is not used.
  if (program)
    program->GetHandle();
  if (!elementlist)
    return;
  for (XLISTDATA<GRPELEMENT*>* node = elementlist->GetFirstNode(); node; node = node->GetNext())
    if (GRPSHADERPROGRAM* own = node->GetData()->GetProgram())
      own->GetHandle();
}

bool GRPPASS::Notify(int32_t code, GRPSUBJECT* subject)
{
  switch (code)
  {
  case GRPMSG_DESTROYED:
    // The subject may be half destroyed: it is matched by address, never asked what it is.
    if (!subject)
      break;
    // A scene that made the pass's viewport deletes it at its End, and its own viewports the pass
    // forgets as it leaves it.
    if (subject == static_cast<GRPSUBJECT*>(viewportmaker))
    {
      if (viewport && viewport->GetMaker() == viewportmaker)
        viewport = nullptr;
      viewportmaker = nullptr;
    }
    if (subject == static_cast<GRPSUBJECT*>(scene))
      LeaveScene();
    else if (subject == static_cast<GRPSUBJECT*>(camera))
    {
      if (scene)
        XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                           XT("GRPPASS::Notify: the camera of %s went; the scene's current camera stands in"),
                           GetName()->Get());
      camera = nullptr;
      createdowncamera = false;
    }
    else if (GRPELEMENT* element = FindListed(subject))
      Remove(element);
    break;
  // Only marks the pass; the next Draw runs Ini.
  case GRPMSG_ATTACHED:
    initialised = false;
    break;
  case GRPMSG_DRAWABLECHANGED:
    if (GRPELEMENT* element = FindListed(subject))
    {
      // The list places an element as it is added, so removing and adding it again moves it to
      // where its changed state belongs.
      Remove(element);
      Add(element);
    }
    break;
  default:
    break;
  }
  return true;
}

GRPELEMENT* GRPPASS::FindListed(GRPSUBJECT* subject)
{
  XMUTEXLOCK lock(mutex);
  if (!elementlist || !subject)
    return nullptr;
  for (XLISTDATA<GRPELEMENT*>* node = elementlist->GetFirstNode(); node; node = node->GetNext())
    if (static_cast<GRPSUBJECT*>(node->GetData()) == subject)
      return node->GetData();
  return nullptr;
}

// Every fragment that is not discarded writes the reference: the comparison always passes, the
// depth test is off and the mask lets all 8 bits through. With reference 1 the pixels covered hold
// 1. The depth and colour settings below reach GL through bits that must already be in the word,
// as they are by default.
void GRPPASS::StencilWrite(int32_t reference)
{
  stenciltest = true;
  renderstate |=
      GRPPASSSTATE_STENCIL | GRPPASSSTATE_STENCILFUNC | GRPPASSSTATE_STENCILOPS | GRPPASSSTATE_STENCILMASK;
  SetStencilOps(GL_KEEP, GL_KEEP, GL_REPLACE);
  SetStencilFunc(GL_ALWAYS, reference);
  stencilwritemask = 0xFF;
  uploadlights = false;
  depthtest = false;
  depthwrite = false;
  colorwrite = false;
}

// Lets drawing through only where the stencil equals the reference: with 1, a pixel holding 1
// passes and one holding 0 does not. The function's own bit is not added here, so it must already
// be set, as StencilWrite leaves it.
void GRPPASS::StencilTest(int32_t reference)
{
  renderstate |= GRPPASSSTATE_STENCIL | GRPPASSSTATE_STENCILOPS | GRPPASSSTATE_STENCILMASK;
  stenciltest = true;
  SetStencilFunc(GL_EQUAL, reference);
  // With no bit writable, the replace operation set below changes nothing and the stored shape
  // survives later drawing.
  stencilwritemask = 0;
  SetStencilOps(GL_KEEP, GL_KEEP, GL_REPLACE);
}

void GRPPASS::StencilOff()
{
  // The bit is added rather than removed: without it ApplyState would skip the stencil and a test
  // enabled earlier would stay on.
  renderstate |= GRPPASSSTATE_STENCIL;
  stenciltest = false;
}
