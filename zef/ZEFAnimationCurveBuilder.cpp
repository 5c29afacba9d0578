/*
 * Stores an animation curve as one section of variable length and builds it again under its layer.
 * Each of the five key lists carries its own 16-bit count, so lists of different lengths survive
 * the trip. Writing checks the name and the counts first, because the block is created with its
 * exact size before anything is put into it. Reading fills the lists of a new curve directly,
 * compiles it and only then gives it to the layer.
 */
#include "ZEFAnimationCurveBuilder.h"

#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPFile3DZEF.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>
#include <type_traits>

namespace
{
// The id (4), the active flag (1) and five list counts (10) make 15 bytes; the remaining 7 are the
// 5 before the fields and the 2 the name takes besides its text.
constexpr uint64_t FIXEDSIZE = 22;

// A list as the section holds it: a 16-bit count, then the entries.
template <class T> void PutList(ZEFSECTIONBLOCK& block, XVECTOR<T>& list)
{
  // The cast cuts the count to 16 bits while the loop writes all the entries, so the caller must
  // have checked the size against 65535.
  block.PutU16(static_cast<uint16_t>(list.GetSize()));
  for (uint32_t index = 0; index < list.GetSize(); index++)
  {
    if constexpr (std::is_same_v<T, double>)
      block.PutF64(list.Get(index));
    else if constexpr (std::is_same_v<T, int64_t>)
      block.PutI64(list.Get(index));
    else
      block.PutU32(list.Get(index));
  }
}

template <class T> bool ReadList(ZEFCURSOR& cursor, XVECTOR<T>& list)
{
  uint16_t count;
  // This one check covers the whole loop, which is why the reads below ignore their results: a
  // count of 3 doubles needs 24 bytes left, or the list is refused before it grows.
  if (!cursor.ReadU16(count) || !cursor.Fits(count, sizeof(T)))
    return false;
  list.SetStep(count);
  for (uint16_t index = 0; index < count; index++)
  {
    T value;
    if constexpr (std::is_same_v<T, double>)
      cursor.ReadF64(value);
    else if constexpr (std::is_same_v<T, int64_t>)
      cursor.ReadI64(value);
    else
      cursor.ReadU32(value);
    if (!list.Add(value))
      return false;
  }
  return true;
}
} // namespace

ZEFSECTIONBLOCK* ZEFANIMATION_CURVE_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPANIMATIONCURVE* curve = dynamic_cast<GRPANIMATIONCURVE*>(value);
  if (!curve)
    return nullptr;
  const XSTRING& name = *curve->GetName();
  XVECTOR<int64_t>& times = curve->GetKeyTimes();
  XVECTOR<double>& values = curve->GetKeyValues();
  XVECTOR<int64_t>& flags = curve->GetKeyAttrFlags();
  XVECTOR<int64_t>& data = curve->GetKeyAttrData();
  XVECTOR<uint32_t>& references = curve->GetKeyAttrRefCount();
  if (!TextFits(name) || !CountFits(times.GetSize(), UINT16_MAX, XT("key times"), name) ||
      !CountFits(values.GetSize(), UINT16_MAX, XT("key values"), name) ||
      !CountFits(flags.GetSize(), UINT16_MAX, XT("key attributes"), name) ||
      !CountFits(data.GetSize(), UINT16_MAX, XT("key attribute data"), name) ||
      !CountFits(references.GetSize(), UINT16_MAX, XT("key attribute counts"), name))
    return nullptr;
  // A name of 4 units with 10 times, 10 values, 1 flag, 4 data entries and 1 reference count gives
  // 22 + 8 + 8 * 25 + 4 = 234 bytes.
  const uint64_t size =
      FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) +
      8 * (static_cast<uint64_t>(times.GetSize()) + values.GetSize() + flags.GetSize() + data.GetSize()) +
      4 * static_cast<uint64_t>(references.GetSize());
  std::unique_ptr<ZEFSECTIONBLOCK> block(
      CreateBlock(ZEF_SECTION_ANIMATION_CURVE, size, ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(curve));
  block->PutString(name);
  block->PutU8(curve->IsEnabled() ? 1 : 0);
  // ReadBlock takes the lists in this same order. Times, flags and data are all 64-bit integers,
  // so nothing in the stored form would tell if two of them were swapped.
  PutList(*block, times);
  PutList(*block, values);
  PutList(*block, flags);
  PutList(*block, data);
  PutList(*block, references);
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFANIMATION_CURVE_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPANIMATIONLAYER* layer = dynamic_cast<GRPANIMATIONLAYER*>(parent);
  if (!layer)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_ANIMATION_CURVE,
                XT("ZEF_SECTION_ANIMATION_CURVE::ReadBlock  Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_ANIMATION_CURVE))
    return false;
  // The curve is held here until the layer has it, so each early return below deletes it with the
  // keys read so far.
  std::unique_ptr<GRPANIMATIONCURVE> curve(new (std::nothrow) GRPANIMATIONCURVE());
  if (!curve)
    return false;
  uint32_t id;
  XSTRING name;
  uint8_t active;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU8(active) ||
      !ReadList(cursor, curve->GetKeyTimes()) || !ReadList(cursor, curve->GetKeyValues()) ||
      !ReadList(cursor, curve->GetKeyAttrFlags()) || !ReadList(cursor, curve->GetKeyAttrData()) ||
      !ReadList(cursor, curve->GetKeyAttrRefCount()))
    return Malformed(ZEF_SECTION_ANIMATION_CURVE, XT("more keys than bytes"));
  CloseSection(cursor);
  curve->SetGUID(id);
  curve->SetName(name.Get());
  curve->SetEnabled(active != 0);
  // A curve whose lists disagree compiles only as far as they agree; the file stays readable.
  curve->Compile();
  layer->AddCurve(curve.get());
  // The layer frees only what its list holds: a curve the list could not take stays ours.
  if (layer->GetCurves()->Find(curve.get()) < 0)
    return false;
  curve.release();
  return true;
}
