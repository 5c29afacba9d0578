// Reader and writer of ZEF files, the engine's binary scene format: Save writes a scene's objects (with
// their animation logic) with the shader programs, fonts, materials and textures of the libraries as
// one little-endian stream of sections; Load reads such a file into one object, then resolves the
// links between what it read and finishes the object (texts on locators, default programs, deformers
// and skins, animation, the logic's default state). One builder per section type writes and reads
// that type's sections. The reader treats its file as hostile: every read stays inside the file and
// the section it belongs to, and every count is checked against the bytes left before it sizes
// anything.
//
// Ids in a file are given per save, in the order the writer meets the objects (1, 2, 3 ...), so that
// the same scene always gives the same bytes.
//
// The 3D file front end makes this reader for ".zef" paths: linking the reader into a program hands
// its maker to the front end. A reader runs on the thread that calls it and takes no lock of its own;
// the libraries it fills take theirs.
#pragma once

#include "GRPFile3D.h"
#include "XString.h"
#include "ZEFProperty.h"
#include "ZEFReadLists.h"
#include "ZEFSectionType.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class GRPELEMENT;
class GRPOBJECT;
class GRPSCENE;
class GRPSKINCLUSTER;
class GRPSKINPOSE;
class ZEFCURSOR;
class ZEFPARTSKEEPER;
class ZEFSECTIONBLOCK;
class ZEFSECTIONBUILDER;

// The five counts of the header, in the order the file reads its sections by them.
struct ZEFCOUNTS
{
  uint32_t shaders = 0;
  uint32_t fonts = 0;
  uint32_t objects = 0;
  uint32_t materials = 0;
  uint32_t textures = 0;
};

class GRPFILE3DZEF : public GRPFILE3D
{
public:
  // Every builder registered; no object, no scene (the base's fields: the object to fill, null to let
  // Load make one; the scene Save writes; the path; the progress, 0 to 96 while a file is read, in
  // steps of 16 after each group of sections; the timer).
  GRPFILE3DZEF();
  // Deletes the builders and what the read lists own; what was read stays with the object and the
  // libraries.
  ~GRPFILE3DZEF() override;

  // ---- Reading and writing ----
  // Reads the file into the object and links it; the object, or null when the file cannot be read or
  // is not a well-formed ZEF file, or when an observer of its progress deleted the object or the scene
  // (GRPFile3D.h). A failed read deletes the object when Load made it and it is still there; an object
  // handed over keeps what was added to it before the failure. An observer of the progress may also
  // delete the reader: the read answers null there, touching nothing of it, and an object it made went
  // with it. An observer of an element may delete the element, or take it off the object, as it is
  // given its program.
  GRPOBJECT* Load(const XCHAR* filepath) override;
  // The same for the bytes of a whole file in memory.
  GRPOBJECT* Load(const uint8_t* data, uint64_t size);
  // Writes the scene's objects and the libraries' programs, fonts, materials and textures; false (and
  // no file left behind) when a section cannot be written as it is, when two objects hold stacks of
  // one id (a read fills one object with them all), or when the file cannot be written.
  bool Save(const XCHAR* filepath) override;
  // Forgets everything of the last read or save; what was read stays with its owners.
  void Clear() override;

  // ---- For the section builders ----
  ZEFSECTIONBUILDER* GetBuilder(ZEF_SECTION_TYPE type) const;
  // One section of the type through its builder; false, with a trace line, when no builder reads the
  // type (a section kind this reader does not know).
  bool ReadSection(ZEF_SECTION_TYPE type, ZEFCURSOR& cursor, GRPNAMED* parent);
  // The block of one section of the type for the object; null when it cannot be written.
  ZEFSECTIONBLOCK* WriteSection(ZEF_SECTION_TYPE type, GRPNAMED* value);
  // A STR at the cursor: the text ends early at a 0 code unit. False past the section or the file.
  bool ReadString(XSTRING& text, ZEFCURSOR& cursor);

  // The id of the object in the file being written: given on first request, 0 for null.
  template <class T> uint32_t GetID(T* value)
  {
    if (!value)
      return 0;
    if constexpr (std::is_polymorphic_v<T>)
      return GetAddressID(dynamic_cast<const void*>(value));
    else
      return GetAddressID(static_cast<const void*>(value));
  }
  // Adds the id with the section type to the dictionary; an id listed already keeps its first type.
  void Register(uint32_t id, ZEF_SECTION_TYPE type);
  // The dictionary in the order of registration: ids sign-extended as the file stores them.
  const std::vector<std::pair<int64_t, uint32_t>>& GetDictionary() const { return dictionary; }
  void AddDictionaryEntry(int64_t id, uint32_t type);
  // The link records in the order collected (writing) or read.
  std::vector<ZEFPROPERTY>& GetLinks() { return links; }
  void AddLink(uint32_t kind, uint32_t ownertype, uint32_t ownerid, uint32_t targettype, uint32_t targetid);

  // The elements of the save whose sections hold the mesh they show, which the others that show it reach
  // through their link: an element that owns its mesh, and, for a mesh none of the written elements
  // owns (its owner went, or it came through a handle), the first written that shows it. The root's
  // builder names them before it writes the objects.
  void SetMeshCarriers(std::unordered_set<const GRPELEMENT*> carriers) { meshcarriers = std::move(carriers); }
  bool CarriesMesh(const GRPELEMENT* element) const { return meshcarriers.count(element) != 0; }

  ZEFCOUNTS& GetCounts() { return counts; }
  ZEFREADLISTS& GetLists() { return lists; }
  // Follows an element the read listed until the read is over: an observer of what the read publishes
  // (its progress, an element given its program) may delete it, and it leaves the read lists then.
  // False without memory to watch it: the lists forget it at once.
  bool Follow(GRPELEMENT* element);
  // The end of an element the read follows takes it off the read lists; nothing else an element it
  // follows tells is passed on. The rest is the base's (what a front end relays of its reader).
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  // Creates the object to fill when none was handed over; null without memory.
  GRPOBJECT* GetOrCreateObject() { return EnsureObject() ? object : nullptr; }
  // The keeper of the parts no engine object owns (skin clusters and poses); null without memory.
  ZEFPARTSKEEPER* GetKeeper();
  // Moves the progress on by step and tells the observers (GRPMSG_PROGRESS); false once one of them
  // deleted the reader, with its builders, or the object or the scene (GRPFile3D.h): the read stops
  // there, touching nothing of what went.
  bool AddProgress(float step);
  // The milliseconds spent loading textures and fonts, measured with the base's timer.
  void AddTextureTime(int64_t milliseconds) { texturetime += milliseconds; }
  void AddFontTime(int64_t milliseconds) { fonttime += milliseconds; }

private:
  // The builder of a type this reader knows; null for the others.
  static ZEFSECTIONBUILDER* CreateBuilder(ZEF_SECTION_TYPE type);
  // Makes one builder per registered type, in registration order; false without memory.
  bool InitBuilders();
  void DeleteBuilders();

  uint32_t GetAddressID(const void* address);
  // Reads the whole buffer and links; the shared part of both Load forms.
  GRPOBJECT* Read(const uint8_t* data, uint64_t size);
  // Forgets a failed read's object: deleted when this reader made it.
  void Abandon();
  // Stops following the elements of the read that are still there.
  void Unfollow();
  // Takes an element that tells of its end (still whole) off the read lists, with what goes with it:
  // the mesh its section held, and, when the mesh is its own, its deformers' channels.
  void Forget(GRPELEMENT* element);

  // The link phase and what finishes the object after it.
  void LinkProperties();
  void LinkElement(const ZEFPROPERTY& link);
  void LinkLocator(const ZEFPROPERTY& link);
  void LinkSkin(const ZEFPROPERTY& link);
  void LinkAnimationNode(const ZEFPROPERTY& link);
  void LinkMaterial(const ZEFPROPERTY& link);
  void LinkLogicAnimation(const ZEFPROPERTY& link);
  void FinishObject();

  ZEFCOUNTS counts;

  std::vector<ZEF_SECTION_TYPE> types;
  std::unordered_map<uint32_t, std::unique_ptr<ZEFSECTIONBUILDER>> builders;

  std::unordered_map<const void*, uint32_t> ids;
  uint32_t nextid;
  std::vector<std::pair<int64_t, uint32_t>> dictionary;
  std::unordered_map<int64_t, uint32_t> dictionaryindex;
  std::vector<ZEFPROPERTY> links;
  std::unordered_set<const GRPELEMENT*> meshcarriers;

  ZEFREADLISTS lists;
  // The elements the read follows (Follow), by the subject each tells of its end as.
  std::unordered_map<const GRPSUBJECT*, GRPELEMENT*> followed;
  ZEFPARTSKEEPER* keeper;
  int64_t texturetime;
  int64_t fonttime;
  std::vector<XCHAR> scratch;
};
