// The process-wide cache of reusable geometry: meshes kept under a name, so that a mesh built once is
// shared by every element that needs it, and named items from which new elements are made; and the
// owner of the queue of background loads. Locked, so a loading thread and the main thread may use it
// at once.
#pragma once

#include "GRPSubject.h"
#include "XMap.h"
#include "XString.h"
#include "XVector.h"

#include <memory>

class GRPELEMENT;
class GRPLOADER;
class GRPMESH;
class GRPOBJECTLIBRARYITEM;
class XFACTORY;
class XMUTEX;

// The queue of background loads as the object library holds it: its class belongs to the loaders
// library above this one, so the pointer carries the function that deletes it.
using GRPOBJECTLIBRARYLOADER = std::unique_ptr<GRPLOADER, void (*)(GRPLOADER*)>;
// Makes the queue of background loads; an empty pointer without memory.
using GRPOBJECTLIBRARYLOADERMAKER = GRPOBJECTLIBRARYLOADER (*)();

class GRPOBJECTLIBRARY : public GRPSUBJECT
{
public:
  // Created on first use; null when the library cannot have its lock, and while it is being deleted.
  static GRPOBJECTLIBRARY* GetInstance();
  // Deletes the library and forgets it. Every element made from its meshes must be gone by then. Its
  // loader's observers may call it on a task's thread too (GRPLoader.h).
  static bool DelInstance();

  // Publishes GRPMSG_DESTROYED, then deletes every mesh and item it holds.
  ~GRPOBJECTLIBRARY() override;

  // Keeps the mesh under the name; the library owns it from then on and deletes it when it goes. A mesh
  // already stored under the name is replaced but kept alive until the library goes, since elements
  // may still share it. False for null or without memory: the mesh stays the caller's.
  bool AddMesh(const XCHAR* name, GRPMESH* mesh);
  // The mesh of that name, or null.
  GRPMESH* GetMesh(const XCHAR* name);
  // An item of that name recording the element's mesh and program and its node's material (none
  // without a node). A taken name gives a second entry that lookups do not reach. False for null
  // arguments or without memory.
  bool AddItem(const XCHAR* name, GRPELEMENT* element);
  // The first item of that name, or null.
  GRPOBJECTLIBRARYITEM* FindItem(const XCHAR* name);
  // Instantiate on the item of that name; null when there is none.
  GRPELEMENT* CreateElement(const XCHAR* name);

  // The queue of background loads, made with the library and deleted with it; null only when it
  // could not be made.
  GRPLOADER* GetLoader() const { return loader.get(); }
  // The queue's class lives in the loaders library, which this one names nowhere: every program that
  // names GRPLOADER hands its maker over as the program starts (GRPLoader.h does), and each library
  // made from then on makes its queue with it.
  static void SetLoaderMaker(GRPOBJECTLIBRARYLOADERMAKER maker);

  int32_t GetSubjectType() override;
  void Clean() override;

private:
  GRPOBJECTLIBRARY();

  // Searches of a caller that holds the lock.
  int32_t FindMeshIndexLocked(const XCHAR* name) const;
  GRPOBJECTLIBRARYITEM* FindItemLocked(const XCHAR* name) const;

  XFACTORY* factory;
  XMUTEX* mutex;
  GRPOBJECTLIBRARYLOADER loader{nullptr, nullptr};
  XMAP<XSTRING*, GRPMESH*> meshes;
  XMAP<XSTRING*, GRPOBJECTLIBRARYITEM*> items;
  // Meshes replaced under their name; deleted with the library.
  XVECTOR<GRPMESH*> replacedmeshes;
};
