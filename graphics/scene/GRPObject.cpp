#include "GRPObject.h"

#include "AILogic.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPWalk.h"
#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPFontManager.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPMaterialAttributes.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPPass.h"
#include "GRPScene.h"
#include "GRPShaderProgram.h"
#include "GRPTextElement.h"
#include "GRPWatch.h"
#include "XFString.h"
#include "XTrace.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
bool HasName(GRPNAMED* named, const XCHAR* name)
{
  return named && name && named->GetName()->Compare(name, false) == 0;
}

// The last entry of the list whose name is the text, or null.
template <class T> T* FindLast(XVECTOR<T*>& list, const XCHAR* name)
{
  for (uint32_t index = list.GetSize(); index > 0; index--)
  {
    T* item = list.FastGet(index - 1);
    if (HasName(item, name))
      return item;
  }
  return nullptr;
}

// Every index fits 16 bits.
constexpr int64_t MAXVERTICES = 65536;
} // namespace

template <class T> bool GRPOBJECT::Append(XVECTOR<T*>& list, T* item)
{
  list.SetStep(list.GetSize() / 2 + 10);
  return list.Add(item);
}

template <class T> void GRPOBJECT::RemoveAll(XVECTOR<T*>& list, T* item)
{
  if (!item)
    return;
  for (uint32_t index = list.GetSize(); index > 0; index--)
    if (list.FastGet(index - 1) == item)
      list.DeleteIndex(index - 1);
}

GRPOBJECT::GRPOBJECT() : boundingbox(-1.0f, -1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0)
{
  Clean();
  animationcontrol = new (std::nothrow) GRPANIMATIONCONTROL();
  if (animationcontrol)
    animationcontrol->SetOwner(this);
}

GRPOBJECT::~GRPOBJECT()
{
  Publish(GRPMSG_DESTROYED);

  // Each part once, whichever lists it stands in and however often (a camera may also be listed as a
  // node). All are gathered while alive, and the lists let go of them, so that each end the object
  // hears of costs nothing to settle. Elements go first: they detach from nodes that are still alive.
  std::vector<GRPSUBJECT*> parts;
  std::unordered_set<GRPSUBJECT*> gathered;
  auto gather = [&](auto& list)
  {
    for (uint32_t index = 0; index < list.GetSize(); index++)
    {
      GRPSUBJECT* part = list.FastGet(index);
      if (part && gathered.insert(part).second)
        parts.push_back(part);
    }
    list.DeleteAll();
  };
  gather(elements);
  gather(cameras);
  gather(lights);
  gather(nodes);
  texts.DeleteAll();
  DeleteParts(parts);
  UnsubscribeAll();

  delete animationcontrol;
  delete logic;
  // The passes belong to the pass manager or to whoever built them.
  passes.DeleteAll();
  GRPOBJECT::Clean();
}

bool GRPOBJECT::DeleteParts(const std::vector<GRPSUBJECT*>& parts)
{
  // A part's end reaches its observers, and one may delete another part, or the object, first: the
  // object watches each part until it goes and passes over one whose end it heard. A walk begun from
  // within another (a merge asked for by an observer) hands what it heard on to the outer one.
  GRPWATCH watch(this);
  std::unordered_set<const GRPSUBJECT*> gone;
  std::unordered_set<const GRPSUBJECT*>* outer = departed;
  for (GRPSUBJECT* part : parts)
    part->AddObserver(this);
  departed = &gone;
  for (GRPSUBJECT* part : parts)
  {
    if (gone.count(part))
      continue;
    delete part;
    if (watch.IsGone())
      return false;
  }
  departed = outer;
  if (outer)
    outer->insert(gone.begin(), gone.end());
  return true;
}

bool GRPOBJECT::AddElement(GRPELEMENT* element)
{
  if (element)
    element->AddObserver(this);
  return Append(elements, element);
}

bool GRPOBJECT::DrawElements(GRPMATRIX* view, GRPSCENE* scene)
{
  GRPPASS* mainpass = scene ? scene->GetMainPass() : nullptr;
  if (!mainpass)
    return false;
  GRPMATRIX viewprojection = mainpass->GetViewProjectionMatrix();
  const int32_t bound = GRPSHADERPROGRAM::GetCurrentHandle();
  for (uint32_t index = 0; index < elements.GetSize(); index++)
  {
    GRPELEMENT* element = elements.FastGet(index);
    GRPSHADERPROGRAM* program = element ? element->GetProgram() : nullptr;
    // A program that failed or was never made has no GL name of its own to be bound.
    if (!program || bound <= 0 || program->GetHandle() != bound)
      continue;
    if (!element->Draw(view, &viewprojection, mainpass->GetProjectionMatrix()))
      return false;
  }
  return true;
}

bool GRPOBJECT::AddNode(GRPNODE* value)
{
  // Watched, as the nodes it makes are: a node its caller deletes first leaves the list instead of
  // being found and deleted again.
  if (value && !value->AddObserver(this))
    return false;
  return Append(nodes, value);
}

bool GRPOBJECT::AddCamera(GRPCAMERA* camera)
{
  if (!camera)
    return false;
  if (camera->GetUpNode())
    camera->GetUpNode()->AddObserver(this);
  camera->AddObserver(this);
  return Append(cameras, camera);
}

bool GRPOBJECT::AddLight(GRPLIGHT* light)
{
  if (!light)
    return false;
  if (light->GetUpNode())
    light->GetUpNode()->AddObserver(this);
  if (light->GetTarget())
    light->GetTarget()->AddObserver(this);
  light->AddObserver(this);
  return Append(lights, light);
}

bool GRPOBJECT::AddPass(GRPPASS* pass)
{
  return pass && pass->AddObserver(this) && passes.Add(pass);
}

GRPNODE* GRPOBJECT::CreateNode()
{
  GRPNODE* created = new (std::nothrow) GRPNODE();
  if (!created)
    return nullptr;
  // Watched, as the elements are, so that a node deleted elsewhere leaves the list instead of being
  // found and deleted again.
  if (!created->AddObserver(this) || !Append(nodes, created))
  {
    delete created;
    return nullptr;
  }
  created->SetCreatedByObject(true);
  created->UpdateLocalMatrix();
  return created;
}

GRPLIGHT* GRPOBJECT::CreateLight()
{
  GRPLIGHT* light = new (std::nothrow) GRPLIGHT();
  if (light && !AddLight(light))
  {
    delete light;
    return nullptr;
  }
  return light;
}

GRPCAMERA* GRPOBJECT::CreateCamera()
{
  GRPCAMERA* camera = new (std::nothrow) GRPCAMERA();
  if (camera && !AddCamera(camera))
  {
    delete camera;
    return nullptr;
  }
  return camera;
}

GRPNODE* GRPOBJECT::FindNode(const XCHAR* name)
{
  return FindLast(nodes, name);
}

GRPCAMERA* GRPOBJECT::FindCamera(const XCHAR* name)
{
  return FindLast(cameras, name);
}

GRPLIGHT* GRPOBJECT::FindLight(const XCHAR* name)
{
  return FindLast(lights, name);
}

GRPELEMENT* GRPOBJECT::FindElement(const XCHAR* name)
{
  return FindLast(elements, name);
}

GRPELEMENT* GRPOBJECT::FindElementByNodeName(const XCHAR* name)
{
  for (uint32_t index = elements.GetSize(); index > 0; index--)
  {
    GRPELEMENT* element = elements.FastGet(index - 1);
    if (element && HasName(element->GetNode(), name))
      return element;
  }
  return nullptr;
}

bool GRPOBJECT::AddText(GRPTEXTELEMENT* text)
{
  if (text)
    text->AddObserver(this);
  return Append(texts, text);
}

GRPTEXTELEMENT* GRPOBJECT::FindText(const XCHAR* name)
{
  return FindLast(texts, name);
}

GRPTEXTELEMENT* GRPOBJECT::CreateTextFromLocator(GRPNODE* locator)
{
  GRPNODE* target = locator ? locator : CreateNode();
  if (!target)
    return nullptr;
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPFONTMANAGER* fonts = builder ? builder->GetFontManager() : nullptr;
  if (!fonts)
    return nullptr;
  const GRPUSERDATACONTAINER* properties = target->GetUserDataContainer();
  XSTRING fontname(fonts->GetDefaultFontName());
  if (const XSTRING* font = properties->Get(XT("Font")))
  {
    fontname.Set(*font);
    fontname.Add(XT(".ttf"));
  }
  const XSTRING* value = properties->Get(XT("UserValue"));
  const XSTRING* mask = properties->Get(XT("UserMask"));
  if (mask && mask->IsEmpty())
    return nullptr;
  const XSTRING* alignvalue = properties->Get(XT("Align"));
  const int32_t align = alignvalue ? alignvalue->ConvertToInt() : 2;
  const XSTRING* materialname = properties->Get(XT("Material"));

  GRPFONT* font = fonts->GetFont(fontname.Get());
  if (!font)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPOBJECT::CreateTextFromLocator: Unknown Font Name : %s"),
                       fontname.Get());
    return nullptr;
  }
  GRPMATERIAL* material = nullptr;
  if (materialname)
    if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance())
      material = library->FindMaterial(materialname->Get());

  GRPTEXTELEMENT* text = new (std::nothrow) GRPTEXTELEMENT();
  if (!text)
    return nullptr;
  text->SetName(target->GetName()->Get());
  text->SetNode(target);
  text->SetParent(target);
  text->SetFont(font);
  text->SetAlign(align);
  // The mask keeps the default when it is not one floating conversion (SetFormat traces it).
  if (mask)
    text->SetFormat(mask->Get());
  if (material)
    target->SetMaterial(material);
  // The value comes from the scene file: it is shown as text, never used as a format.
  text->Printf(XT("%s"), value ? value->Get() : XT(""));
  target->GetLinkedAnimationTargets().Add(text);
  AddText(text);
  AddElement(text);
  return text;
}

bool GRPOBJECT::CreateTextsFromLocators()
{
  // The names of the texts, kept as texts are made: a scene of many locators is not searched through
  // its texts once for each of them. Names compare whole, as FindText compares them.
  std::unordered_set<std::u16string> textnames;
  auto whole = [](GRPNAMED* named)
  {
    const XFSTRING* name = named->GetName();
    return std::u16string(name->Get(), static_cast<size_t>(name->GetSize()));
  };
  for (uint32_t index = 0; index < texts.GetSize(); index++)
    if (GRPTEXTELEMENT* text = texts.FastGet(index))
      textnames.insert(whole(text));
  // Nodes the texts add are not visited: only the list as it stands now.
  const uint32_t count = nodes.GetSize();
  // Calls out to nothing: each text is new and unwatched; a node it makes and cannot list goes unseen.
  for (uint32_t index = 0; index < count; index++)
  {
    GRPNODE* locator = nodes.FastGet(index);
    if (!locator || locator->GetUserDataContainer()->GetCount() == 0 ||
        textnames.count(std::u16string(locator->GetName()->Get())))
      continue;
    GRPTEXTELEMENT* text = CreateTextFromLocator(locator);
    if (!text)
      return false;
    textnames.insert(whole(text));
  }
  return true;
}

void GRPOBJECT::SetNode(GRPNODE* value)
{
  // A former root stays watched: the object may list it, or watch it for a camera or light, and a
  // watch kept costs no more than one notice when the node goes.
  if (value == node || (value && !value->AddObserver(this)))
    return;
  node = value;
}

void GRPOBJECT::SetAnimationControl(GRPANIMATIONCONTROL* control)
{
  if (control == animationcontrol)
    return;
  delete animationcontrol;
  if (control)
    control->SetOwner(this);
  animationcontrol = control;
}

GRPCAMERA* GRPOBJECT::GetCurrentCamera() const
{
  if (currentcamera < 0 || static_cast<uint32_t>(currentcamera) >= cameras.GetSize())
    return nullptr;
  return cameras.Get(static_cast<uint32_t>(currentcamera));
}

void GRPOBJECT::SetProgram(GRPSHADERPROGRAM* value)
{
  program = value;
  if (!value)
    return;
  // Each element publishes its new program, and an observer may delete the object or any element.
  GRPWALK(this, elements).CallEach([value](GRPELEMENT* element) { element->SetProgram(value); });
}

void GRPOBJECT::SetMaterial(GRPMATERIAL* value)
{
  material = value;
  if (node)
    node->SetMaterial(value);
  for (uint32_t index = 0; index < elements.GetSize(); index++)
  {
    GRPELEMENT* element = elements.FastGet(index);
    if (element && element->GetNode())
      element->GetNode()->SetMaterial(value);
  }
}

void GRPOBJECT::SetRenderMode(int32_t mode)
{
  for (uint32_t index = 0; index < elements.GetSize(); index++)
    if (GRPELEMENT* element = elements.FastGet(index))
      element->SetRenderMode(mode);
}

void GRPOBJECT::SetVisible(bool on)
{
  for (uint32_t index = 0; index < elements.GetSize(); index++)
    if (GRPELEMENT* element = elements.FastGet(index))
      element->SetVisible(on);
}

void GRPOBJECT::SetGUID(uint64_t value)
{
  for (uint32_t index = 0; index < elements.GetSize(); index++)
    if (GRPELEMENT* element = elements.FastGet(index))
      element->SetGUID(value);
}

bool GRPOBJECT::LinkAnimations()
{
  if (!animationcontrol)
    return true;

  // One snapshot of the library's materials for the whole pass, in library order.
  XMAP<XFSTRING*, GRPMATERIAL*> materials;
  bool materialsread = false;

  XMAP<uint32_t, GRPANIMATIONSTACK*>* stacks = animationcontrol->GetStacks();
  for (uint32_t stackindex = 0; stackindex < stacks->GetSize(); stackindex++)
  {
    GRPANIMATIONSTACK* stack = stacks->GetElement(stackindex);
    if (!stack)
      continue;
    XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("Linking [%d] stack ---- %d %s"),
                       static_cast<int32_t>(stack->GetID()), static_cast<int32_t>(stackindex),
                       stack->GetName()->Get());

    XVECTOR<GRPANIMATIONLAYER*>* layers = stack->GetLayers();
    for (uint32_t layerindex = 0; layerindex < layers->GetSize(); layerindex++)
    {
      GRPANIMATIONLAYER* layer = layers->FastGet(layerindex);
      if (!layer)
        continue;
      XVECTOR<GRPANIMATIONNODE*>* animationnodes = layer->GetNodes();
      for (uint32_t nodeindex = 0; nodeindex < animationnodes->GetSize(); nodeindex++)
      {
        GRPANIMATIONNODE* animationnode = animationnodes->FastGet(nodeindex);
        if (!animationnode || animationnode->GetTarget())
          continue;
        if (animationnode->GetTargetID() == 0 || animationnode->GetCurves()->GetSize() == 0)
          continue;

        const XCHAR* targetname = animationnode->GetTargetName()->Get();
        GRPINTERFACEANIMABLE* target = nullptr;
        for (uint32_t index = 0; !target && index < nodes.GetSize(); index++)
          if (HasName(nodes.FastGet(index), targetname))
            target = nodes.FastGet(index);
        if (!target)
        {
          if (!materialsread)
          {
            if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance())
              materials = library->GetMaterials();
            materialsread = true;
          }
          for (uint32_t index = 0; !target && index < materials.GetSize(); index++)
            if (HasName(materials.GetElement(index), targetname))
              target = materials.GetElement(index);
        }
        for (uint32_t index = 0; !target && index < lights.GetSize(); index++)
          if (HasName(lights.FastGet(index), targetname))
            target = lights.FastGet(index);
        for (uint32_t index = 0; !target && index < cameras.GetSize(); index++)
          if (HasName(cameras.FastGet(index), targetname))
            target = cameras.FastGet(index);

        if (target)
          animationnode->SetTarget(target);
        else
          XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Animation target not found!  %s"), targetname);
      }
    }
  }
  return true;
}

void GRPOBJECT::StartAnimations()
{
  if (!animationcontrol)
    return;
  // A stack's reset gives its targets their default values, and what that reaches may delete the
  // object, its control or a stack taken off the control: the start stops there, or passes over the
  // stack.
  const GRPWATCH watch(this);
  GRPANIMATIONCONTROL* control = animationcontrol;
  const GRPWATCH controlwatch(control);
  GRPWALK walk(control, *control->GetStacks());
  while (GRPANIMATIONSTACK* stack = walk.Next())
  {
    XVECTOR<GRPANIMATIONLAYER*>* layers = stack->GetLayers();
    for (uint32_t layerindex = 0; layerindex < layers->GetSize(); layerindex++)
    {
      if (GRPANIMATIONLAYER* layer = layers->FastGet(layerindex))
      {
        layer->SetActive(true);
        layer->SetLoopMode(1);
      }
    }
    const bool kept = stack->Reset();
    if (watch.IsGone() || controlwatch.IsGone())
      return;
    if (kept)
      stack->Play();
  }
  control->SetStarted(1);
  control->Play();
  control->ResetTimer();
}

bool GRPOBJECT::MergeElements()
{
  // Everything that can fail is checked before the first element changes.
  const uint32_t count = elements.GetSize();
  if (count == 0)
    return false;
  int64_t vertexcount = 0;
  int64_t indexcount = 0;
  for (uint32_t index = 0; index < count; index++)
  {
    GRPELEMENT* element = elements.FastGet(index);
    if (!element || !element->GetNode() || !element->GetMesh())
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPOBJECT::MergeElements: an element without node or mesh"));
      return false;
    }
    const GRPMESH* mesh = element->GetMesh();
    if (mesh->GetNumVertex() < 0 || mesh->GetNumIndex() < 0 ||
        (mesh->GetNumVertex() && !mesh->GetVertexData()) || (mesh->GetNumIndex() && !mesh->GetIndexData()))
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPOBJECT::MergeElements: a mesh whose counts have no arrays"));
      return false;
    }
    vertexcount += mesh->GetNumVertex();
    indexcount += mesh->GetNumIndex();
  }
  if (vertexcount == 0 || indexcount == 0)
    return false;
  if (vertexcount > MAXVERTICES)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPOBJECT::MergeElements: more vertices than 16-bit indices address"));
    return false;
  }
  std::unique_ptr<GRPVERTEX[]> vertices(new (std::nothrow) GRPVERTEX[static_cast<size_t>(vertexcount)]);
  std::unique_ptr<uint16_t[]> indices(new (std::nothrow) uint16_t[static_cast<size_t>(indexcount)]);
  if (!vertices || !indices)
    return false;

  GRPNODE* kept = elements.FastGet(0)->GetNode();
  GRPMATERIAL* keptmaterial = kept->GetMaterial();
  const GRPMATERIALATTRIBUTES keptattributes = *kept->GetMaterialAttributes();

  GRPBB* lastbox = elements.FastGet(count - 1)->GetBoundingBox();
  const float boxvalue = lastbox->lastnine[3] - lastbox->extents[0];

  for (uint32_t index = count; index > 0; index--)
    if (!elements.FastGet(index - 1)->BakeTransform(true))
      return false;

  GRPSHADERPROGRAM* keptprogram = elements.FastGet(0)->GetProgram();

  XVECTOR<GRPOBSERVER*> observers;
  observers.SetIsMulti(false);
  for (uint32_t index = 0; index < count; index++)
  {
    XVECTOR<GRPOBSERVER*>& list = elements.FastGet(index)->GetObservers();
    for (uint32_t position = 0; position < list.GetSize(); position++)
    {
      GRPOBSERVER* observer = list.FastGet(position);
      GRPELEMENT* asElement = dynamic_cast<GRPELEMENT*>(observer);
      if (!asElement || elements.Find(asElement) == -1)
        observers.Add(observer);
    }
  }

  // Baking made meshes private; the arrays are read again now.
  int32_t mergedvertices = 0;
  int32_t mergedindices = 0;
  for (uint32_t index = 0; index < count; index++)
  {
    const GRPMESH* mesh = elements.FastGet(index)->GetMesh();
    for (int32_t position = 0; position < mesh->GetNumIndex(); position++)
      indices[mergedindices + position] =
          static_cast<uint16_t>(mesh->GetIndexData()[position] + mergedvertices);
    if (mesh->GetNumVertex())
      std::memcpy(&vertices[mergedvertices], mesh->GetVertexData(),
                  static_cast<size_t>(mesh->GetNumVertex()) * sizeof(GRPVERTEX));
    mergedvertices += mesh->GetNumVertex();
    mergedindices += mesh->GetNumIndex();
  }

  GRPELEMENT* merged = GRPELEMENT::CreateWithMesh();
  if (!merged)
    return false;
  GRPMESH* mesh = merged->GetMesh();
  mesh->SetNumVertex(mergedvertices);
  mesh->SetVertexData(std::move(vertices));
  mesh->SetNumIndex(mergedindices);
  mesh->SetIndexData(std::move(indices));
  mesh->SetUploaded(false);
  merged->SetProgram(keptprogram);
  merged->GetBoundingBox()->extents[4] = boxvalue;

  // What goes: the old elements, then their nodes but the first, in the order of the list. The old
  // elements stay listed until they go, and the nodes are watched, so that whatever an observer deletes
  // as they go leaves the lists, and an end of the object deletes what is still listed.
  std::vector<GRPSUBJECT*> old;
  std::unordered_set<GRPNODE*> seen = {kept};
  for (uint32_t index = 0; index < count; index++)
    old.push_back(elements.FastGet(index));
  for (uint32_t index = 0; index < count; index++)
  {
    GRPNODE* oldnode = elements.FastGet(index)->GetNode();
    if (!seen.insert(oldnode).second)
      continue;
    if (!oldnode->AddObserver(this))
    {
      delete merged;
      return false;
    }
    old.push_back(oldnode);
  }
  if (!AddElement(merged))
  {
    delete merged;
    return false;
  }
  // On the first node before the old parts go, and watching it: a node deleted as they go is forgotten.
  merged->SetNode(kept);
  merged->SetParent(kept);
  // Watched before the old parts go, so that an observer deleted as they go (by itself or another)
  // leaves the merged element as it goes: none that went is listed afterwards.
  for (uint32_t index = 0; index < observers.GetSize(); index++)
    merged->AddObserver(observers.FastGet(index));
  for (uint32_t index = 0; index < count; index++)
    static_cast<GRPELEMENT*>(old[index])->GetNode()->Detach();

  // An observer of an old part may delete the object, another old part or the merged element first.
  if (!DeleteParts(old) || elements.Find(merged) == -1)
    return false;
  GRPNODE* mergednode = merged->GetNode();
  if (mergednode && node && node != mergednode)
    mergednode->LinkTo(node);
  SetMaterial(keptmaterial);
  if (node)
    node->SetMaterialAttributes(keptattributes);
  merged->Publish(GRPMSG_DRAWABLECHANGED);
  return true;
}

bool GRPOBJECT::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (!subject)
    return true;
  if (departed && code == GRPMSG_DESTROYED)
    departed->insert(subject);
  // The root, whatever kind of node (a camera or light too), matched by address: it may be half
  // destroyed.
  if (code == GRPMSG_DESTROYED && node && subject == static_cast<GRPSUBJECT*>(node))
    node = nullptr;
  const int32_t type = subject->GetSubjectType();
  if (code == GRPMSG_DESTROYED && type == GRPSUBJECTTYPE_NODE)
  {
    RemoveAll(nodes, dynamic_cast<GRPNODE*>(subject));
  }
  else if (code == GRPMSG_DESTROYED && (type == GRPSUBJECTTYPE_CAMERA || type == GRPSUBJECTTYPE_LIGHT))
  {
    RemoveAll(lights, dynamic_cast<GRPLIGHT*>(subject));
    RemoveAll(cameras, dynamic_cast<GRPCAMERA*>(subject));
    RemoveAll(nodes, dynamic_cast<GRPNODE*>(subject));
  }
  else if (code == GRPMSG_DESTROYED && type == GRPSUBJECTTYPE_PASS)
  {
    for (uint32_t index = passes.GetSize(); index > 0; index--)
      if (static_cast<GRPSUBJECT*>(passes.FastGet(index - 1)) == subject)
        passes.DeleteIndex(index - 1);
  }
  else if ((code == GRPMSG_REMOVED || code == GRPMSG_DESTROYED) && type == GRPSUBJECTTYPE_ELEMENT)
  {
    // An element deleted elsewhere must not stay listed either.
    GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(subject);
    for (uint32_t index = elements.GetSize(); element && index > 0; index--)
    {
      if (elements.FastGet(index - 1) == element)
      {
        elements.DeleteIndex(index - 1);
        element->RemoveObserver(this);
        break;
      }
    }
    // A text stands in both lists; the object deletes it only through the element list, so it leaves
    // both. One that is deleted is no animation target of the nodes either.
    if (GRPTEXTELEMENT* text = dynamic_cast<GRPTEXTELEMENT*>(subject))
    {
      RemoveAll(texts, text);
      if (code == GRPMSG_DESTROYED)
        for (uint32_t index = 0; index < nodes.GetSize(); index++)
          if (GRPNODE* listed = nodes.FastGet(index))
            listed->GetLinkedAnimationTargets().Delete(text);
    }
  }
  return true;
}

int32_t GRPOBJECT::GetSubjectType()
{
  return GRPSUBJECTTYPE_OBJECT;
}

void GRPOBJECT::Clean()
{
  logic = nullptr;
  animationcontrol = nullptr;
  node = nullptr;
  program = nullptr;
  material = nullptr;
  currentcamera = 0;
}
