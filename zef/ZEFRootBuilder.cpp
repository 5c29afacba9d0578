#include "ZEFRootBuilder.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPElement.h"
#include "GRPFile3DZEF.h"
#include "GRPFont.h"
#include "GRPFontManager.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPTexture.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFElementBuilder.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Progress added after each group of sections: six groups reach 96.
constexpr float PROGRESSSTEP = 16.0f;
// The header keeps each count in one byte.
constexpr uint64_t MAXCOUNT = UINT8_MAX;

// Reads count sections of the type; false at the first that fails.
bool ReadSections(GRPFILE3DZEF* file, ZEFCURSOR& cursor, ZEF_SECTION_TYPE type, uint32_t count)
{
  for (uint32_t index = 0; index < count; index++)
    if (!file->ReadSection(type, cursor, nullptr))
      return false;
  return true;
}

// The elements whose sections hold the mesh they show, among those the file writes (in the order it
// writes them): the mesh's owner, or, when none of them owns it (its owner went while others showed it,
// or it came through a handle), the first that shows it. A mesh lives as long as an element shows it,
// whoever owned it, and must not be lost on the way to the file; it is written once.
std::unordered_set<const GRPELEMENT*> MeshCarriers(const XVECTOR<GRPOBJECT*>& objects)
{
  std::unordered_map<const GRPMESH*, const GRPELEMENT*> carriers;
  for (uint32_t index = 0; index < objects.GetSize(); index++)
  {
    XVECTOR<GRPELEMENT*>* elements = objects.Get(index) ? objects.Get(index)->GetElements() : nullptr;
    for (uint32_t position = 0; elements && position < elements->GetSize(); position++)
    {
      const GRPELEMENT* element = elements->Get(position);
      if (!ZEFELEMENT_BUILDER::ShowsFileMesh(element))
        continue;
      const auto [carrier, first] = carriers.emplace(element->GetMesh(), element);
      if (!first && !element->IsMeshShared() && carrier->second->IsMeshShared())
        carrier->second = element;
    }
  }
  std::unordered_set<const GRPELEMENT*> chosen;
  for (const auto& [mesh, element] : carriers)
    chosen.insert(element);
  return chosen;
}

// Whether every stack of the objects has an id of its own. A reader fills one object with the objects
// of a file, and its animation control keeps one stack per id (the id the logic's steps name), so a
// file whose objects share a stack id could not be read: such a scene is refused instead.
bool StackIDsDiffer(const XVECTOR<GRPOBJECT*>& objects)
{
  std::unordered_map<uint32_t, GRPOBJECT*> owners;
  for (uint32_t index = 0; index < objects.GetSize(); index++)
  {
    GRPOBJECT* object = objects.Get(index);
    GRPANIMATIONCONTROL* control = object ? object->GetAnimationControl() : nullptr;
    if (!control)
      continue;
    XMAP<uint32_t, GRPANIMATIONSTACK*>* stacks = control->GetStacks();
    for (uint32_t stack = 0; stack < stacks->GetSize(); stack++)
    {
      if (!stacks->GetElement(stack))
        continue;
      const uint32_t id = stacks->GetElement(stack)->GetID();
      const auto owner = owners.emplace(id, object);
      if (owner.second)
        continue;
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("ZEFROOT_BUILDER::WriteBlock : object %s holds a stack of id %lld, as object %s "
                            "does: the objects of a file are read into one, which keeps one stack per id"),
                         object->GetName()->Get(), static_cast<int64_t>(id),
                         owner.first->second->GetName()->Get());
      return false;
    }
  }
  return true;
}
} // namespace

ZEFSECTIONBLOCK* ZEFROOT_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED*)
{
  // One snapshot of each library and of the scene: the header counts what the sections then write.
  XVECTOR<GRPSHADERPROGRAM*> programs;
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
    programs = *library->GetPrograms();
  XMAP<XFSTRING*, GRPMATERIAL*> materials;
  XMAP<XFSTRING*, GRPTEXTURE*> textures;
  if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance())
  {
    materials = library->GetMaterials();
    textures = library->GetTextures();
  }
  XMAP<XSTRING*, GRPFONT*> fonts;
  if (GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance())
    if (GRPFONTMANAGER* manager = builder->GetFontManager())
      fonts = manager->GetFonts();
  XVECTOR<GRPOBJECT*> objects;
  if (file->GetScene())
    objects = *file->GetScene()->GetObjects();

  const XSTRING whole(XT("the file"));
  if (!CountFits(programs.GetSize(), MAXCOUNT, XT("shader programs"), whole) ||
      !CountFits(fonts.GetSize(), MAXCOUNT, XT("fonts"), whole) ||
      !CountFits(objects.GetSize(), MAXCOUNT, XT("objects"), whole) ||
      !CountFits(materials.GetSize(), MAXCOUNT, XT("materials"), whole) ||
      !CountFits(textures.GetSize(), MAXCOUNT, XT("textures"), whole))
    return nullptr;
  if (!StackIDsDiffer(objects))
    return nullptr;
  file->SetMeshCarriers(MeshCarriers(objects));
  ZEFCOUNTS& counts = file->GetCounts();
  counts.shaders = programs.GetSize();
  counts.fonts = fonts.GetSize();
  counts.objects = objects.GetSize();
  counts.materials = materials.GetSize();
  counts.textures = textures.GetSize();

  std::unique_ptr<ZEFSECTIONBLOCK> root(new (std::nothrow) ZEFSECTIONBLOCK(ZEF_SECTION_ROOT));
  if (!root || !root->AddChild(file->WriteSection(ZEF_SECTION_HEADER, nullptr)))
    return nullptr;
  for (uint32_t index = 0; index < programs.GetSize(); index++)
  {
    GRPSHADERPROGRAM* program = programs.Get(index);
    file->Register(file->GetID(program), ZEF_SECTION_SHADER);
    if (!root->AddChild(file->WriteSection(ZEF_SECTION_SHADER, program)))
      return nullptr;
  }
  for (uint32_t index = 0; index < fonts.GetSize(); index++)
  {
    GRPFONT* font = fonts.GetElement(index);
    file->Register(file->GetID(font), ZEF_SECTION_FONT);
    if (!root->AddChild(file->WriteSection(ZEF_SECTION_FONT, font)))
      return nullptr;
  }
  for (uint32_t index = 0; index < objects.GetSize(); index++)
  {
    GRPOBJECT* object = objects.Get(index);
    file->Register(file->GetID(object), ZEF_SECTION_OBJECT);
    if (!root->AddChild(file->WriteSection(ZEF_SECTION_OBJECT, object)))
      return nullptr;
  }
  for (uint32_t index = 0; index < materials.GetSize(); index++)
  {
    GRPMATERIAL* material = materials.GetElement(index);
    file->Register(file->GetID(material), ZEF_SECTION_MATERIAL);
    if (!root->AddChild(file->WriteSection(ZEF_SECTION_MATERIAL, material)))
      return nullptr;
  }
  for (uint32_t index = 0; index < textures.GetSize(); index++)
  {
    GRPTEXTURE* texture = textures.GetElement(index);
    file->Register(file->GetID(texture), ZEF_SECTION_TEXTURE);
    if (!root->AddChild(file->WriteSection(ZEF_SECTION_TEXTURE, texture)))
      return nullptr;
  }
  for (uint32_t index = 0; index < objects.GetSize(); index++)
  {
    GRPOBJECT* object = objects.Get(index);
    file->Register(file->GetID(object->GetAnimationControl()), ZEF_SECTION_ANIMATION);
    if (!root->AddChild(file->WriteSection(ZEF_SECTION_ANIMATION, object)))
      return nullptr;
  }
  // Built last, so that they hold every id and link record the other sections collected.
  if (!root->InsertChild(1, file->WriteSection(ZEF_SECTION_DICTIONARY, nullptr)) ||
      !root->InsertChild(2, file->WriteSection(ZEF_SECTION_PROPERTY, nullptr)))
    return nullptr;
  return root.release();
}

bool ZEFROOT_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  if (!file->ReadSection(ZEF_SECTION_HEADER, cursor, nullptr) ||
      !file->ReadSection(ZEF_SECTION_DICTIONARY, cursor, nullptr) ||
      !file->ReadSection(ZEF_SECTION_PROPERTY, cursor, nullptr))
    return false;

  // The link records come before the objects: a locator that a cluster names as its bone is read as a
  // skin limb, which a cluster can hold.
  ZEFREADLISTS& lists = file->GetLists();
  for (const ZEFPROPERTY& link : file->GetLinks())
    if (link.ownertype == ZEF_SECTION_SKINCLUSTER && link.targettype == ZEF_SECTION_LOCATOR && link.targetid)
      lists.limbids.insert(link.targetid);

  const ZEFCOUNTS counts = file->GetCounts();
  const struct
  {
    ZEF_SECTION_TYPE type;
    uint32_t count;
  } groups[] = {
      {ZEF_SECTION_SHADER, counts.shaders},   {ZEF_SECTION_FONT, counts.fonts},
      {ZEF_SECTION_OBJECT, counts.objects},   {ZEF_SECTION_MATERIAL, counts.materials},
      {ZEF_SECTION_TEXTURE, counts.textures}, {ZEF_SECTION_ANIMATION, counts.objects},
  };
  for (const auto& group : groups)
  {
    if (!ReadSections(file, cursor, group.type, group.count) || !file->AddProgress(PROGRESSSTEP))
      return false;
  }
  return true;
}
