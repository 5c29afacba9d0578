#include "GRPBlendingPass.h"

#include "GRPMaterial.h"
#include "GRPNode.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPWalk.h"
#include "GRPWatch.h"

#include <GL/glew.h>

#include <vector>

GRPBLENDINGPASS::GRPBLENDINGPASS() : GRPPASS(XT("blending"))
{
  renderstate =
      GRPPASSSTATE_BLENDING | GRPPASSSTATE_DEPTHFUNC | GRPPASSSTATE_DEPTHWRITE | GRPPASSSTATE_DEPTHTEST;
  depthwrite = false;
  depthtest = true;
  depthfunc = GL_LESS;
  SetBlending(true, GRPBLENDINGMODE_ALPHA);
  usepassprogram = false;
  uploadlights = false;
  priority = GRPPASSPRIORITY_BLENDING;
  clearmask = 0;
  passtype = GRPPASSTYPE_BLENDING;
}

bool GRPBLENDINGPASS::Ini()
{
  GRPWATCH watch(this);
  CollectTransparent();
  if (watch.IsGone())
    return true;
  // A new program is published (GRPMSG_DRAWABLECHANGED) and re-sorts the element in this list: an
  // observer may delete the element, any other, their object, the pass or its scene, or move the pass.
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  GRPWALK<GRPELEMENTLIST> walk(this, [this]() { return elementlist; }, false, mutex);
  while (GRPELEMENT* element = walk.Next())
  {
    // The plain programs would draw a skinned or morphed element in its rest shape.
    if (!element->GetDeformers().IsEmpty() && element->GetProgram())
      continue;
    GRPNODE* node = element->GetNode();
    GRPMATERIAL* material = node ? node->GetMaterial() : nullptr;
    const bool textured = material && material->GetLayers().GetSize() > 0;
    element->SetProgram(library->GetProgramByKey(textured ? "STX" : "SDF"));
  }
  return true;
}

uint32_t GRPBLENDINGPASS::CollectTransparent()
{
  if (sharedlist || !elementlist)
    return 0;
  GRPPASS* main = scene ? scene->GetMainPass() : nullptr;
  GRPELEMENTLIST* mainlist = main && main != this ? main->GetElementList() : nullptr;
  if (mainlist)
  {
    for (XLISTDATA<GRPELEMENT*>* entry = mainlist->GetFirstNode(); entry; entry = entry->GetNext())
      if (entry->GetData()->IsTransparent())
        elementlist->Add(entry->GetData());
    // Removing deletes list entries, so the elements to remove are gathered first. A main pass of
    // another class may call out from its Remove.
    std::vector<GRPELEMENT*> moved;
    for (XLISTDATA<GRPELEMENT*>* entry = mainlist->GetLastNode(); entry; entry = entry->GetPrevious())
      if (entry->GetData()->IsTransparent())
        moved.push_back(entry->GetData());
    GRPWATCH watch(this);
    GRPWATCH mainwatch(main);
    for (GRPELEMENT* element : moved)
    {
      main->Remove(element);
      if (watch.IsGone())
        return 0;
      if (mainwatch.IsGone())
        break;
    }
  }
  return elementlist ? elementlist->GetSize() : 0;
}

void GRPBLENDINGPASS::Begin()
{
  blending = true;
  depthwrite = false;
  GRPPASS::Begin();
}

void GRPBLENDINGPASS::End()
{
  blending = false;
  depthwrite = true;
  ApplyState();
}
