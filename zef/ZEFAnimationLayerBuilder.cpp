/*
 * Turns an animation layer into a section and back. Writing checks the name and counts, fills the
 * layer's own fields and only then adds the curve and node sections as children. Reading keeps
 * that order: the fields, then the layer joins its stack, then the children are read with the
 * layer as their parent. Curves come before nodes on both sides, because a node names its curves
 * by their index in the layer's list.
 */
#include "ZEFAnimationLayerBuilder.h"

#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPFile3DZEF.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Type 1, size field 4, id 4, name length 2, two times 16, state and loop mode 2, two counts 4: 33
// bytes. A name of four characters makes 33 + 8 = 41.
constexpr uint64_t FIXEDSIZE = 33;
// The smallest curve and animation node sections: no name, no keys, no bindings.
constexpr uint64_t SMALLESTCURVE = 22;
constexpr uint64_t SMALLESTNODE = 16;
} // namespace

ZEFSECTIONBLOCK* ZEFANIMATION_LAYER_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPANIMATIONLAYER* layer = dynamic_cast<GRPANIMATIONLAYER*>(value);
  if (!layer)
    return nullptr;
  const XSTRING& name = *layer->GetName();
  XVECTOR<GRPANIMATIONCURVE*>* curves = layer->GetCurves();
  XVECTOR<GRPANIMATIONNODE*>* nodes = layer->GetNodes();
  if (!TextFits(name) || !CountFits(curves->GetSize(), UINT16_MAX, XT("curves"), name) ||
      !CountFits(nodes->GetSize(), UINT16_MAX, XT("animation nodes"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_ANIMATION_LAYER,
                                                     FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name),
                                                     ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(layer));
  block->PutString(name);
  block->PutI64(layer->GetMaxTime());
  block->PutI64(layer->GetMinTime());
  block->PutU8(static_cast<uint8_t>(layer->GetState()));
  block->PutU8(static_cast<uint8_t>(layer->GetLoopMode()));
  block->PutU16(static_cast<uint16_t>(nodes->GetSize()));
  block->PutU16(static_cast<uint16_t>(curves->GetSize()));
  if (!CompleteBlock(block, name))
    return nullptr;
  for (uint32_t index = 0; index < curves->GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_ANIMATION_CURVE, curves->Get(index))))
      return nullptr;
  for (uint32_t index = 0; index < nodes->GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_ANIMATION_NODE, nodes->Get(index))))
      return nullptr;
  return block.release();
}

bool ZEFANIMATION_LAYER_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPANIMATIONSTACK* stack = dynamic_cast<GRPANIMATIONSTACK*>(parent);
  if (!stack)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_ANIMATION_LAYER,
                XT("ZEFANIMATION_LAYER_BUILDER::ReadBlock  Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_ANIMATION_LAYER))
    return false;
  uint32_t id;
  XSTRING name;
  int64_t maxtime, mintime;
  uint8_t state, loopmode;
  uint16_t nodes, curves;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadI64(maxtime) ||
      !cursor.ReadI64(mintime) || !cursor.ReadU8(state) || !cursor.ReadU8(loopmode) ||
      !cursor.ReadU16(nodes) || !cursor.ReadU16(curves))
    return Malformed(ZEF_SECTION_ANIMATION_LAYER, XT("its fields cut short"));
  // The size covers the layer's own fields only. The section has to be closed before the children,
  // since the cursor refuses to open one section inside another.
  CloseSection(cursor);
  std::unique_ptr<GRPANIMATIONLAYER> layer(new (std::nothrow) GRPANIMATIONLAYER());
  if (!layer)
    return false;
  layer->SetGUID(id);
  layer->SetName(name.Get());
  layer->SetMaxTime(maxtime);
  layer->SetMinTime(mintime);
  layer->SetLoopMode(loopmode);
  layer->SetActive(false);
  if (!stack->AddLayer(layer.get()))
    return false;
  // The stack holds the layer from here on, so a child that fails to read ends the call without
  // freeing the layer.
  GRPANIMATIONLAYER* added = layer.release();
  // The count is cut to what the remaining bytes can hold: 65535 curves with 220 bytes left give
  // 220 / 22 = 10. The loop still runs to the full count and stops at the first section that
  // fails.
  added->GetCurves()->SetStep(cursor.Cap(curves, SMALLESTCURVE));
  for (uint16_t index = 0; index < curves; index++)
    if (!file->ReadSection(ZEF_SECTION_ANIMATION_CURVE, cursor, added))
      return false;
  added->GetNodes()->SetStep(cursor.Cap(nodes, SMALLESTNODE));
  for (uint16_t index = 0; index < nodes; index++)
    if (!file->ReadSection(ZEF_SECTION_ANIMATION_NODE, cursor, added))
      return false;
  return true;
}
