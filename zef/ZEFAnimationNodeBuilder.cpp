/*
 * Stores an animation node as a list of pairs, each a channel and the index of a curve in the
 * layer's curve list, and binds those curves again on reading. The indices mean something only
 * when the layer's curves are in place in their written order, so the node has to be read after
 * them. The animated target is not in the section: writing adds a separate link for it, and
 * reading records the node under its file id.
 */
#include "ZEFAnimationNodeBuilder.h"

#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPFile3DZEF.h"
#include "GRPInterfaceAnimable.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Type 1, size field 4, id 4, two text lengths 4, property type 1, binding count 2. Names of 4 and
// 3 characters with two bindings make 16 + 8 + 6 + 12 = 42 bytes.
constexpr uint64_t FIXEDSIZE = 16;
// A channel of 4 bytes and a curve index of 2.
constexpr uint64_t BINDINGSIZE = 6;
// The index of a curve its layer does not list.
constexpr uint16_t NOCURVE = UINT16_MAX;
} // namespace

ZEFSECTIONBLOCK* ZEFANIMATION_NODE_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPANIMATIONNODE* node = dynamic_cast<GRPANIMATIONNODE*>(value);
  if (!node)
    return nullptr;
  const XSTRING& name = *node->GetName();
  const XSTRING& target = *node->GetTargetName();
  XMAP<uint32_t, GRPANIMATIONCURVE*>* curves = node->GetCurves();
  if (!TextFits(name) || !TextFits(target) || !CountFits(curves->GetSize(), UINT16_MAX, XT("channels"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_ANIMATION_NODE,
                                                     FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) +
                                                         2 * ZEFSECTIONBLOCK::GetTextLength(target) +
                                                         BINDINGSIZE * curves->GetSize(),
                                                     ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  const uint32_t id = file->GetID(node);
  block->PutU32(id);
  block->PutString(name);
  block->PutString(target);
  block->PutU8(static_cast<uint8_t>(node->GetType()));
  block->PutU16(static_cast<uint16_t>(curves->GetSize()));
  XVECTOR<GRPANIMATIONCURVE*>* layercurves = node->GetLayer() ? node->GetLayer()->GetCurves() : nullptr;
  for (uint32_t index = 0; index < curves->GetSize(); index++)
  {
    // The last equal entry of the layer's list, as the layer lists each curve once.
    const int32_t found = layercurves ? layercurves->Find(curves->GetElement(index)) : -1;
    block->PutU32(curves->GetKey(index));
    // A layer is written with at most 65535 curves, so its highest index is 65534 and never meets
    // NOCURVE. A node without a layer keeps its channels, each with NOCURVE.
    block->PutU16(found >= 0 && found < NOCURVE ? static_cast<uint16_t>(found) : NOCURVE);
  }
  if (!CompleteBlock(block, name))
    return nullptr;
  GRPINTERFACEANIMABLE* animated = node->GetTarget();
  // The link is added only once the block is complete, so a node refused earlier leaves none
  // behind. A node without a target still gets a link, of the locator type.
  file->AddLink(ZEF_SECTION_ANIMATION_NODE, ZEF_SECTION_ANIMATION_NODE, id,
                animated ? GetLinkType(animated) : static_cast<uint32_t>(ZEF_SECTION_LOCATOR),
                file->GetID(animated));
  return block.release();
}

bool ZEFANIMATION_NODE_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPANIMATIONLAYER* layer = dynamic_cast<GRPANIMATIONLAYER*>(parent);
  if (!layer)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_ANIMATION_NODE,
                XT("ZEF_SECTION_ANIMATION_NODE::ReadBlock  Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_ANIMATION_NODE))
    return false;
  uint32_t id;
  XSTRING name;
  XSTRING target;
  uint8_t type;
  uint16_t count;
  // The fit is tested while the section is open, against the section's own end: three bindings
  // need 18 bytes before it.
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !file->ReadString(target, cursor) ||
      !cursor.ReadU8(type) || !cursor.ReadU16(count) || !cursor.Fits(count, BINDINGSIZE))
    return Malformed(ZEF_SECTION_ANIMATION_NODE, XT("more bindings than bytes"));
  std::unique_ptr<GRPANIMATIONNODE> node(new (std::nothrow) GRPANIMATIONNODE());
  if (!node)
    return false;
  node->SetGUID(id);
  node->SetName(name.Get());
  node->SetTargetName(target.Get());
  node->SetType(type);
  layer->AddNode(node.get());
  // The layer frees only what its list holds: a node the list could not take stays ours.
  if (layer->GetNodes()->Find(node.get()) < 0)
    return false;
  GRPANIMATIONNODE* added = node.release();
  file->GetLists().animationnodes.Add(id, added);
  for (uint16_t index = 0; index < count; index++)
  {
    uint32_t channel;
    uint16_t curve;
    // These two reads need no check, as the test of the count has already shown that every binding
    // fits.
    cursor.ReadU32(channel);
    cursor.ReadU16(curve);
    if (GRPANIMATIONCURVE* bound = layer->GetCurves()->Get(curve))
      added->AddCurve(channel, bound);
  }
  CloseSection(cursor);
  return true;
}
