#include "GRPReflectionPass.h"

#include "GRPOpenGLState.h"
#include "GRPScene.h"
#include "XMutexLock.h"

#include <GL/glew.h>

GRPREFLECTIONPASS::GRPREFLECTIONPASS() : GRPPASS(XT("reflection"))
{
  GRPPASS::Clear();
  priority = GRPPASSPRIORITY_FIRST;
  reflective = new GRPELEMENTLIST();
  others = new GRPELEMENTLIST();
  iterations = 3;
  reflectionmatrix.BuildScale(1.0f, -1.0f, 1.0f);
  passtype = GRPPASSTYPE_REFLECTION;
}

GRPREFLECTIONPASS::~GRPREFLECTIONPASS()
{
  ReleaseElementList();
  delete reflective;
  delete others;
}

void GRPREFLECTIONPASS::Begin()
{
  switch (currentiteration)
  {
  case 0:
    // The stencil operations, write mask and function must reach the GL with the stencil test, or the
    // surfaces would mark nothing.
    renderstate |= GRPPASSSTATE_STENCIL | GRPPASSSTATE_STENCILOPS | GRPPASSSTATE_STENCILMASK |
                   GRPPASSSTATE_STENCILFUNC | GRPPASSSTATE_COLORWRITE | GRPPASSSTATE_DEPTHTEST |
                   GRPPASSSTATE_DEPTHWRITE | GRPPASSSTATE_DEPTHFUNC | GRPPASSSTATE_CULLING |
                   GRPPASSSTATE_BLENDING;
    depthtest = true;
    depthfunc = GL_LESS;
    depthwrite = false;
    colorwrite = true;
    SetStencilFunc(GL_ALWAYS, 1);
    stencilwritemask = 0xFF;
    SetStencilOps(GL_KEEP, GL_KEEP, GL_REPLACE);
    stenciltest = true;
    SetCulling(true, GRPOPENGLSTATE_CULL_BACK);
    blending = false;
    clearmask = GL_STENCIL_BUFFER_BIT;
    SetElementList(reflective);
    break;
  case 1:
    SetElementList(nullptr);
    stenciltest = false;
    depthwrite = true;
    clearmask = GL_DEPTH_BUFFER_BIT;
    break;
  default:
    stenciltest = true;
    colorwrite = true;
    depthtest = true;
    depthfunc = GL_LESS;
    SetStencilFunc(GL_EQUAL, 1);
    SetStencilOps(GL_KEEP, GL_KEEP, GL_REPLACE);
    stencilwritemask = 0;
    SetCulling(true, GRPOPENGLSTATE_CULL_FRONT);
    clearmask = GL_DEPTH_BUFFER_BIT;
    SetElementList(others);
    break;
  }
  GRPPASS::Begin();
}

void GRPREFLECTIONPASS::End()
{
  if (currentiteration != iterations - 1)
    return;
  stenciltest = false;
  SetCulling(true, GRPOPENGLSTATE_CULL_BACK);
  ApplyState();
}

bool GRPREFLECTIONPASS::Remove(GRPELEMENT* element)
{
  XMUTEXLOCK lock(mutex);
  bool removed = false;
  // After the first frame the list drawn is one of the own lists, met twice here: nothing is left
  // of the element the second time.
  for (GRPELEMENTLIST* list : {elementlist, reflective, others})
    while (list && list->Delete(element))
      removed = true;
  return removed;
}

bool GRPREFLECTIONPASS::Notify(int32_t code, GRPSUBJECT* subject)
{
  switch (code)
  {
  case GRPMSG_DESTROYED:
    // The subject may be half destroyed: it is matched by address, never asked what it is. One that is
    // no element of the pass may be its scene or camera.
    if (GRPELEMENT* element = FindHeld(subject))
    {
      Remove(element);
      return true;
    }
    return GRPPASS::Notify(code, subject);
  case GRPMSG_DRAWABLECHANGED:
    if (GRPELEMENT* element = FindHeld(subject))
    {
      // Each entry leaves and comes back at the place the comparator gives it now.
      XMUTEXLOCK lock(mutex);
      for (GRPELEMENTLIST* list : {elementlist, reflective, others})
      {
        uint32_t count = 0;
        while (list && list->Delete(element))
          count++;
        for (; count > 0; count--)
          list->Add(element);
      }
    }
    return true;
  default:
    return GRPPASS::Notify(code, subject);
  }
}

void GRPREFLECTIONPASS::LeaveScene()
{
  // Its own lists hold the scene's elements too, which the pass hears of no more.
  {
    XMUTEXLOCK lock(mutex);
    reflective->DeleteAll();
    others->DeleteAll();
  }
  GRPPASS::LeaveScene();
}

GRPELEMENT* GRPREFLECTIONPASS::FindHeld(GRPSUBJECT* subject)
{
  XMUTEXLOCK lock(mutex);
  if (!subject)
    return nullptr;
  for (GRPELEMENTLIST* list : {elementlist, reflective, others})
    for (XLISTDATA<GRPELEMENT*>* entry = list ? list->GetFirstNode() : nullptr; entry; entry = entry->GetNext())
      if (static_cast<GRPSUBJECT*>(entry->GetData()) == subject)
        return entry->GetData();
  return nullptr;
}

void GRPREFLECTIONPASS::SplitElements()
{
  GRPPASS* main = scene ? scene->GetMainPass() : nullptr;
  GRPELEMENTLIST* mainlist = main ? main->GetElementList() : nullptr;
  if (!mainlist)
    return;
  XMUTEXLOCK lock(mutex);
  for (XLISTDATA<GRPELEMENT*>* entry = mainlist->GetFirstNode(); entry; entry = entry->GetNext())
    (entry->GetData()->IsReflective() ? reflective : others)->Add(entry->GetData());
}
