#include "ZEFTextureBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPTexture.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTimer.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
constexpr uint64_t FIXEDSIZE = 21;

// A texture comes into the library as an image loaded there does: with a material of its name whose
// base layer it is. Not when the library holds a material of that name already (the file's own, read
// before the textures, as a saved library holds it): a second one could never be found by its name,
// and every save of what was read would write it once more.
void AddNamedMaterial(GRPMATERIALLIBRARY* library, GRPTEXTURE* texture)
{
  const XCHAR* name = texture->GetName()->Get();
  if (library->FindMaterial(name))
    return;
  GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(name);
  if (!material || !material->AddLayer(GRPMATERIAL_LAYER_BASE, texture) || !library->AddMaterial(material))
  {
    delete material;
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("ZEFTEXTURE_BUILDER::ReadBlock : no material for texture %s"),
                       name);
  }
}
} // namespace

ZEFSECTIONBLOCK* ZEFTEXTURE_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPTEXTURE* texture = dynamic_cast<GRPTEXTURE*>(value);
  if (!texture)
    return nullptr;
  const XSTRING& name = *texture->GetName();
  const XSTRING& filename = texture->GetFileName();
  if (!TextFits(name) || !TextFits(filename))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_TEXTURE,
                                                     FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) +
                                                         2 * ZEFSECTIONBLOCK::GetTextLength(filename),
                                                     ZEF_SIZEFIELD_U16, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(texture));
  block->PutString(name);
  block->PutU8(static_cast<uint8_t>(texture->GetType()));
  block->PutU8(texture->IsCubeMap() ? 1 : 0);
  block->PutString(filename);
  block->PutF32(texture->GetWidth());
  block->PutF32(texture->GetHeight());
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFTEXTURE_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_TEXTURE, XT("ZEFTEXTURE_BUILDER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U16, ZEF_SECTION_TEXTURE))
    return false;
  uint32_t id;
  XSTRING name;
  uint8_t type, cubemap;
  XSTRING filename;
  float width, height;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU8(type) ||
      !cursor.ReadU8(cubemap) || !file->ReadString(filename, cursor) || !cursor.ReadF32(width) ||
      !cursor.ReadF32(height))
    return Malformed(ZEF_SECTION_TEXTURE, XT("its fields cut short"));
  CloseSection(cursor);

  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  XTIMER* timer = file->GetTimer();
  const uint64_t before = timer ? timer->GetMeasureMilliSeconds() : 0;
  GRPTEXTURE* texture = library ? library->FindTexture(name.Get()) : nullptr;
  // Only the file's own name is taken, so that a file cannot reach outside the graphics folder.
  const XSTRING leaf = GetSafeFileName(filename);
  if (!texture && library && !leaf.IsEmpty())
  {
    XPATH path;
    path.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, leaf.Get());
    texture = library->Create(name.Get(), path.Get());
  }
  if (timer)
    file->AddTextureTime(static_cast<int64_t>(timer->GetMeasureMilliSeconds() - before));
  if (!texture)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Failed reading texture %s"), name.Get());
    return true;
  }
  texture->SetType(type);
  texture->SetCubeMap(cubemap != 0);
  texture->SetGUID(id);
  file->GetLists().textures.Add(id, texture);
  AddNamedMaterial(library, texture);
  return true;
}
