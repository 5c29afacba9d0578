/*
 * Stores meshes and items in two maps that own their key strings and are searched one entry after
 * another by name. The shared instance is made on first use and dropped at once if it has no
 * mutex, so the other methods can count on the lock. The public methods that read or change the
 * maps take that lock themselves, then call the Locked searches. Nothing stored is deleted before
 * the destructor, so a pointer handed out stays good after the lock is released.
 */
#include "GRPObjectLibrary.h"

#include "GRPElement.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObjectLibraryItem.h"
#include "XFactory.h"
#include "XGuardedInstance.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XTrace.h"

#include <atomic>
#include <new>
#include <unordered_set>

namespace
{
XGUARDEDINSTANCE<GRPOBJECTLIBRARY> shared;
// Handed over before main by every translation unit that names the queue's class.
std::atomic<GRPOBJECTLIBRARYLOADERMAKER> loadermaker{nullptr};

} // namespace

GRPOBJECTLIBRARY* GRPOBJECTLIBRARY::GetInstance()
{
  return shared.Get(
      []() -> GRPOBJECTLIBRARY*
      {
        GRPOBJECTLIBRARY* library = new (std::nothrow) GRPOBJECTLIBRARY();
        if (library && !library->mutex)
        {
          // Without its lock the library could not be shared with the loading thread.
          XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPOBJECTLIBRARY::GetInstance : no mutex"));
          delete library;
          return nullptr;
        }
        return library;
      });
}

bool GRPOBJECTLIBRARY::DelInstance()
{
  return shared.Delete();
}

void GRPOBJECTLIBRARY::SetLoaderMaker(GRPOBJECTLIBRARYLOADERMAKER maker)
{
  loadermaker = maker;
}

GRPOBJECTLIBRARY::GRPOBJECTLIBRARY()
{
  // Both raw pointers are nulled first, because the destructor tests them even when the factory
  // gave no mutex.
  GRPOBJECTLIBRARY::Clean();
  factory = XFACTORY::GetInstance();
  if (factory)
    mutex = factory->CreateMutex();
  // With no maker handed over yet, the loader stays empty for the life of this library.
  if (const GRPOBJECTLIBRARYLOADERMAKER maker = loadermaker)
    loader = maker();
}

GRPOBJECTLIBRARY::~GRPOBJECTLIBRARY()
{
  Publish(GRPMSG_DESTROYED);
  // A mesh stored under two names, or replaced and stored again, is deleted once.
  std::unordered_set<GRPMESH*> meshset;
  for (uint32_t index = 0; index < meshes.GetSize(); index++)
    meshset.insert(meshes.GetElement(index));
  for (uint32_t index = 0; index < replacedmeshes.GetSize(); index++)
    meshset.insert(replacedmeshes.FastGet(index));
  meshset.erase(nullptr);
  for (GRPMESH* mesh : meshset)
    delete mesh;
  // Only the key strings are freed here, since the set above has already deleted the meshes.
  meshes.DeleteKeyContents();
  meshes.DeleteAll();
  replacedmeshes.DeleteAll();
  items.DeleteKeyContents();
  items.DeleteElementContents();
  items.DeleteAll();
  // Its tasks stop before it goes.
  loader.reset();
  if (factory && mutex)
    factory->DeleteMutex(mutex);
  GRPOBJECTLIBRARY::Clean();
}

bool GRPOBJECTLIBRARY::AddMesh(const XCHAR* name, GRPMESH* mesh)
{
  if (!name || !mesh)
    return false;
  const XMUTEXLOCK lock(mutex);
  // Search and change share one lock, so two threads adding the same new name cannot both append
  // it.
  const int32_t index = FindMeshIndexLocked(name);
  if (index != -1)
  {
    GRPMESH* previous = meshes.GetElement(static_cast<uint32_t>(index));
    if (previous == mesh)
      return true;
    // The old mesh is listed before it is replaced, so a failure changes nothing. Adding A, B,
    // then A again under one name leaves A current and A and B listed here, which is why the
    // destructor gathers the meshes in a set.
    if (!replacedmeshes.Add(previous))
      return false;
    meshes.Set(meshes.GetKey(static_cast<uint32_t>(index)), mesh);
    return true;
  }
  XSTRING* key = new (std::nothrow) XSTRING();
  if (!key || !key->Set(name) || !meshes.Add(key, mesh))
  {
    delete key;
    return false;
  }
  return true;
}

GRPMESH* GRPOBJECTLIBRARY::GetMesh(const XCHAR* name)
{
  if (!name)
    return nullptr;
  const XMUTEXLOCK lock(mutex);
  const int32_t index = FindMeshIndexLocked(name);
  return index == -1 ? nullptr : meshes.GetElement(static_cast<uint32_t>(index));
}

bool GRPOBJECTLIBRARY::AddItem(const XCHAR* name, GRPELEMENT* element)
{
  if (!name || !element)
    return false;
  // The material is read now; a later change on the node does not reach the item.
  GRPMATERIAL* material = element->GetNode() ? element->GetNode()->GetMaterial() : nullptr;
  GRPOBJECTLIBRARYITEM* item =
      new (std::nothrow) GRPOBJECTLIBRARYITEM(name, element->GetMesh(), material, element->GetProgram());
  XSTRING* key = item ? new (std::nothrow) XSTRING() : nullptr;
  const XMUTEXLOCK lock(mutex);
  // A null key also covers a failed item, and both deletes below accept null.
  if (!key || !key->Set(name) || !items.Add(key, item))
  {
    delete key;
    delete item;
    return false;
  }
  return true;
}

GRPOBJECTLIBRARYITEM* GRPOBJECTLIBRARY::FindItem(const XCHAR* name)
{
  if (!name)
    return nullptr;
  const XMUTEXLOCK lock(mutex);
  return FindItemLocked(name);
}

GRPELEMENT* GRPOBJECTLIBRARY::CreateElement(const XCHAR* name)
{
  // The lock is released before the element is built, as items stay until the library goes.
  GRPOBJECTLIBRARYITEM* item = FindItem(name);
  return item ? item->Instantiate() : nullptr;
}

int32_t GRPOBJECTLIBRARY::GetSubjectType()
{
  return GRPSUBJECTTYPE_OBJECTLIBRARY;
}

void GRPOBJECTLIBRARY::Clean()
{
  factory = nullptr;
  mutex = nullptr;
}

int32_t GRPOBJECTLIBRARY::FindMeshIndexLocked(const XCHAR* name) const
{
  for (uint32_t index = 0; index < meshes.GetSize(); index++)
    if (meshes.GetKey(index)->Compare(name, false) == 0)
      return static_cast<int32_t>(index);
  return -1;
}

GRPOBJECTLIBRARYITEM* GRPOBJECTLIBRARY::FindItemLocked(const XCHAR* name) const
{
  // The scan runs from the front, so of two entries with one name the earlier answers.
  for (uint32_t index = 0; index < items.GetSize(); index++)
    if (items.GetKey(index)->Compare(name, false) == 0)
      return items.GetElement(index);
  return nullptr;
}
