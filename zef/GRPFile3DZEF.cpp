/*
 * Reads a ZEF byte stream into an object and writes one back to a file, giving each section to the
 * builder made for its type. A load clears the reader, runs the root section over the data, and
 * only then joins the parts: builders leave parts in lists under their ids and relations as link
 * records, which LinkProperties resolves before FinishObject sets up programs, deformers, skins
 * and playback. The lists, ids, link records and the object under construction are shared between
 * the reader and its builders. While a read runs, the reader observes the elements it follows, so
 * that one destroyed meanwhile leaves the lists before linking reaches it. Saving takes the
 * opposite way: the root section yields a block whose total size fixes a single buffer, which is
 * serialized and written in one go.
 */
#include "GRPFile3DZEF.h"

#include "AIAnimation.h"
#include "AIController.h"
#include "AILogic.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationNode.h"
#include "GRPCamera.h"
#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPShaderLibrary.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSkinPose.h"
#include "GRPSubDeformer.h"
#include "GRPTexture.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XFactory.h"
#include "XFile.h"
#include "XTimer.h"
#include "XTrace.h"
#include "ZEFAnimationBuilder.h"
#include "ZEFAnimationCurveBuilder.h"
#include "ZEFAnimationEventBuilder.h"
#include "ZEFAnimationLayerBuilder.h"
#include "ZEFAnimationNodeBuilder.h"
#include "ZEFAnimationStackBuilder.h"
#include "ZEFCameraBuilder.h"
#include "ZEFCursor.h"
#include "ZEFDataBuilder.h"
#include "ZEFDeformerBuilder.h"
#include "ZEFDictionaryBuilder.h"
#include "ZEFElementBuilder.h"
#include "ZEFFontBuilder.h"
#include "ZEFHeaderBuilder.h"
#include "ZEFLightBuilder.h"
#include "ZEFLocatorBuilder.h"
#include "ZEFLogicAnimationBuilder.h"
#include "ZEFLogicBuilder.h"
#include "ZEFLogicControllerBuilder.h"
#include "ZEFLogicOverlayBuilder.h"
#include "ZEFLogicStateBuilder.h"
#include "ZEFMaterialBuilder.h"
#include "ZEFMeshBuilder.h"
#include "ZEFMeshLayerBuilder.h"
#include "ZEFObjectBuilder.h"
#include "ZEFPartsKeeper.h"
#include "ZEFPropertyBuilder.h"
#include "ZEFRootBuilder.h"
#include "ZEFSectionBlock.h"
#include "ZEFShaderBuilder.h"
#include "ZEFSkinBuilder.h"
#include "ZEFSkinClusterBuilder.h"
#include "ZEFSkinPoseBuilder.h"
#include "ZEFSubDeformerBuilder.h"
#include "ZEFTextureBuilder.h"

#include <climits>
#include <new>
#include <unordered_map>

namespace
{
// The section types this reader knows, in the order their builders are made.
constexpr ZEF_SECTION_TYPE REGISTERED[] = {
    ZEF_SECTION_DATA,
    ZEF_SECTION_ROOT,
    ZEF_SECTION_DICTIONARY,
    ZEF_SECTION_PROPERTY,
    ZEF_SECTION_HEADER,
    ZEF_SECTION_FONT,
    ZEF_SECTION_OBJECT,
    ZEF_SECTION_ELEMENT,
    ZEF_SECTION_CAMERA,
    ZEF_SECTION_LIGHT,
    ZEF_SECTION_LOCATOR,
    ZEF_SECTION_MESH,
    ZEF_SECTION_MESH_LAYER,
    ZEF_SECTION_MATERIAL,
    ZEF_SECTION_TEXTURE,
    ZEF_SECTION_SHADER,
    ZEF_SECTION_ANIMATION,
    ZEF_SECTION_ANIMATION_STACK,
    ZEF_SECTION_ANIMATION_LAYER,
    ZEF_SECTION_ANIMATION_NODE,
    ZEF_SECTION_ANIMATION_CURVE,
    ZEF_SECTION_ANIMATION_EVENT,
    ZEF_SECTION_LOGIC,
    ZEF_SECTION_LOGIC_CONTROLLER,
    ZEF_SECTION_LOGIC_STATE,
    ZEF_SECTION_LOGIC_ANIMATION,
    ZEF_SECTION_LOGIC_OVERLAY,
    ZEF_SECTION_DEFORMER,
    ZEF_SECTION_SUBDEFORMER,
    ZEF_SECTION_SKIN,
    ZEF_SECTION_SKINPOSE,
    ZEF_SECTION_SKINCLUSTER,
};

// Names of the library programs FinishObject gives to elements that still have none: the first for
// a material with at least one layer, the second otherwise.
const XCHAR* const DEFAULTPROGRAM = XT("DOT3");
const XCHAR* const DEFAULTUNTEXTUREDPROGRAM = XT("DOTDiff");

// The maker handed to the front end by the initializer below; null instead of an exception when
// the reader cannot be allocated.
GRPFILE3D* MakeReader()
{
  return new (std::nothrow) GRPFILE3DZEF();
}

// A program that links this reader in has the front end make it for ".zef" paths.
[[maybe_unused]] const bool handedover = (GRPFILE3D::SetZEFReaderMaker(MakeReader), true);
} // namespace

// The builders exist from construction on, so a reader can save without having loaded first.
GRPFILE3DZEF::GRPFILE3DZEF() : nextid(1), keeper(nullptr), texturetime(0), fonttime(0)
{
  InitBuilders();
}

GRPFILE3DZEF::~GRPFILE3DZEF()
{
  DeleteBuilders();
}

// Returns a new builder that the caller owns, null when memory runs out or the type has no case. A
// new section type needs both a case here and an entry in REGISTERED: with the entry alone,
// InitBuilders stops at that type and the types listed after it get no builder.
ZEFSECTIONBUILDER* GRPFILE3DZEF::CreateBuilder(ZEF_SECTION_TYPE type)
{
  switch (type)
  {
  case ZEF_SECTION_ROOT:
    return new (std::nothrow) ZEFROOT_BUILDER();
  case ZEF_SECTION_DICTIONARY:
    return new (std::nothrow) ZEFDICTIONARY_BUILDER();
  case ZEF_SECTION_PROPERTY:
    return new (std::nothrow) ZEFPROPERTY_BUILDER();
  case ZEF_SECTION_HEADER:
    return new (std::nothrow) ZEFHEADER_BUILDER();
  case ZEF_SECTION_OBJECT:
    return new (std::nothrow) ZEFOBJECT_BUILDER();
  case ZEF_SECTION_ELEMENT:
    return new (std::nothrow) ZEFELEMENT_BUILDER();
  case ZEF_SECTION_MESH:
    return new (std::nothrow) ZEFMESH_BUILDER();
  case ZEF_SECTION_MESH_LAYER:
    return new (std::nothrow) ZEFMESH_LAYER_BUILDER();
  case ZEF_SECTION_LOCATOR:
    return new (std::nothrow) ZEFLOCATOR_BUILDER();
  case ZEF_SECTION_CAMERA:
    return new (std::nothrow) ZEFCAMERA_BUILDER();
  case ZEF_SECTION_LIGHT:
    return new (std::nothrow) ZEFLIGHT_BUILDER();
  case ZEF_SECTION_DEFORMER:
    return new (std::nothrow) ZEFDEFORMER_BUILDER();
  case ZEF_SECTION_SUBDEFORMER:
    return new (std::nothrow) ZEFSUBDEFORMER_BUILDER();
  case ZEF_SECTION_SKIN:
    return new (std::nothrow) ZEFSKIN_BUILDER();
  case ZEF_SECTION_SKINCLUSTER:
    return new (std::nothrow) ZEFSKINCLUSTER_BUILDER();
  case ZEF_SECTION_SKINPOSE:
    return new (std::nothrow) ZEFSKINPOSE_BUILDER();
  case ZEF_SECTION_ANIMATION:
    return new (std::nothrow) ZEFANIMATION_BUILDER();
  case ZEF_SECTION_ANIMATION_STACK:
    return new (std::nothrow) ZEFANIMATION_STACK_BUILDER();
  case ZEF_SECTION_ANIMATION_LAYER:
    return new (std::nothrow) ZEFANIMATION_LAYER_BUILDER();
  case ZEF_SECTION_ANIMATION_CURVE:
    return new (std::nothrow) ZEFANIMATION_CURVE_BUILDER();
  case ZEF_SECTION_ANIMATION_NODE:
    return new (std::nothrow) ZEFANIMATION_NODE_BUILDER();
  case ZEF_SECTION_ANIMATION_EVENT:
    return new (std::nothrow) ZEFANIMATION_EVENT_BUILDER();
  case ZEF_SECTION_MATERIAL:
    return new (std::nothrow) ZEFMATERIAL_BUILDER();
  case ZEF_SECTION_TEXTURE:
    return new (std::nothrow) ZEFTEXTURE_BUILDER();
  case ZEF_SECTION_SHADER:
    return new (std::nothrow) ZEFSHADER_BUILDER();
  case ZEF_SECTION_DATA:
    return new (std::nothrow) ZEFDATA_BUILDER();
  case ZEF_SECTION_FONT:
    return new (std::nothrow) ZEFFONT_BUILDER();
  case ZEF_SECTION_LOGIC:
    return new (std::nothrow) ZEFLOGIC_BUILDER();
  case ZEF_SECTION_LOGIC_CONTROLLER:
    return new (std::nothrow) ZEFLOGIC_CONTROLLER_BUILDER();
  case ZEF_SECTION_LOGIC_STATE:
    return new (std::nothrow) ZEFLOGIC_STATE_BUILDER();
  case ZEF_SECTION_LOGIC_ANIMATION:
    return new (std::nothrow) ZEFLOGIC_ANIMATION_BUILDER();
  case ZEF_SECTION_LOGIC_OVERLAY:
    return new (std::nothrow) ZEFLOGIC_OVERLAY_BUILDER();
  default:
    return nullptr;
  }
}

// Starts over with one fresh builder per entry of REGISTERED. It stops at the first one that
// cannot be made and keeps those made before it, so GetBuilder can find some types and not others
// after a false.
bool GRPFILE3DZEF::InitBuilders()
{
  DeleteBuilders();
  for (ZEF_SECTION_TYPE type : REGISTERED)
  {
    std::unique_ptr<ZEFSECTIONBUILDER> builder(CreateBuilder(type));
    if (!builder)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::InitBuilders : Out of memory!"));
      return false;
    }
    // The list keeps the order of REGISTERED, next to the lookup by type.
    types.push_back(type);
    builders[type] = std::move(builder);
  }
  return true;
}

void GRPFILE3DZEF::DeleteBuilders()
{
  builders.clear();
  types.clear();
}

// The reader keeps ownership. The pointer is good until the next DeleteBuilders, which Clear
// reaches through InitBuilders, so it must not be held across a load.
ZEFSECTIONBUILDER* GRPFILE3DZEF::GetBuilder(ZEF_SECTION_TYPE type) const
{
  const auto found = builders.find(type);
  return found == builders.end() ? nullptr : found->second.get();
}

// A section type without a builder fails the read instead of being skipped. The builder gets this
// reader, through which it reaches the shared lists, and the parent the section belongs to.
bool GRPFILE3DZEF::ReadSection(ZEF_SECTION_TYPE type, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  ZEFSECTIONBUILDER* builder = GetBuilder(type);
  if (!builder)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::ReadSection : no reader for section type %d"),
                       static_cast<int32_t>(type));
    return false;
  }
  return builder->ReadBlock(this, cursor, parent);
}

// Counterpart of ReadSection. Null means that nothing was written; a block that comes back is the
// caller's, as Save shows by taking the root block into a unique_ptr.
ZEFSECTIONBLOCK* GRPFILE3DZEF::WriteSection(ZEF_SECTION_TYPE type, GRPNAMED* value)
{
  ZEFSECTIONBUILDER* builder = GetBuilder(type);
  if (!builder)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::WriteSection : no writer for section type %d"),
                       static_cast<int32_t>(type));
    return nullptr;
  }
  return builder->WriteBlock(this, value);
}

// Reads a 16-bit count and then that many 16-bit units. False when the data is too short, in which
// case the text is left as it was.
bool GRPFILE3DZEF::ReadString(XSTRING& text, ZEFCURSOR& cursor)
{
  uint16_t count;
  // The count is checked against the data left before the scratch buffer grows, so a wrong count
  // in a short file does not cost an allocation.
  if (!cursor.ReadU16(count) || !cursor.Fits(count, 2))
    return false;
  // One scratch buffer for every string of the file, grown only for a longer one.
  if (scratch.size() < count)
    scratch.resize(count);
  if (!cursor.ReadUnits(scratch.data(), count))
    return false;
  // The text ends at the first zero unit, though all counted units have been read: a count of 5
  // with the units a, b, 0, c, d gives "ab", and the next read starts after d.
  int length = 0;
  while (length < count && scratch[length] != 0)
    length++;
  // A count of 0 or a leading zero unit gives an empty text and counts as success.
  if (length == 0)
  {
    text.Empty();
    return true;
  }
  return text.Set(scratch.data(), length);
}

// Gives an address its id on first request and the same id afterwards: A gets 1, B gets 2, A again
// gets 1. Counting starts at 1 because a link record uses id 0 for the object's root node (see
// LinkLocator).
uint32_t GRPFILE3DZEF::GetAddressID(const void* address)
{
  const auto found = ids.find(address);
  if (found != ids.end())
    return found->second;
  const uint32_t id = nextid++;
  ids.emplace(address, id);
  return id;
}

// The cast through int32_t extends the sign: id 5 stays 5, while 0xFFFFFFFF is entered as -1.
// Whoever looks an id up in the dictionary must convert it the same way.
void GRPFILE3DZEF::Register(uint32_t id, ZEF_SECTION_TYPE type)
{
  // The file keeps ids as signed 64-bit numbers made from the 32-bit id.
  AddDictionaryEntry(static_cast<int64_t>(static_cast<int32_t>(id)), type);
}

// The first type entered for an id stays; a later entry with the same id is ignored. The index
// answers the duplicate check, the list keeps the order of entry.
void GRPFILE3DZEF::AddDictionaryEntry(int64_t id, uint32_t type)
{
  if (dictionaryindex.count(id))
    return;
  dictionaryindex.emplace(id, type);
  dictionary.emplace_back(id, type);
}

// Only stores the record. Nothing is looked up until LinkProperties, so a record may name parts
// that are read after it.
void GRPFILE3DZEF::AddLink(uint32_t kind, uint32_t ownertype, uint32_t ownerid, uint32_t targettype,
                           uint32_t targetid)
{
  links.push_back(ZEFPROPERTY{kind, ownertype, ownerid, targettype, targetid});
}

// Made on first request, together with the object if there is none yet. It can be null, and a
// later call then tries again, so callers have to check the result.
ZEFPARTSKEEPER* GRPFILE3DZEF::GetKeeper()
{
  if (!keeper)
    keeper = ZEFPARTSKEEPER::Create(GetOrCreateObject());
  return keeper;
}

// Observers told here may delete this reader, so nothing of it is touched after the message goes
// out; Read holds a watch for the same reason.
bool GRPFILE3DZEF::AddProgress(float step)
{
  progress = progress + step;
  return PublishWhileBuilding(GRPMSG_PROGRESS, XT("GRPFILE3DZEF::AddProgress"));
}

// Both Load functions begin here, so that ids and records of an earlier read cannot match parts of
// the new one.
void GRPFILE3DZEF::Clear()
{
  lists.Clear();
  links.clear();
  meshcarriers.clear();
  dictionary.clear();
  dictionaryindex.clear();
  // The map and the counter go back together: with the map kept and the counter at 1 again, a new
  // address would be given an id that another already has.
  ids.clear();
  nextid = 1;
  counts = ZEFCOUNTS();
  keeper = nullptr;
  texturetime = 0;
  fonttime = 0;
  progress = 0.0f;
  // A header builder keeps the version it read: a new read or save starts from fresh builders.
  InitBuilders();
}

// Puts an element under observation for the length of the read; Unfollow ends it. The observer and
// the map entry belong together, since Notify recognises an element by its entry, so a failure
// takes the observer off again.
bool GRPFILE3DZEF::Follow(GRPELEMENT* element)
{
  if (element->AddObserver(this) && followed.emplace(element, element).second)
    return true;
  element->RemoveObserver(this);
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Follow : no memory to follow an element"));
  return false;
}

// The end of a followed element takes it out of the read's lists. Its other messages are accepted
// without effect, and those of subjects not followed go to the base class.
bool GRPFILE3DZEF::Notify(int32_t code, GRPSUBJECT* subject)
{
  // Matched by address: an element that tells of its end is half destroyed.
  const auto found = followed.find(subject);
  if (found == followed.end())
    return GRPFILE3D::Notify(code, subject);
  if (code == GRPMSG_DESTROYED)
  {
    // The typed pointer was stored by Follow while the element was whole; a cast from the subject
    // would come too late now.
    GRPELEMENT* element = found->second;
    followed.erase(found);
    Forget(element);
  }
  return true;
}

// Removes what the lists hold of an element that is going, so that linking finds neither the
// element nor its meshes and deformer channels.
void GRPFILE3DZEF::Forget(GRPELEMENT* element)
{
  // Meshes are found through the ids the element is entered under in meshowners, so this has to
  // run before the element leaves that list at the end. The inner loop removes until no mesh with
  // the id is left.
  for (uint32_t index = 0; index < lists.meshowners.GetSize(); index++)
    if (lists.meshowners.Get(index) == element)
      while (lists.meshes.Remove(lists.meshes.FindFirst(lists.meshowners.GetID(index))))
      {
      }
  // Only an element with a mesh of its own takes its deformers along. With a shared mesh they
  // stay, so their channels stay in the list and can still be bound to animation nodes.
  if (!element->IsMeshShared())
    for (uint32_t index = 0; index < element->GetDeformers().GetSize(); index++)
    {
      XMAP<uint64_t, GRPSUBDEFORMER*>& channels = element->GetDeformers().FastGet(index)->GetSubDeformers();
      for (uint32_t channel = 0; channel < channels.GetSize(); channel++)
        while (lists.subdeformers.Remove(channels.GetElement(channel)))
        {
        }
    }
  // Repeated because an element may be listed more than once. Entries in elements go first, then
  // those in meshowners, and the loop ends when neither list has one left.
  while (lists.elements.Remove(element) || lists.meshowners.Remove(element))
  {
  }
}

// Goes over the read's list, which Forget has already rid of destroyed elements, so it must run
// before the lists are cleared.
void GRPFILE3DZEF::Unfollow()
{
  for (uint32_t index = 0; index < lists.elements.GetSize(); index++)
    lists.elements.Get(index)->RemoveObserver(this);
  followed.clear();
}

// Gives up what a failed read has built so far.
void GRPFILE3DZEF::Abandon()
{
  // The keeper goes with the object it watches.
  keeper = nullptr;
  DropOwnObject();
}

// Takes the whole file into memory, closes it and then parses the buffer. Null on failure; on
// success the object is the caller's.
GRPOBJECT* GRPFILE3DZEF::Load(const XCHAR* filepath)
{
  Clear();
  path.Set(filepath);
  XFACTORY* factory = XFACTORY::GetInstance();
  // The timer is made once and serves later loads too. The load from memory resets it if it is
  // there but does not make one.
  if (!timer && factory)
    timer = factory->CreateTimer();
  if (!timer || !factory)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Load : no timer"));
    return nullptr;
  }
  timer->Reset();

  XFILE* file = factory->CreateFile();
  if (!file)
    return nullptr;
  if (!file->Open(filepath, true))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Load : cannot open %s"), path.Get());
    factory->DeleteFile(file);
    return nullptr;
  }
  const int32_t size = file->GetSize();
  // A size of 0 or less leaves the buffer null, and the chain below then stops before reading: an
  // empty file is reported as unreadable.
  std::unique_ptr<uint8_t[]> buffer(size > 0 ? new (std::nothrow) uint8_t[size] : nullptr);
  const bool read = size > 0 && buffer && file->Read(buffer.get(), size);
  file->Close();
  factory->DeleteFile(file);
  if (!read)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Load : cannot read %s"), path.Get());
    return nullptr;
  }

  GRPOBJECT* loaded = Read(buffer.get(), static_cast<uint64_t>(size));
  // Null may also mean that an observer deleted this reader during the read, so this way out
  // touches no member.
  if (!loaded)
    return nullptr;

  const int64_t elapsed = static_cast<int64_t>(timer->GetMeasureMilliSeconds());
  XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT(" texture time: %lld"), texturetime);
  XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT(" font time: %lld"), fonttime);
  XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT(" animation time: %lld"), static_cast<int64_t>(0));
  // Reading time is what remains after textures and fonts: 120 elapsed with 30 for textures and 10
  // for fonts is traced as 80.
  XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT(" reading time: %lld"), elapsed - texturetime - fonttime);
  XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("--------------------------------   ZEF::Load : %lld"), elapsed);
  return loaded;
}

// Parses data the caller holds, which must stay valid for the length of the call. The path is
// emptied so that the one of an earlier load does not linger.
GRPOBJECT* GRPFILE3DZEF::Load(const uint8_t* data, uint64_t size)
{
  Clear();
  path.Empty();
  if (timer)
    timer->Reset();
  return Read(data, size);
}

// The common part of both loads; the caller must have run Clear. Linking comes before finishing
// because finishing looks at the shared meshes, nodes, materials and layers that linking sets.
GRPOBJECT* GRPFILE3DZEF::Read(const uint8_t* data, uint64_t size)
{
  progress = 0.0f;
  ZEFCURSOR cursor(data, size);
  // An observer of the progress may delete the reader, and what it made with it.
  GRPWATCH watch(this);
  if (!ReadSection(ZEF_SECTION_ROOT, cursor, nullptr))
  {
    // If the reader is gone, so are its members, and there is nothing left to undo through them.
    if (!watch.IsGone())
    {
      // Observation ends first, so that the elements going with the abandoned object no longer
      // report to this reader.
      Unfollow();
      Abandon();
    }
    return nullptr;
  }
  if (!object)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Load : the file holds no object"));
    return nullptr;
  }
  LinkProperties();
  FinishObject();
  // Only now, because setting up programs and skins publishes messages, and an element destroyed
  // in answer must still leave the lists.
  Unfollow();
  GRPOBJECT* loaded = object;
  // The object is the caller's from here on.
  KeepOwnObject();
  // The keeper stays with the object handed over; a later GetKeeper must make one for its own
  // object.
  keeper = nullptr;
  return loaded;
}

// Builds all blocks in memory before the file is created, so a failure up to that point leaves
// whatever stands at the path untouched.
bool GRPFILE3DZEF::Save(const XCHAR* filepath)
{
  // Ids, dictionary and link records belong to one save: a reader that read or saved before starts
  // afresh.
  ids.clear();
  nextid = 1;
  dictionary.clear();
  dictionaryindex.clear();
  links.clear();
  meshcarriers.clear();

  std::unique_ptr<ZEFSECTIONBLOCK> root(WriteSection(ZEF_SECTION_ROOT, nullptr));
  if (!root)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Save : %s not written"), filepath);
    return false;
  }
  const uint64_t total = root->GetTotalSize();
  // The file's write call takes a signed 32-bit size, so 2147483647 bytes is the largest total
  // that gets through.
  if (total > INT32_MAX)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Save : %lld bytes are more than a file takes"),
                       static_cast<int64_t>(total));
    return false;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[total ? total : 1]);
  uint64_t position = 0;
  // The blocks must fill exactly the size they announced. A position short of the total counts as
  // a failure and shares the trace with a lack of memory.
  if (!buffer || !root->Serialize(buffer.get(), total, position) || position != total)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Save : Out of memory!"));
    return false;
  }

  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* file = factory ? factory->CreateFile() : nullptr;
  if (!file)
    return false;
  bool written = file->Create(filepath);
  const bool created = written;
  written = written && file->Write(buffer.get(), static_cast<int32_t>(total));
  file->Close();
  // A file created here but not fully written is removed, after it has been closed. If the
  // creation itself failed, nothing is erased.
  if (created && !written)
    file->Erase(filepath);
  factory->DeleteFile(file);
  if (!written)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::Save : cannot write %s"), filepath);
  return written;
}

// Joins the parts by the stored records. A record whose parts are not found is passed over, with a
// trace in some cases, and the others are still applied.
void GRPFILE3DZEF::LinkProperties()
{
  // How many attached steps each step is given, so that its list is sized once.
  std::unordered_map<uint32_t, uint32_t> attachments;
  for (const ZEFPROPERTY& link : links)
    if (link.ownertype == ZEF_SECTION_LOGIC_ANIMATION)
      attachments[link.ownerid]++;
  // Three records owned by step 7 set the step of its list to 3.
  for (const auto& attachment : attachments)
  {
    const auto step = lists.logicanimations.find(attachment.first);
    if (step != lists.logicanimations.end())
      step->second->GetAttachedAnimations()->SetStep(attachment.second);
  }

  // Records are applied in the order they were added. That order counts: a bound animation node
  // leaves its list, and a later program or material replaces an earlier one.
  for (const ZEFPROPERTY& link : links)
  {
    switch (link.ownertype)
    {
    case ZEF_SECTION_ELEMENT:
      LinkElement(link);
      break;
    case ZEF_SECTION_LOCATOR:
      LinkLocator(link);
      break;
    case ZEF_SECTION_SKINCLUSTER:
    case ZEF_SECTION_SKINPOSE:
      LinkSkin(link);
      break;
    case ZEF_SECTION_ANIMATION_NODE:
      LinkAnimationNode(link);
      break;
    case ZEF_SECTION_MATERIAL:
      LinkMaterial(link);
      break;
    case ZEF_SECTION_LOGIC_ANIMATION:
      LinkLogicAnimation(link);
      break;
    default:
      // Among them the animation record of each object, which links nothing, and records that would
      // give a stack, layer or milestone a second owner: the readers attach those themselves.
      break;
    }
  }
}

// Handles two targets: a mesh that another element owns, and a shader program found by name.
void GRPFILE3DZEF::LinkElement(const ZEFPROPERTY& link)
{
  // Of elements read with one id, the last read takes the records of that id.
  GRPELEMENT* element = lists.elements.FindLast(link.ownerid);
  if (!element)
    return;
  if (link.targettype == ZEF_SECTION_MESH)
  {
    GRPMESH* mesh = lists.meshes.FindFirst(link.targetid);
    GRPELEMENT* owner = lists.meshowners.FindFirst(link.targetid);
    // A mesh belongs to the element whose section held it; any other element uses it without owning
    // it, so that no mesh is deleted twice.
    if (!mesh || !owner || owner == element || element->GetMesh() == mesh)
      return;
    // An element with its own mesh keeps it and the record is dropped. One that already shares a
    // mesh may be moved on to another owner's.
    if (element->GetMesh() && !element->IsMeshShared())
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPFILE3DZEF::LinkProperties : element %s has a mesh of its own"),
                         element->GetName()->Get());
      return;
    }
    element->ShareMesh(owner);
    return;
  }
  if (link.targettype == ZEF_SECTION_SHADER)
  {
    GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
    // There is no break, so of several programs with this id the last one the library knows wins.
    // If it knows none, the element keeps its program, and FinishObject supplies the default if
    // there is none.
    for (const std::pair<uint32_t, XSTRING>& program : lists.programs)
    {
      if (program.first != link.targetid || !library)
        continue;
      if (GRPSHADERPROGRAM* found = library->GetProgramByName(program.second.Get()))
        element->SetProgram(found);
    }
  }
}

// The owner is the node to attach, the target is what it is attached to or receives. Owner id 0
// stands for the object's root node.
void GRPFILE3DZEF::LinkLocator(const ZEFPROPERTY& link)
{
  GRPNODE* node = link.ownerid ? lists.nodes.FindFirst(link.ownerid) : object->GetNode();
  if (!node)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error lcoalizando node %lld"),
                       static_cast<int64_t>(link.ownerid));
    return;
  }
  switch (link.targettype)
  {
  case ZEF_SECTION_ELEMENT:
  {
    GRPELEMENT* element = lists.elements.FindFirst(link.targetid);
    if (!element)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error attacheando el localizador al elemento"));
    else
      element->SetNode(node);
    break;
  }
  case ZEF_SECTION_LOCATOR:
  {
    // Target id 0 means the root as parent. If the object has no root node, the record is passed
    // over without a trace; an id that is not found is traced.
    GRPNODE* parent = link.targetid ? lists.nodes.FindFirst(link.targetid) : object->GetNode();
    if (!parent)
    {
      if (link.targetid)
        XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error attacheando locator"));
      break;
    }
    // The root node is written as a node without a parent: it stays the root.
    if (parent != node)
      node->LinkTo(parent);
    break;
  }
  case ZEF_SECTION_CAMERA:
    if (GRPCAMERA* camera = lists.cameras.FindFirst(link.targetid))
      node->LinkTo(camera);
    break;
  case ZEF_SECTION_LIGHT:
    if (GRPLIGHT* light = lists.lights.FindFirst(link.targetid))
      node->LinkTo(light);
    break;
  case ZEF_SECTION_MATERIAL:
    if (GRPMATERIAL* material = lists.materials.FindFirst(link.targetid))
      node->SetMaterial(material);
    else
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error aplicando material"));
    break;
  case ZEF_SECTION_DATA:
    // The first container with the id is copied into the node, so several nodes can take the same
    // one.
    for (const auto& container : lists.userdata)
      if (container.first == link.targetid)
      {
        node->GetUserDataContainer()->CopyFrom(*container.second);
        break;
      }
    break;
  default:
    break;
  }
}

// Poses and clusters both refer to locators. Here id 0 links nothing, unlike in LinkLocator, where
// it means the root node.
void GRPFILE3DZEF::LinkSkin(const ZEFPROPERTY& link)
{
  if (link.targettype != ZEF_SECTION_LOCATOR || !link.targetid)
    return;
  GRPNODE* node = lists.nodes.FindFirst(link.targetid);
  if (!node)
    return;
  // A pose accepts whatever node has the id, whereas a cluster further down accepts only skin
  // limbs.
  if (link.ownertype == ZEF_SECTION_SKINPOSE)
  {
    if (GRPSKINPOSE* pose = lists.poses.FindFirst(link.ownerid))
      pose->SetNode(node);
    return;
  }
  GRPSKINCLUSTER* cluster = lists.clusters.FindFirst(link.ownerid);
  if (!cluster)
    return;
  // Locators that a cluster names were read as limbs; a camera or light named so is no bone.
  if (GRPSKINLIMB* limb = dynamic_cast<GRPSKINLIMB*>(node))
    cluster->AddLimb(limb);
  else
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DZEF::LinkProperties : %s is no skin limb"),
                       node->GetName()->Get());
}

// The target type selects the list to search, since an id is looked up only among parts of its own
// kind.
void GRPFILE3DZEF::LinkAnimationNode(const ZEFPROPERTY& link)
{
  GRPANIMATIONNODE* animationnode = lists.animationnodes.FindFirst(link.ownerid);
  if (!animationnode)
    return;
  GRPINTERFACEANIMABLE* target = nullptr;
  switch (link.targettype)
  {
  case ZEF_SECTION_LOCATOR:
    target = lists.nodes.FindFirst(link.targetid);
    break;
  case ZEF_SECTION_CAMERA:
    target = lists.cameras.FindFirst(link.targetid);
    break;
  case ZEF_SECTION_LIGHT:
    target = lists.lights.FindFirst(link.targetid);
    break;
  case ZEF_SECTION_SUBDEFORMER:
    target = lists.subdeformers.FindFirst(link.targetid);
    break;
  case ZEF_SECTION_MATERIAL:
    target = lists.materials.FindFirst(link.targetid);
    break;
  default:
    break;
  }
  // Without a target the node stays in the list, so a later record with its id can still bind it.
  if (!target)
    return;
  animationnode->SetTarget(target);
  // A bound node leaves the list: a second record with its id binds the next node of that id.
  lists.animationnodes.Remove(animationnode);
}

void GRPFILE3DZEF::LinkMaterial(const ZEFPROPERTY& link)
{
  // Of materials or textures read with one id, the last read is the one meant.
  GRPMATERIAL* material = lists.materials.FindLast(link.ownerid);
  if (!material)
    return;
  // Each record that finds both ends adds one layer, with the record's kind passed on as the
  // layer's kind.
  GRPTEXTURE* texture = lists.textures.FindLast(link.targetid);
  if (!texture)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("texture not found"));
    return;
  }
  material->AddLayer(link.kind, texture);
}

void GRPFILE3DZEF::LinkLogicAnimation(const ZEFPROPERTY& link)
{
  // The record names the step by the stack it plays: the first step read of that stack takes it.
  const auto step = lists.logicanimations.find(link.ownerid);
  if (step == lists.logicanimations.end())
    return;
  // The new entry carries the target id of the record. If the step refuses it, it still belongs to
  // this function and is deleted here.
  AI::ANIMATION* attached = new (std::nothrow) AI::ANIMATION(link.targetid, 0, 0);
  if (attached && !step->second->AddAnimation(attached))
    delete attached;
}

// Makes the linked object ready to use. The order matters: default programs first, then deformers,
// then skins, and playback last.
void GRPFILE3DZEF::FinishObject()
{
  object->LinkAnimations();
  // A locator without a font the manager knows gets no text; the object loads all the same.
  object->CreateTextsFromLocators();

  // An element that uses another's mesh would not delete its deformers. Kept before any element
  // publishes: the read's list names only what was read, and nothing of it has gone yet.
  for (uint32_t index = 0; index < lists.elements.GetSize(); index++)
  {
    GRPELEMENT* element = lists.elements.Get(index);
    if (element->IsMeshShared() && !element->GetDeformers().IsEmpty())
      if (ZEFPARTSKEEPER* parts = GetKeeper())
        parts->KeepDeformers(element);
  }

  // Each element publishes the program it is given (a deformer's or skin's set-up gives one last), and
  // the object may hold elements of its caller that others watch: every walk goes over the elements
  // the object still lists.
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  XVECTOR<GRPELEMENT*>* elements = object->GetElements();
  GRPWALK(object, *elements)
      .CallEach(
          [library](GRPELEMENT* element)
          {
            // A program set by a shader record is kept; the defaults fill gaps only.
            if (!library || element->GetProgram())
              return;
            GRPNODE* node = element->GetNode();
            GRPMATERIAL* material = node ? node->GetMaterial() : nullptr;
            // A material with two layers counts as textured. No node, no material or a material
            // without layers all lead to the untextured program.
            const bool textured = material && material->GetLayers().GetSize() > 0;
            element->SetProgram(
                library->GetProgramByName(textured ? DEFAULTPROGRAM : DEFAULTUNTEXTUREDPROGRAM));
          });
  GRPWALK(object, *elements)
      .CallEach(
          [](GRPELEMENT* element)
          {
            // The element's deformer can be its skin, which is left out here because the next walk
            // sets it up; otherwise it would be set up twice.
            if (GRPDEFORMER* deformer = element->GetDeformer())
              if (deformer != element->GetSkin())
                deformer->Ini();
          });
  // Skins come in a walk of their own after the other deformers, so that the program a skin's
  // set-up gives is the one that stays.
  GRPWALK(object, *elements)
      .CallEach(
          [](GRPELEMENT* element)
          {
            if (GRPSKIN* skin = element->GetSkin())
              skin->Ini();
          });

  // The animations are rewound, then the first logic controller, if there is one, is asked for its
  // default state, and only then does playback start. An object without a control or without logic
  // skips its part.
  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  if (control)
    control->Rewind();
  AI::LOGIC* logic = object->GetLogic();
  if (AI::CONTROLLER* first = logic ? logic->GetControllers()->Get(0) : nullptr)
    first->RequestDefaultState();
  if (control)
    control->Play();
}
