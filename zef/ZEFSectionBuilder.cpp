/*
 * Holds the steps the section builders share, so that writing and reading agree on the framing of
 * a section. A writer computes the full size, gets a block from CreateBlock with the type byte and
 * size field already put, adds its fields and passes the block to CompleteBlock. A reader mirrors
 * this with ReadType, OpenSection, its own fields and CloseSection. Failures are traced where they
 * are found and come back as false or null, which the caller hands on.
 */
#include "ZEFSectionBuilder.h"

#include "GRPNamed.h"
#include "XPath.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <unordered_set>

namespace
{
// The class tags the constructors of the linkable classes store.

uint64_t LargestSize(ZEF_SIZEFIELD field)
{
  switch (field)
  {
  case ZEF_SIZEFIELD_U8:
    return UINT8_MAX;
  case ZEF_SIZEFIELD_U16:
    return UINT16_MAX;
  case ZEF_SIZEFIELD_U32:
    return UINT32_MAX;
  // Without a size field there is nothing to overflow, so no size is refused.
  default:
    return UINT64_MAX;
  }
}
} // namespace

ZEFSECTIONBLOCK* ZEFSECTIONBUILDER::CreateBlock(ZEF_SECTION_TYPE type, uint64_t size, ZEF_SIZEFIELD field,
                                                const XSTRING& name)
{
  // A size the field cannot hold would send a reader to the wrong place: the section is refused.
  if (size > LargestSize(field))
  {
    XTRACE::PrintLevel(
        XTRACELEVEL_ERROR,
        XT("ZEFSECTIONBUILDER::CreateBlock : section %d of %lld bytes for %s does not fit its size field"),
        static_cast<int32_t>(type), static_cast<int64_t>(size), name.Get());
    return nullptr;
  }
  std::unique_ptr<ZEFSECTIONBLOCK> block(new (std::nothrow) ZEFSECTIONBLOCK(type));
  if (!block || !block->Alloc(size))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("ZEFSECTIONBUILDER::CreateBlock : Out of memory!"));
    return nullptr;
  }
  // The size given counts these header bytes too: a section with a 16-bit size field and 10 bytes
  // of fields is created with 1 + 2 + 10 = 13.
  block->PutU8(type);
  switch (field)
  {
  case ZEF_SIZEFIELD_U8:
    block->PutU8(static_cast<uint8_t>(size));
    break;
  case ZEF_SIZEFIELD_U16:
    block->PutU16(static_cast<uint16_t>(size));
    break;
  case ZEF_SIZEFIELD_U32:
    block->PutU32(static_cast<uint32_t>(size));
    break;
  default:
    break;
  }
  return block.release();
}

bool ZEFSECTIONBUILDER::CompleteBlock(std::unique_ptr<ZEFSECTIONBLOCK>& block, const XSTRING& name)
{
  if (!block)
    return false;
  if (block->IsComplete())
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                     XT("ZEFSECTIONBUILDER::CompleteBlock : section %d for %s does not match its size"),
                     static_cast<int32_t>(block->GetType()), name.Get());
  // Resetting the caller's own pointer means that a later release cannot hand out the incomplete
  // block.
  block.reset();
  return false;
}

bool ZEFSECTIONBUILDER::CountFits(uint64_t count, uint64_t maximum, const XCHAR* what, const XSTRING& name)
{
  if (count <= maximum)
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                     XT("ZEFSECTIONBUILDER : %lld %s of %s do not fit a count of at most %lld"),
                     static_cast<int64_t>(count), what, name.Get(), static_cast<int64_t>(maximum));
  return false;
}

bool ZEFSECTIONBUILDER::TextFits(const XSTRING& text)
{
  return CountFits(ZEFSECTIONBLOCK::GetTextLength(text), UINT16_MAX, XT("characters"), text);
}

uint64_t ZEFSECTIONBUILDER::StringSize(const XSTRING& text)
{
  // Must match what PutString writes, or CompleteBlock refuses the section: a text of three
  // characters takes 2 + 6 = 8 bytes.
  return 2 + 2 * ZEFSECTIONBLOCK::GetTextLength(text);
}

uint32_t ZEFSECTIONBUILDER::GetLinkType(GRPNAMED* target)
{
  if (!target)
    return 0;
  switch (target->GetClassTag())
  {
  case GRPNAMEDCLASSTAG_SUBDEFORMER:
    return ZEF_SECTION_SUBDEFORMER;
  case GRPNAMEDCLASSTAG_MATERIAL:
    return ZEF_SECTION_MATERIAL;
  case GRPNAMEDCLASSTAG_NODE:
    return ZEF_SECTION_LOCATOR;
  case GRPNAMEDCLASSTAG_CAMERA:
    return ZEF_SECTION_CAMERA;
  case GRPNAMEDCLASSTAG_LIGHT:
    return ZEF_SECTION_LIGHT;
  default:
    return 0;
  }
}

XSTRING ZEFSECTIONBUILDER::GetSafeFileName(const XSTRING& stored)
{
  XSTRING leaf;
  XPATH(stored).GetNamefileExt(leaf);
  // A leaf that still holds a separator is dropped whole, not cut again, so the result is either a
  // plain name or empty.
  if (leaf.Compare(XT(".")) == 0 || leaf.Compare(XT("..")) == 0 || leaf.FindCharacter(u'/') >= 0 ||
      leaf.FindCharacter(u'\\') >= 0)
    leaf.Empty();
  return leaf;
}

bool ZEFSECTIONBUILDER::ReadPairs(ZEFCURSOR& cursor, uint32_t count, XMAP<uint32_t, uint32_t>& map)
{
  constexpr uint64_t PAIRSIZE = 8;
  // The reads in the loop are not tested, so this check must come first: 3 pairs need 24 bytes.
  if (!cursor.Fits(count, PAIRSIZE))
    return false;
  // The map would search its keys for every one added: the keys are told apart here instead.
  std::unordered_set<uint32_t> keys;
  // Keys the map held before the call count as met, so their values are kept as well.
  for (uint32_t index = 0; index < map.GetSize(); index++)
    keys.insert(map.GetKey(index));
  map.SetStep(count);
  // Needed only while adding, since the set already filters repeats. It is switched off again
  // below even when an Add fails, so the loop has no early return.
  map.SetIsMulti(true);
  bool added = true;
  for (uint32_t index = 0; index < count; index++)
  {
    uint32_t key, value;
    cursor.ReadU32(key);
    cursor.ReadU32(value);
    // The pairs (5, 1) and (5, 2) leave 5 with the value 1. After a failed Add nothing more is
    // added, but the remaining pairs are still read, so the cursor ends behind them.
    if (keys.insert(key).second)
      added = added && map.Add(key, value);
  }
  map.SetIsMulti(false);
  return added;
}

bool ZEFSECTIONBUILDER::ReadType(ZEFCURSOR& cursor, ZEF_SECTION_TYPE type, const XCHAR* message)
{
  uint8_t read;
  if (!cursor.ReadU8(read))
    return Malformed(type, XT("no type byte"));
  if (read != type)
  {
    // The message serves as the format string and the type read is its only argument, so it may
    // hold one integer conversion at most.
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, message, static_cast<int32_t>(read));
    return false;
  }
  return true;
}

bool ZEFSECTIONBUILDER::OpenSection(ZEFCURSOR& cursor, uint64_t start, ZEF_SIZEFIELD field,
                                    ZEF_SECTION_TYPE type)
{
  uint64_t size = 0;
  bool read = false;
  switch (field)
  {
  case ZEF_SIZEFIELD_U8:
  {
    uint8_t value;
    read = cursor.ReadU8(value);
    size = value;
    break;
  }
  case ZEF_SIZEFIELD_U16:
  {
    uint16_t value;
    read = cursor.ReadU16(value);
    size = value;
    break;
  }
  case ZEF_SIZEFIELD_U32:
  {
    uint32_t value;
    read = cursor.ReadU32(value);
    size = value;
    break;
  }
  // A section without a size field cannot be opened: read stays false and the call fails as
  // malformed.
  default:
    break;
  }
  if (!read)
    return Malformed(type, XT("no size field"));
  // The size is measured from start, the position before the type byte, not from the cursor: a
  // section of 13 bytes that starts at 100 ends at 113.
  if (!cursor.OpenSection(start, size))
    return Malformed(type, XT("a size outside the file or shorter than its header"));
  return true;
}

void ZEFSECTIONBUILDER::CloseSection(ZEFCURSOR& cursor)
{
  cursor.CloseSection();
}

bool ZEFSECTIONBUILDER::Malformed(ZEF_SECTION_TYPE type, const XCHAR* what)
{
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("ZEFSECTIONBUILDER::ReadBlock : section %d has %s"),
                     static_cast<int32_t>(type), what);
  // The result is always false, so a reader can log and fail in a single return statement.
  return false;
}
