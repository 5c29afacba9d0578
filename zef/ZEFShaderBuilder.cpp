/*
 * Writes a shader program as a single section holding its id and name, and reads one back as no
 * more than that pair. Reading creates no GRPSHADERPROGRAM: the pair waits in the file's lists.
 */
#include "ZEFShaderBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPShaderProgram.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>

namespace
{
// Bytes of the section apart from the name's text: 4 for the id, 2 for the size field, 3 for the
// section type and the string's own overhead. A text length of 10 gives 9 + 20 = 29.
constexpr uint64_t FIXEDSIZE = 9;
} // namespace

ZEFSECTIONBLOCK* ZEFSHADER_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPSHADERPROGRAM* program = dynamic_cast<GRPSHADERPROGRAM*>(value);
  if (!program)
    return nullptr;
  const XSTRING& name = *program->GetName();
  if (!TextFits(name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_SHADER, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U16, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(program));
  block->PutString(name);
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFSHADER_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  // Taken before ReadType moves the cursor, since OpenSection needs the section's beginning.
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_SHADER, XT("ZEF_SECTION_SHADER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U16, ZEF_SECTION_SHADER))
    return false;
  uint32_t id;
  XSTRING name;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor))
    return Malformed(ZEF_SECTION_SHADER, XT("its fields cut short"));
  CloseSection(cursor);
  file->GetLists().programs.emplace_back(id, name);
  return true;
}
