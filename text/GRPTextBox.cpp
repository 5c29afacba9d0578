#include "GRPTextBox.h"

#include "GRPAnimationControl.h"
#include "GRPElement.h"
#include "GRPFileTTF.h"
#include "GRPFont.h"
#include "GRPMaterialAttributes.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPScene.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XMutexLock.h"
#include "XTrace.h"

#include <new>

GRPTEXTBOX::GRPTEXTBOX(GRPSCENE* owner)
{
  SetScene(owner);
}

GRPTEXTBOX::~GRPTEXTBOX()
{
  idle = false;
  DeleteGlyphElements();
  const XMUTEXLOCK lock(GetMutex());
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
  DeleteGlyphElements();
}

bool GRPTEXTBOX::DeleteGlyphElements()
{
  // The first element at a time, taken off the list before it goes, so that its last notice finds
  // nothing to remove; as many as the list held (one added meanwhile stays). The list is read again
  // at every step: an observer told of an element's end may delete another (the box hears of it) or
  // the box.
  XVECTOR<GRPELEMENT*>* elements = GetElements();
  return GRPWATCH::DeleteEach(this, elements->GetSize(),
                              [this, elements]() -> GRPELEMENT*
                              {
                                GRPELEMENT* element = nullptr;
                                {
                                  const XMUTEXLOCK lock(GetMutex());
                                  if (elements->IsEmpty())
                                    return nullptr;
                                  element = elements->FastGet(0);
                                  elements->DeleteIndex(0);
                                }
                                element->RemoveObserver(this);
                                return element;
                              });
}

bool GRPTEXTBOX::DeleteGlyphNodes()
{
  // Last first. A node's end is announced: an observer may delete the box, or another glyph (which
  // leaves the list) or its node (which its glyph forgets).
  GRPWALK<XVECTOR<GRPELEMENT*>> walk(this, *GetElements(), true, GetMutex());
  while (GRPELEMENT* element = walk.Next())
  {
    GRPNODE* node = element->GetNode();
    if (!node || node == GetNode())
      continue;
    element->SetNode(nullptr);
    node->Detach();
    delete node;
  }
  return !walk.IsOwnerGone();
}

bool GRPTEXTBOX::Update(bool merge)
{
  XVECTOR<GRPELEMENT*>* elements = GetElements();
  GRPSHADERPROGRAM* program = nullptr;
  GRPMATERIALATTRIBUTES attributes;
  {
    const XMUTEXLOCK lock(GetMutex());
    if (!idle)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTextbox busy when updating"));
      return true;
    }
    idle = false;
    GRPELEMENT* first = elements->IsEmpty() ? nullptr : elements->FastGet(0);
    program = first ? first->GetProgram() : GetProgram();
    if (first && first->GetNode())
      attributes = *first->GetNode()->GetMaterialAttributes();
  }

  // The glyphs of the last update go without the lock: their ends are announced, and an observer may
  // delete the box.
  if (!DeleteGlyphNodes() || !DeleteGlyphElements())
    return false;
  if (!Build(program, attributes))
  {
    idle = true;
    return false;
  }
  // The new glyphs are announced without the lock too (those of a merge to the observers of the glyphs
  // it replaces).
  GRPWATCH watch(this);
  if (merge && !elements->IsEmpty())
  {
    if (!MergeElements())
    {
      if (!watch.IsGone())
        idle = true;
      return false;
    }
    if (watch.IsGone())
      return false;
    GRPELEMENT* merged = elements->FastGet(0);
    GRPWATCH mergedwatch(merged);
    merged->SetPriority(GRPELEMENTPRIORITY_TEXT);
    if (watch.IsGone())
      return false;
    if (!mergedwatch.IsGone() && merged->GetNode())
      merged->GetNode()->SetMaterialAttributes(attributes);
  }
  SetProgram(program);
  if (watch.IsGone())
    return false;
  idle = true;
  return true;
}

bool GRPTEXTBOX::Build(GRPSHADERPROGRAM* program, const GRPMATERIALATTRIBUTES& attributes)
{
  const XMUTEXLOCK lock(GetMutex());
  XVECTOR<GRPELEMENT*>* elements = GetElements();
  if (GetNode())
    GetNode()->Update();

  const int size = text.GetSize();
  // Calls out to nothing: each glyph element is new; what it publishes reaches only this box.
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
  return true;
}

bool GRPTEXTBOX::SetAnimationValue(int32_t type, int32_t channel, double value, double base)
{
  if (type == GRPTEXTCONTAINER_USERVALUE)
  {
    bool changed = false;
    {
      const XMUTEXLOCK lock(GetMutex());
      if (!idle)
        return true;
      changed = FormatValue(value);
    }
    if (!changed)
      return true;
    // Without the lock: the update announces the glyphs it deletes and makes, and an observer may
    // delete the box.
    GRPWATCH watch(this);
    Update(true);
    // The scene takes up the new elements.
    if (!watch.IsGone() && scene)
      scene->Add(this);
    return true;
  }
  // These values stay in the nodes: nothing is called out.
  const XMUTEXLOCK lock(GetMutex());
  if (!idle || type == GRPNODE_ANIMATION_DIFFUSEFACTOR)
    return true;
  if (GetNode())
    GetNode()->SetAnimationValue(type, channel, value, base);
  XVECTOR<GRPELEMENT*>* elements = GetElements();
  for (uint32_t index = 0; index < elements->GetSize(); index++)
    if (GRPNODE* node = elements->FastGet(index)->GetNode())
      node->SetAnimationValue(type, channel, value, base);
  return true;
}
