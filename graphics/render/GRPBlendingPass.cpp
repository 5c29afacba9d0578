#include "GRPBlendingPass.h"

#include "GRPMaterial.h"
#include "GRPNode.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"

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
  CollectTransparent();
  if (!elementlist)
    return true;
  // A new program re-sorts the element in this list (GRPMSG_DRAWABLECHANGED through the scene): walk a copy.
  std::vector<GRPELEMENT*> elements;
  for (XLISTDATA<GRPELEMENT*>* entry = elementlist->GetFirstNode(); entry; entry = entry->GetNext())
    elements.push_back(entry->GetData());
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  for (GRPELEMENT* element : elements)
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
    // Removing deletes list entries, so the elements to remove are gathered first.
    std::vector<GRPELEMENT*> moved;
    for (XLISTDATA<GRPELEMENT*>* entry = mainlist->GetLastNode(); entry; entry = entry->GetPrevious())
      if (entry->GetData()->IsTransparent())
        moved.push_back(entry->GetData());
    for (GRPELEMENT* element : moved)
      main->Remove(element);
  }
  return elementlist->GetSize();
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
