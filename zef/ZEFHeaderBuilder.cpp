/*
 * Writes and reads the fixed head of a file. Reading leaves the version in the builder and the
 * counts in the file object, and writing takes them from the same places, so a builder that has
 * read a file writes that file's version again. The counts must be final before the header is
 * written.
 */
#include "ZEFHeaderBuilder.h"

#include "GRPFile3DZEF.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Signature 3, version 2, the number of counts 1 and the counts themselves 5.
constexpr uint64_t HEADERSIZE = 11;
constexpr uint8_t SIGNATURE[3] = {'Z', 'E', 'F'};
// The number of counts that follow; readers do not rely on it.
constexpr uint8_t COUNTOFCOUNTS = 5;
} // namespace

ZEFSECTIONBLOCK* ZEFHEADER_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED*)
{
  const ZEFCOUNTS& counts = file->GetCounts();
  // Made directly, without CreateBlock, because this block has no type byte and no size field.
  std::unique_ptr<ZEFSECTIONBLOCK> block(new (std::nothrow) ZEFSECTIONBLOCK(ZEF_SECTION_HEADER));
  if (!block || !block->Alloc(HEADERSIZE))
    return nullptr;
  for (uint8_t byte : SIGNATURE)
    block->PutU8(byte);
  block->PutU8(versionmajor);
  block->PutU8(versionminor);
  block->PutU8(COUNTOFCOUNTS);
  // The root writer checked that every count fits its byte.
  block->PutU8(static_cast<uint8_t>(counts.fonts));
  block->PutU8(static_cast<uint8_t>(counts.objects));
  block->PutU8(static_cast<uint8_t>(counts.materials));
  block->PutU8(static_cast<uint8_t>(counts.textures));
  block->PutU8(static_cast<uint8_t>(counts.shaders));
  if (!CompleteBlock(block, XSTRING(XT("the header"))))
    return nullptr;
  return block.release();
}

bool ZEFHEADER_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  uint8_t bytes[HEADERSIZE];
  // All the bytes are read before the signature is compared, so a shorter file fails as malformed.
  for (uint8_t& byte : bytes)
    if (!cursor.ReadU8(byte))
      return Malformed(ZEF_SECTION_HEADER, XT("fewer than 11 bytes"));
  if (bytes[0] != SIGNATURE[0] || bytes[1] != SIGNATURE[1] || bytes[2] != SIGNATURE[2])
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("File mark failed reading file: %s "), file->GetPath()->Get());
    return false;
  }
  // Byte 5 is skipped. For example, Z E F 1 0 5 2 1 3 4 0 is version 1.0 with 2 fonts, 1 object, 3
  // materials, 4 textures and no shaders.
  versionmajor = bytes[3];
  versionminor = bytes[4];
  ZEFCOUNTS& counts = file->GetCounts();
  counts.fonts = bytes[6];
  counts.objects = bytes[7];
  counts.materials = bytes[8];
  counts.textures = bytes[9];
  counts.shaders = bytes[10];
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS,
                     XT("Header:   Fonts %d  Objects %d Materials %d Textures %d Shaders %d"),
                     static_cast<int32_t>(counts.fonts), static_cast<int32_t>(counts.objects),
                     static_cast<int32_t>(counts.materials), static_cast<int32_t>(counts.textures),
                     static_cast<int32_t>(counts.shaders));
  return true;
}
