#include "GRPTextBox.h"

#include "GRPAnimationControl.h"
#include "GRPElement.h"
#include "GRPFileTTF.h"
#include "GRPFont.h"
#include "GRPMaterialAttributes.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPScene.h"
#include "XMutexLock.h"
#include "XTrace.h"

#include <new>

GRPTEXTBOX::GRPTEXTBOX(GRPSCENE* owner)
{
  SetScene(owner);
}

GRPTEXTBOX::~GRPTEXTBOX()
{
  const XMUTEXLOCK lock(GetMutex());
  idle = false;
  DeleteElementsUnlocked();
  if (GetAnimationControl())
    GetAnimationControl()->RemoveTarget(this);
}

void GRPTEXTBOX::SetScene(GRPSCENE* value)
{
  GRPSCENE* old = GetScene();
  if (old == value)
    return;
  if (old)
    RemoveSubject(old);
  scene = nullptr;
  if (value && !SubscribeTo(value))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTBOX::SetScene: no memory to watch the scene"));
    return;
  }
  scene = value;
}

bool GRPTEXTBOX::Notify(int32_t code, GRPSUBJECT* subject)
{
  // Matched by address: the scene may be half destroyed.
  if (code == GRPMSG_DESTROYED && subject && subject == static_cast<GRPSUBJECT*>(GetScene()))
  {
    scene = nullptr;
    return true;
  }
  return GRPOBJECT::Notify(code, subject);
}

void GRPTEXTBOX::SetNode(GRPNODE* value)
{
  if (!value)
    return;
  const XMUTEXLOCK lock(GetMutex());
  GRPOBJECT::SetNode(value);
  XVECTOR<GRPELEMENT*>* elements = GetElements();
  for (uint32_t index = 0; index < elements->GetSize(); index++)
    if (GRPNODE* node = elements->FastGet(index)->GetNode(); node && node != value)
      node->LinkTo(value);
}

void GRPTEXTBOX::DeleteElements()
{
  const XMUTEXLOCK lock(GetMutex());
  DeleteElementsUnlocked();
}

void GRPTEXTBOX::DeleteElementsUnlocked()
{
  XVECTOR<GRPELEMENT*>* elements = GetElements();
  // The list is emptied first, so that the elements' last notices find nothing to remove.
  XVECTOR<GRPELEMENT*> old = *elements;
  elements->DeleteAll();
  for (uint32_t index = 0; index < old.GetSize(); index++)
  {
    old.FastGet(index)->RemoveObserver(this);
    delete old.FastGet(index);
  }
}

void GRPTEXTBOX::DeleteGlyphNodes()
{
  XVECTOR<GRPELEMENT*>* elements = GetElements();
  for (uint32_t index = elements->GetSize(); index > 0; index--)
  {
    GRPELEMENT* element = elements->FastGet(index - 1);
    GRPNODE* node = element->GetNode();
    if (!node || node == GetNode())
      continue;
    element->SetNode(nullptr);
    node->Detach();
    delete node;
  }
}

bool GRPTEXTBOX::Update(bool merge)
{
  const XMUTEXLOCK lock(GetMutex());
  if (!idle)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTextbox busy when updating"));
    return true;
  }
  idle = false;

  XVECTOR<GRPELEMENT*>* elements = GetElements();
  GRPELEMENT* first = elements->IsEmpty() ? nullptr : elements->FastGet(0);
  GRPSHADERPROGRAM* program = first ? first->GetProgram() : GetProgram();
  GRPMATERIALATTRIBUTES attributes;
  if (first && first->GetNode())
    attributes = *first->GetNode()->GetMaterialAttributes();

  DeleteGlyphNodes();
  DeleteElementsUnlocked();
  if (GetNode())
    GetNode()->Update();

  const int size = text.GetSize();
  for (int index = 0; font && index < size; index++)
  {
    const XCHAR character = text.Get()[index];
    GRPELEMENT* glyph = GetGlyphElement(character);
    if (!glyph)
      continue;
    const float kerning = index + 1 < size && font->GetFile()
                              ? font->GetFile()->GetKerning(character, text.Get()[index + 1])
                              : 0.0f;
    GRPELEMENT* element = new (std::nothrow) GRPELEMENT();
    GRPNODE* node = element && scene ? scene->CreateNode() : nullptr;
    if (!node)
    {
      delete element;
      idle = true;
      return false;
    }
    element->SetNode(node);
    element->SetParent(node);
    node->SetName(glyph->GetName()->Get());
    node->SetTransformMode(GRPNODE_TRANSFORMMODE_CACHED);
    node->UpdateLocalMatrix();
    AddElement(element);
    element->ShareMesh(glyph);
    element->UpdateBoundingBox();
    GRPBB* box = element->GetBoundingBox();
    const GRPBB* source = glyph->GetBoundingBox();
    box->SetBearing(source->GetBearing());
    box->SetAscent(source->GetAscent());
    box->SetDescent(source->GetDescent());
    box->SetAdvance(source->GetAdvance());
    box->SetKerning(kerning);
    if (GetNode())
      node->LinkTo(GetNode());
    node->SetWorldChanged(true);
    element->SetPriority(GRPELEMENTPRIORITY_TEXT);
    element->SetProgram(program);
  }

  ConfigureAlignTool();
  aligntool.Align(this);

  SetMaterial(GetMaterial());
  if (GetNode())
    GetNode()->SetMaterialAttributes(attributes);
  for (uint32_t index = 0; index < elements->GetSize(); index++)
    if (GRPNODE* node = elements->FastGet(index)->GetNode())
      node->SetMaterialAttributes(attributes);

  if (merge && !elements->IsEmpty())
  {
    if (!MergeElements())
    {
      idle = true;
      return false;
    }
    GRPELEMENT* merged = elements->FastGet(0);
    merged->SetPriority(GRPELEMENTPRIORITY_TEXT);
    if (merged->GetNode())
      merged->GetNode()->SetMaterialAttributes(attributes);
  }
  SetProgram(program);
  idle = true;
  return true;
}

bool GRPTEXTBOX::SetAnimationValue(int32_t type, int32_t channel, double value, double base)
{
  const XMUTEXLOCK lock(GetMutex());
  if (!idle)
    return true;
  idle = false;
  if (type == GRPTEXTCONTAINER_USERVALUE)
  {
    if (FormatValue(value))
    {
      idle = true;
      Update(true);
      idle = false;
      // The scene takes up the new elements.
      if (scene)
        scene->Add(this);
    }
  }
  else if (type != GRPNODE_ANIMATION_DIFFUSEFACTOR)
  {
    if (GetNode())
      GetNode()->SetAnimationValue(type, channel, value, base);
    XVECTOR<GRPELEMENT*>* elements = GetElements();
    for (uint32_t index = 0; index < elements->GetSize(); index++)
      if (GRPNODE* node = elements->FastGet(index)->GetNode())
        node->SetAnimationValue(type, channel, value, base);
  }
  idle = true;
  return true;
}
