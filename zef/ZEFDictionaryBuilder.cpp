/*
 * Stores the file's table of ids and types as one flat section: a count, then the pairs. Writing
 * copies the entries the table holds at the time of the call, so ids registered later are not in
 * it; reading hands the pairs back to the file one by one.
 */
#include "ZEFDictionaryBuilder.h"

#include "GRPFile3DZEF.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>

namespace
{
// Type 1, size 4 and count 4; at 12 bytes an entry, 3 entries make 9 + 36 = 45 bytes.
constexpr uint64_t FIXEDSIZE = 9;
constexpr uint64_t ENTRYSIZE = 12;
} // namespace

ZEFSECTIONBLOCK* ZEFDICTIONARY_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED*)
{
  const auto& dictionary = file->GetDictionary();
  const XSTRING name(XT("the dictionary"));
  const uint64_t count = dictionary.size();
  std::unique_ptr<ZEFSECTIONBLOCK> block(
      CreateBlock(ZEF_SECTION_DICTIONARY, FIXEDSIZE + ENTRYSIZE * count, ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(static_cast<uint32_t>(count));
  for (const auto& entry : dictionary)
  {
    block->PutI64(entry.first);
    block->PutU32(entry.second);
  }
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFDICTIONARY_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_DICTIONARY,
                XT("ZEF_SECTION_DICTIONARY::ReadBlock Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_DICTIONARY))
    return false;
  uint32_t count;
  // Too large a count fails here, before any entry reaches the dictionary.
  if (!cursor.ReadU32(count) || !cursor.Fits(count, ENTRYSIZE))
    return Malformed(ZEF_SECTION_DICTIONARY, XT("more entries than bytes"));
  for (uint32_t index = 0; index < count; index++)
  {
    int64_t id;
    uint32_t type;
    if (!cursor.ReadI64(id) || !cursor.ReadU32(type))
      return Malformed(ZEF_SECTION_DICTIONARY, XT("an entry cut short"));
    file->AddDictionaryEntry(id, type);
  }
  CloseSection(cursor);
  return true;
}
