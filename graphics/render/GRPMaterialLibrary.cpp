/*
 * Keeps the materials and textures that threads share, found by name under one mutex, and deletes
 * them when it goes. Loading looks the name up under the lock, decodes the file without it, then
 * takes it again to add the result. Named textures and textures held without a name sit in
 * separate lists, and a removed material moves to a list of its own instead of being deleted.
 * Methods whose names end in Locked need the caller to hold the mutex. Until a list has accepted
 * an object, the method that made it must delete it on failure.
 */
#include "GRPMaterialLibrary.h"

#include "GRPBitmap.h"
#include "GRPBitmapSequence.h"
#include "GRPFileBitmap.h"
#include "GRPMaterial.h"
#include "GRPTexture.h"
#include "XFactory.h"
#include "XGuardedInstance.h"
#include "XMutex.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <new>

namespace
{
XGUARDEDINSTANCE<GRPMATERIALLIBRARY> shared;

bool IsEmptyText(const XCHAR* text)
{
  return !text || !*text;
}

// Needs a text that is not null; Load checks for that first.
bool HasPercent(const XCHAR* text)
{
  for (; *text; text++)
    if (*text == u'%')
      return true;
  return false;
}

bool SameText(XSTRING* text, const XCHAR* other)
{
  return text && text->Compare(other, false) == 0;
}
} // namespace

GRPMATERIALLIBRARY* GRPMATERIALLIBRARY::GetInstance()
{
  return shared.Get(
      []() -> GRPMATERIALLIBRARY*
      {
        GRPMATERIALLIBRARY* library = new (std::nothrow) GRPMATERIALLIBRARY();
        if (library && !library->mutex)
        {
          // Without its lock the library could not be shared with the loading thread.
          XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMATERIALLIBRARY::GetInstance : no mutex"));
          delete library;
          return nullptr;
        }
        return library;
      });
}

bool GRPMATERIALLIBRARY::DelInstance()
{
  return shared.Delete();
}

GRPMATERIALLIBRARY::GRPMATERIALLIBRARY()
{
  Clean();
  factory = XFACTORY::GetInstance();
  if (factory)
    mutex = factory->CreateMutex();
}

GRPMATERIALLIBRARY::~GRPMATERIALLIBRARY()
{
  // Materials first: they refer to the textures and never delete them.
  materials.DeleteElementContents();
  materials.DeleteAll();
  // RemoveMaterial only moves materials here, so pointers handed out before a removal stay good
  // until this point.
  removedmaterials.DeleteContents();
  removedmaterials.DeleteAll();
  textures.DeleteElementContents();
  textures.DeleteAll();
  ownedtextures.DeleteContents();
  ownedtextures.DeleteAll();
  if (factory && mutex)
    factory->DeleteMutex(mutex);
  Clean();
}

// Forgets the pointers and frees nothing. The constructor calls it before it sets them, the
// destructor after the mutex is deleted; in between it would lose the mutex, which Lock uses
// unchecked.
void GRPMATERIALLIBRARY::Clean()
{
  factory = nullptr;
  mutex = nullptr;
}

void GRPMATERIALLIBRARY::Lock()
{
  // Not tested for null: GetInstance hands out no library without a mutex.
  mutex->Lock();
}

void GRPMATERIALLIBRARY::UnLock()
{
  mutex->UnLock();
}

// A path with a percent sign is a sequence, whose material is named by the path, not by name. For
// one file, PRESENT means that nothing was decoded or that another thread was first; it can still
// come with a new material.
int32_t GRPMATERIALLIBRARY::Load(const XCHAR* path, const XCHAR* name, int32_t first, int32_t last)
{
  if (IsEmptyText(path))
    return GRPMATERIALLIBRARY_LOAD_FAILED;
  if (HasPercent(path))
    return LoadSequence(path, first, last);

  const XCHAR* materialname = IsEmptyText(name) ? path : name;

  Lock();
  if (FindMaterialLocked(materialname))
  {
    UnLock();
    return GRPMATERIALLIBRARY_LOAD_PRESENT;
  }
  // One file under two names shares a texture: after a.tga is loaded as wall, loading it as floor
  // makes the material floor on the same texture and answers PRESENT.
  GRPTEXTURE* loaded = FindTextureByFileLocked(path);
  if (loaded)
  {
    GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(materialname);
    // The material joins the list last, so a failure before that leaves the library as it was.
    const bool added = material && material->AddTexture(loaded) && AddMaterialLocked(material);
    UnLock();
    if (!added)
    {
      // The texture was in the library before this call and stays there; just the new material
      // goes.
      delete material;
      return GRPMATERIALLIBRARY_LOAD_FAILED;
    }
    return GRPMATERIALLIBRARY_LOAD_PRESENT;
  }
  UnLock();

  // Decoding runs without the lock, so that the main thread can look materials up meanwhile.
  GRPTEXTURE* texture = ReadTexture(materialname, path);
  if (!texture)
    return GRPMATERIALLIBRARY_LOAD_FAILED;
  GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(materialname);
  if (!material || !material->AddLayer(GRPMATERIAL_LAYER_BASE, texture))
  {
    delete material;
    delete texture;
    return GRPMATERIALLIBRARY_LOAD_FAILED;
  }

  // Look-up and adding share one hold of the lock, so no other thread can add the name between
  // them. The loser of the race deletes its own pair, which no list has seen.
  Lock();
  // Another thread may have loaded the same material while this one decoded.
  if (FindMaterialLocked(materialname))
  {
    UnLock();
    delete material;
    delete texture;
    return GRPMATERIALLIBRARY_LOAD_PRESENT;
  }
  if (!textures.Add(texture->GetName(), texture))
  {
    UnLock();
    delete material;
    delete texture;
    return GRPMATERIALLIBRARY_LOAD_FAILED;
  }
  AddMaterialLocked(material);
  UnLock();
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Texture created: %s"), path);
  return GRPMATERIALLIBRARY_LOAD_LOADED;
}

// The parts are the frames, a texture that takes them over and a material on that texture. Both
// lists change under one hold of the lock, and a failure at any step ends in one clean-up.
int32_t GRPMATERIALLIBRARY::LoadSequence(const XCHAR* path, int32_t first, int32_t last)
{
  // "folder/pattern": only the file-name part is a format, and it is checked before any use.
  const XSTRING whole(path);
  const int separator = whole.FindCharacter(u'/', 0, true);
  XSTRING folder;
  XSTRING pattern;
  // The folder keeps its closing separator: the front end takes a path with a file name for a file.
  if (separator < 0)
  {
    folder.Set(XT("./"));
    pattern.Set(whole);
  }
  else
  {
    // In sprites/run%02d.png the separator is at 7: the folder gets the first 8 characters,
    // sprites/, and the pattern the rest.
    whole.Copy(0, separator + 1, folder);
    whole.Copy(separator + 1, pattern);
  }
  if (!GRPFILEBITMAP::IsSequencePattern(pattern.Get()))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMATERIALLIBRARY::Load : refused sequence pattern %s"), path);
    return GRPMATERIALLIBRARY_LOAD_FAILED;
  }

  GRPFILEBITMAP files(folder);
  GRPBITMAPSEQUENCE* sequence = files.LoadSequence(pattern.Get(), first, last);
  GRPTEXTURE* texture = new (std::nothrow) GRPTEXTURE();
  GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(path);
  // The frames go to GL when the texture is first bound, on the main thread.
  const bool taken = texture && texture->CreateFromSequence(sequence, 0);
  bool added = false;
  if (taken && material && material->AddTexture(texture) && texture->SetName(path) &&
      texture->SetFileName(whole))
  {
    Lock();
    // Held without a name: FindTexture and the search by file walk the other list, so this texture
    // is reached through its material.
    added = ownedtextures.Add(texture);
    if (added && !AddMaterialLocked(material))
    {
      // The last entry is the one just added, since the lock was held throughout.
      ownedtextures.DeleteLast();
      added = false;
    }
    UnLock();
  }
  if (!added)
  {
    XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Error loading File Bitmap Sequence %s"), path);
    delete material;
    // A texture that took the frames deletes them with itself, so the sequence is deleted
    // separately only when it was not taken.
    delete texture;
    if (!taken)
      delete sequence;
    return GRPMATERIALLIBRARY_LOAD_FAILED;
  }
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Sprite loaded: %s"), path);
  return GRPMATERIALLIBRARY_LOAD_LOADED;
}

// Touches none of the library's lists and so needs no lock, which lets Load decode while other
// threads look things up. The texture returned is in no list yet and is the caller's to add or
// delete. Without a name it is called by its path.
GRPTEXTURE* GRPMATERIALLIBRARY::ReadTexture(const XCHAR* name, const XCHAR* path)
{
  if (IsEmptyText(path))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMATERIALLIBRARY::Create : Unable to open file %s"), XT(""));
    return nullptr;
  }
  GRPFILEBITMAP file;
  GRPBITMAP* bitmap = file.Load(path);
  if (!bitmap)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMATERIALLIBRARY::Create : Unable to open file %s"), path);
    return nullptr;
  }
  GRPTEXTURE* texture = new (std::nothrow) GRPTEXTURE();
  const bool made =
      texture &&
      texture->CreateFromData(bitmap->GetBuffer(), bitmap->GetBufferSize(), bitmap->GetWidth(),
                              bitmap->GetHeight(), static_cast<uint8_t>(bitmap->GetBytesPerPixel()),
                              static_cast<uint8_t>(bitmap->GetBitsPerPixel()), 0) &&
      texture->SetName(IsEmptyText(name) ? path : name);
  // Needed no more whether or not the texture was made, so it goes on both ways out.
  delete bitmap;
  if (!made)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMATERIALLIBRARY::Create : Unable to open file %s"), path);
    delete texture;
    return nullptr;
  }
  // Load compares this file name later to avoid decoding the same file again.
  texture->SetFileName(XSTRING(path));
  return texture;
}

// Decodes the file at each call, without looking for an earlier texture of the same name or file
// as Load does. The caller gets a pointer to a texture that the library owns.
GRPTEXTURE* GRPMATERIALLIBRARY::Create(const XCHAR* name, const XCHAR* path)
{
  GRPTEXTURE* texture = ReadTexture(name, path);
  if (!texture)
    return nullptr;
  Lock();
  const bool added = textures.Add(texture->GetName(), texture);
  UnLock();
  if (!added)
  {
    delete texture;
    return nullptr;
  }
  return texture;
}

bool GRPMATERIALLIBRARY::CreateMaterialFromFile(const XCHAR* path, const XCHAR* name)
{
  GRPTEXTURE* texture = Create(name, path);
  if (!texture)
    return false;
  // The texture stays in the library even when no material can be made for it.
  GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(IsEmptyText(name) ? path : name);
  // The material is added only once its base layer is set, so other threads never find it half
  // made.
  if (!material || !material->AddLayer(GRPMATERIAL_LAYER_BASE, texture) || !AddMaterial(material))
  {
    delete material;
    return false;
  }
  return true;
}

// Takes the texture over, on failure too: after a null answer the caller's pointer is good only if
// the library already held the texture.
GRPMATERIAL* GRPMATERIALLIBRARY::CreateMaterialFromTexture(GRPTEXTURE* texture)
{
  if (!texture)
    return nullptr;
  GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(texture->GetName()->Get());
  Lock();
  // A texture the library holds already (wrapped before, or loaded) stays held, and deleted, once.
  const bool held = HoldsTextureLocked(texture);
  // For a texture held already the second test stops at held, so it is not listed, and later
  // deleted, twice.
  bool added = material && material->AddTexture(texture) && (held || ownedtextures.Add(texture));
  if (added && !AddMaterialLocked(material))
  {
    // Without this test the last entry, some other texture, would be dropped from the list and
    // never deleted.
    if (!held)
      ownedtextures.DeleteLast();
    added = false;
  }
  UnLock();
  if (!added)
  {
    delete material;
    // The texture was handed over: without a material nobody would delete it.
    if (!held)
      delete texture;
    return nullptr;
  }
  return material;
}

GRPMATERIAL* GRPMATERIALLIBRARY::CreateMaterial(const XCHAR* name)
{
  GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(name);
  if (!material || !AddMaterial(material))
  {
    delete material;
    return nullptr;
  }
  return material;
}

// False leaves the material with the caller, who still has to delete it.
bool GRPMATERIALLIBRARY::AddMaterial(GRPMATERIAL* material)
{
  if (!material)
    return false;
  Lock();
  const bool added = AddMaterialLocked(material);
  UnLock();
  return added;
}

// Compares pointers, not names: callers that want a name to be unique look it up first, under the
// same hold of the lock.
bool GRPMATERIALLIBRARY::AddMaterialLocked(GRPMATERIAL* material)
{
  // A material held already keeps its one entry: the library must delete it once.
  for (uint32_t index = 0; index < materials.GetSize(); index++)
    if (materials.GetElement(index) == material)
      return false;
  if (!materials.Add(material->GetName(), material))
    return false;
  // A removed material that comes back leaves the removed list, or the destructor would delete it
  // twice. This follows the adding, so that a failed one leaves it kept there.
  const int32_t removed = removedmaterials.Find(material);
  if (removed != -1)
    removedmaterials.DeleteIndex(static_cast<uint32_t>(removed));
  return true;
}

// If the name is taken, the material that has it is returned and the layers are not looked at.
// Otherwise each entry gives a layer number and a texture name, which is looked up in the library
// first and loaded from the graphics folder on a miss.
GRPMATERIAL* GRPMATERIALLIBRARY::CreateMaterialFromTextures(const XCHAR* name,
                                                            const XMAP<uint32_t, XSTRING*>& layers)
{
  if (!name)
    return nullptr;
  if (GRPMATERIAL* present = FindMaterial(name))
    return present;

  GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(name);
  if (!material)
    return nullptr;
  XSTRING graphics;
  if (XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance())
    paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, graphics);
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    const XSTRING* texturename = layers.GetElement(index);
    const XCHAR* text = texturename ? texturename->Get() : XT("");
    GRPTEXTURE* texture = FindTexture(text);
    if (!texture)
    {
      // Without a graphics folder the name stays relative, never under the file system's top.
      XPATH path(graphics);
      if (!path.IsEmpty())
        path.Slash_Add();
      // With the folder gfx, the name brick.png gives gfx/brick.png.
      path.Add(text);
      // Stored under the bare name, not the path, so that the look-up above finds it for the next
      // material.
      texture = IsEmptyText(text) ? nullptr : Create(text, path.Get());
      if (!texture)
      {
        XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Unable to load %s"), path.Get());
        // Textures loaded for earlier layers already belong to the library and stay for later use.
        delete material;
        return nullptr;
      }
    }
    if (!material->AddLayer(layers.GetKey(index), texture))
    {
      delete material;
      return nullptr;
    }
  }

  Lock();
  // Another thread may have made a material of that name meanwhile: the first one stays.
  GRPMATERIAL* present = FindMaterialLocked(name);
  const bool added = !present && AddMaterialLocked(material);
  UnLock();
  if (!added)
  {
    // The caller gets the other thread's material, or null when the list refused this one.
    delete material;
    return present;
  }
  return material;
}

// Takes the first material of that name off the list without deleting it, since others may still
// use it. False for a null or unknown name.
bool GRPMATERIALLIBRARY::RemoveMaterial(const XCHAR* name)
{
  if (!name)
    return false;
  Lock();
  bool removed = false;
  // The loop stops at the first removal, so the index is never used on the shortened list.
  for (uint32_t index = 0; index < materials.GetSize() && !removed; index++)
  {
    GRPMATERIAL* material = materials.GetElement(index);
    if (!SameText(materials.GetKey(index), name))
      continue;
    // Kept before it leaves the list: without room to keep it, it stays listed.
    if (!removedmaterials.Add(material))
      break;
    materials.Delete(materials.GetKey(index), material);
    removed = true;
  }
  UnLock();
  return removed;
}

// The pointer outlives the lock: a material removed by another thread is kept until the library
// goes.
GRPMATERIAL* GRPMATERIALLIBRARY::FindMaterial(const XCHAR* name)
{
  Lock();
  GRPMATERIAL* material = FindMaterialLocked(name);
  UnLock();
  return material;
}

// For a material about to be used: it is selected, and a miss is traced. FindMaterial does
// neither.
GRPMATERIAL* GRPMATERIALLIBRARY::GetMaterial(const XCHAR* name)
{
  GRPMATERIAL* material = FindMaterial(name);
  if (!material)
  {
    XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("Material Not found : %s"), name ? name : XT(""));
    return nullptr;
  }
  material->Select();
  return material;
}

GRPTEXTURE* GRPMATERIALLIBRARY::FindTexture(const XCHAR* name)
{
  Lock();
  GRPTEXTURE* texture = FindTextureLocked(name);
  UnLock();
  return texture;
}

// Walks the list in order, so the first entry of that name wins; a null name finds nothing.
GRPMATERIAL* GRPMATERIALLIBRARY::FindMaterialLocked(const XCHAR* name) const
{
  if (!name)
    return nullptr;
  for (uint32_t index = 0; index < materials.GetSize(); index++)
    if (SameText(materials.GetKey(index), name))
      return materials.GetElement(index);
  return nullptr;
}

GRPTEXTURE* GRPMATERIALLIBRARY::FindTextureLocked(const XCHAR* name) const
{
  if (!name)
    return nullptr;
  for (uint32_t index = 0; index < textures.GetSize(); index++)
    if (SameText(textures.GetKey(index), name))
      return textures.GetElement(index);
  return nullptr;
}

// Looks in both lists, since a texture in either one is deleted by the library.
bool GRPMATERIALLIBRARY::HoldsTextureLocked(GRPTEXTURE* texture) const
{
  if (ownedtextures.Find(texture) != -1)
    return true;
  for (uint32_t index = 0; index < textures.GetSize(); index++)
    if (textures.GetElement(index) == texture)
      return true;
  return false;
}

// Sees named textures only, so it finds no sequence that LoadSequence made. The path must not be
// null.
GRPTEXTURE* GRPMATERIALLIBRARY::FindTextureByFileLocked(const XCHAR* path) const
{
  for (uint32_t index = 0; index < textures.GetSize(); index++)
  {
    GRPTEXTURE* texture = textures.GetElement(index);
    if (texture->GetFileName().Compare(path, false) == 0)
      return texture;
  }
  return nullptr;
}

// Makes one animated texture with a frame per file, in the order given. A single file that cannot
// be read gives up the whole sequence.
bool GRPMATERIALLIBRARY::LoadSequenceFromFiles(const XVECTOR<XSTRING*>& files, const XCHAR* name)
{
  GRPBITMAPSEQUENCE* sequence = new (std::nothrow) GRPBITMAPSEQUENCE();
  if (!sequence)
    return false;
  GRPFILEBITMAP file;
  for (uint32_t index = 0; index < files.GetSize(); index++)
  {
    XSTRING* path = files.Get(index);
    GRPBITMAP* bitmap = path ? file.Load(path->Get()) : nullptr;
    if (!bitmap)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPMATERIALLIBRARY::LoadSequenceFromFiles : Unable to open file %s"),
                         path ? path->Get() : XT(""));
      delete sequence;
      return false;
    }
    if (!sequence->AddFrame(bitmap, 0, 0))
    {
      // The refused frame is not part of the sequence, so it is deleted apart from it.
      delete bitmap;
      delete sequence;
      return false;
    }
  }

  GRPTEXTURE* texture = new (std::nothrow) GRPTEXTURE();
  GRPMATERIAL* material = new (std::nothrow) GRPMATERIAL(name);
  const bool taken = texture && texture->CreateFromSequence(sequence, 0);
  bool added = false;
  if (taken && material && texture->SetName(name) && material->AddTexture(texture))
  {
    Lock();
    // Unlike the texture of LoadSequence, this one is listed by name, and FindTexture can find it.
    added = textures.Add(texture->GetName(), texture);
    if (added && !AddMaterialLocked(material))
    {
      // Taken back before the texture is deleted below, or the list would keep a dead pointer.
      textures.Delete(texture->GetName());
      added = false;
    }
    UnLock();
  }
  if (!added)
  {
    XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Error loading File Bitmap Sequence %s"), name ? name : XT(""));
    delete material;
    delete texture;
    if (!taken)
      delete sequence;
  }
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Sequence loaded: %s"), name ? name : XT(""));
  return added;
}

bool GRPMATERIALLIBRARY::LoadSequenceFromFiles(const XVECTOR<XPATH*>& files, const XCHAR* name)
{
  // Borrows the caller's pointers: an XPATH passes as an XSTRING, so no text is copied.
  XVECTOR<XSTRING*> texts;
  for (uint32_t index = 0; index < files.GetSize(); index++)
    if (!texts.Add(files.Get(index)))
      return false;
  return LoadSequenceFromFiles(texts, name);
}

void GRPMATERIALLIBRARY::SetResourcePath(const XPATH& path)
{
  Lock();
  resourcepath = path;
  UnLock();
}

// Returns a copy made under the lock, so that a later SetResourcePath cannot change it while the
// caller reads it.
XPATH GRPMATERIALLIBRARY::GetPath()
{
  Lock();
  XPATH path(resourcepath);
  UnLock();
  return path;
}

// The copy can be walked without the lock and does not follow later changes of the list. Its
// materials are still the library's own and must not be deleted.
XMAP<XFSTRING*, GRPMATERIAL*> GRPMATERIALLIBRARY::GetMaterials()
{
  Lock();
  XMAP<XFSTRING*, GRPMATERIAL*> snapshot(materials);
  UnLock();
  return snapshot;
}

XMAP<XFSTRING*, GRPTEXTURE*> GRPMATERIALLIBRARY::GetTextures()
{
  Lock();
  XMAP<XFSTRING*, GRPTEXTURE*> snapshot(textures);
  UnLock();
  return snapshot;
}
