/*
 * Stores a container of user properties as a count and pairs of texts, key before value. Writing
 * goes over the map twice, first to add up the size and then to fill the block, so both passes
 * must see the same entries. Reading collects the pairs in a container of its own and moves it to
 * the file's lists under its id, without using the parent.
 */
#include "ZEFDataBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPUserDataContainer.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Type 1, size field 2, id 4, entry count 2. A key of one character with a value of two adds 4 +
// 6, which makes 19 bytes.
constexpr uint64_t FIXEDSIZE = 9;
// The smallest entry: two empty texts.
constexpr uint64_t EMPTYENTRY = 4;
} // namespace

ZEFSECTIONBLOCK* ZEFDATA_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPUSERDATACONTAINER* container = dynamic_cast<GRPUSERDATACONTAINER*>(value);
  if (!container)
    return nullptr;
  XMAP<XSTRING*, XSTRING*>& entries = container->GetUserDataMap();
  // The section stores no name; this text is only passed to the checks and block calls.
  const XSTRING name(XT("user properties"));
  uint64_t size = FIXEDSIZE;
  for (uint32_t index = 0; index < entries.GetSize(); index++)
  {
    const XSTRING* key = entries.GetKey(index);
    const XSTRING* entry = entries.GetElement(index);
    // One missing or unfit text refuses the whole container.
    if (!key || !entry || !TextFits(*key) || !TextFits(*entry))
      return nullptr;
    size += StringSize(*key) + StringSize(*entry);
  }
  if (!CountFits(entries.GetSize(), UINT16_MAX, XT("entries"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_DATA, size, ZEF_SIZEFIELD_U16, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(container));
  block->PutU16(static_cast<uint16_t>(entries.GetSize()));
  for (uint32_t index = 0; index < entries.GetSize(); index++)
  {
    block->PutString(*entries.GetKey(index));
    block->PutString(*entries.GetElement(index));
  }
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFDATA_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_DATA, XT("ZEF_SECTION_DATA Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U16, ZEF_SECTION_DATA))
    return false;
  uint32_t id;
  uint16_t count;
  // This is only a lower bound, as five entries need at least 20 bytes. Longer texts are checked
  // as they are read.
  if (!cursor.ReadU32(id) || !cursor.ReadU16(count) || !cursor.Fits(count, EMPTYENTRY))
    return Malformed(ZEF_SECTION_DATA, XT("more entries than bytes"));
  std::unique_ptr<GRPUSERDATACONTAINER> container(new (std::nothrow) GRPUSERDATACONTAINER());
  if (!container)
    return false;
  XSTRING key;
  XSTRING entry;
  for (uint16_t index = 0; index < count; index++)
  {
    if (!file->ReadString(key, cursor) || !file->ReadString(entry, cursor))
      return Malformed(ZEF_SECTION_DATA, XT("an entry cut short"));
    container->Add(key.Get(), entry.Get());
  }
  CloseSection(cursor);
  // An empty container is freed on return, and the section still counts as read.
  if (count)
  {
    container->SetGUID(id);
    file->GetLists().userdata.emplace_back(id, std::move(container));
  }
  return true;
}
