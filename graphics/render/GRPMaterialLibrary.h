// Process-wide store of materials and textures by name: loads image files and numbered image
// sequences into textures wrapped in materials. Safe to use from a loading thread and the main thread
// at once; GL work (binding, uploads) happens on the main thread only.
#pragma once

#include "XMap.h"
#include "XPath.h"
#include "XVector.h"

#include <cstdint>

class GRPMATERIAL;
class GRPTEXTURE;
class XFSTRING;
class XMUTEX;
class XFACTORY;

// Results of GRPMATERIALLIBRARY::Load.
enum GRPMATERIALLIBRARY_LOAD : int32_t
{
  GRPMATERIALLIBRARY_LOAD_FAILED = 0,
  GRPMATERIALLIBRARY_LOAD_LOADED = 1,
  GRPMATERIALLIBRARY_LOAD_PRESENT = 2,
};

class GRPMATERIALLIBRARY
{
public:
  // Created on first use; null while the library is being deleted.
  static GRPMATERIALLIBRARY* GetInstance();
  // Deletes the library with every material and texture it made (main thread: textures free their
  // GL names).
  static bool DelInstance();

  virtual ~GRPMATERIALLIBRARY();
  GRPMATERIALLIBRARY(const GRPMATERIALLIBRARY&) = delete;
  GRPMATERIALLIBRARY& operator=(const GRPMATERIALLIBRARY&) = delete;

  // The image file at the path as a texture in a material named name (the path when name is null
  // or empty). A path with "%" is a numbered sequence "folder/pattern": frames first, first + 1, ...
  // up to last - 1, or to the first missing file when last is negative; the pattern must hold
  // exactly one integer conversion. Makes no GL call.
  int32_t Load(const XCHAR* path, const XCHAR* name, int32_t first, int32_t last);
  // A texture named name from the image file, kept in the library; null when the file cannot be read.
  GRPTEXTURE* Create(const XCHAR* name, const XCHAR* path);
  // Create, then a material named name with the texture on unit 0.
  bool CreateMaterialFromFile(const XCHAR* path, const XCHAR* name);
  // A material named after the texture with the texture as its next layer (render targets, cameras
  // and passes wrap their textures so). The library takes the texture over and deletes it at the
  // end, also when no material can be made (null then); the texture is not found by name.
  GRPMATERIAL* CreateMaterialFromTexture(GRPTEXTURE* texture);
  // A new empty material named name, kept in the library.
  GRPMATERIAL* CreateMaterial(const XCHAR* name);
  // The library takes the material over; false for null or a material it already lists. A material
  // removed before is listed again.
  bool AddMaterial(GRPMATERIAL* material);
  // A material named name with, on each texture unit of the map, the texture of the name given: the
  // library's texture of that name, or else the image file of that name in the graphics folder, read
  // with Create. A material named name already is returned unchanged. Null for a null name, or, with
  // a trace line and no material made, when a texture cannot be read (the textures read before it
  // stay in the library). Makes no GL call.
  GRPMATERIAL* CreateMaterialFromTextures(const XCHAR* name, const XMAP<uint32_t, XSTRING*>& layers);
  // The first material whose name is the text exactly is no longer found nor listed. Nodes and passes
  // may still point to it: the library keeps it, and its textures, until the library is deleted.
  // False for a null name or when no material has it.
  bool RemoveMaterial(const XCHAR* name);

  // The first material (in insertion order) whose name is the text exactly, or null.
  GRPMATERIAL* FindMaterial(const XCHAR* name);
  // FindMaterial, then the material binds its layers (main thread only); a trace line when absent.
  GRPMATERIAL* GetMaterial(const XCHAR* name);
  // The first texture whose name is the text exactly, or null.
  GRPTEXTURE* FindTexture(const XCHAR* name);

  // The image files in order as the frames of one texture in a material named name; false when a
  // file cannot be read. The frames go to GL when the texture is first bound.
  bool LoadSequenceFromFiles(const XVECTOR<XSTRING*>& files, const XCHAR* name);
  // The same from a list of paths.
  bool LoadSequenceFromFiles(const XVECTOR<XPATH*>& files, const XCHAR* name);

  // The folder scene readers resolve texture files against; the library builds no path from it.
  void SetResourcePath(const XPATH& path);
  XPATH GetPath();
  // Snapshots of the maps, keyed by each object's own name string: the objects live as long as the
  // library (removed materials included), the maps may change meanwhile on another thread.
  XMAP<XFSTRING*, GRPMATERIAL*> GetMaterials();
  XMAP<XFSTRING*, GRPTEXTURE*> GetTextures();

private:
  GRPMATERIALLIBRARY();
  void Clean();

  void Lock();
  void UnLock();
  // Searches of the caller that holds the lock.
  GRPMATERIAL* FindMaterialLocked(const XCHAR* name) const;
  GRPTEXTURE* FindTextureLocked(const XCHAR* name) const;
  GRPTEXTURE* FindTextureByFileLocked(const XCHAR* path) const;
  bool HoldsTextureLocked(GRPTEXTURE* texture) const;
  // Adds a material under its own name; the caller holds the lock.
  bool AddMaterialLocked(GRPMATERIAL* material);

  // A texture from the image file, not yet in the library; null with a trace line on failure.
  static GRPTEXTURE* ReadTexture(const XCHAR* name, const XCHAR* path);
  int32_t LoadSequence(const XCHAR* path, int32_t first, int32_t last);

  XPATH resourcepath;
  XMAP<XFSTRING*, GRPMATERIAL*> materials;
  XMAP<XFSTRING*, GRPTEXTURE*> textures;
  // Textures of "%" sequences and wrapped textures: owned, not found by name.
  XVECTOR<GRPTEXTURE*> ownedtextures;
  // Removed materials: owned, not found nor listed.
  XVECTOR<GRPMATERIAL*> removedmaterials;
  XFACTORY* factory;
  XMUTEX* mutex;
};
