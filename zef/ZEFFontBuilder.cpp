/*
 * Records how a font was loaded instead of its glyphs: the registered name, the path and the mesh
 * attributes. Reading first takes the whole section into locals and refuses numbers that are not
 * finite, then cuts the path to its file name and has the font manager load that file from the
 * fonts folder under the stored name. If the file object has a timer, the time spent loading is
 * added to its font time.
 */
#include "ZEFFontBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPFont.h"
#include "GRPFontAttributes.h"
#include "GRPFontManager.h"
#include "GRPObjectBuilder.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTimer.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <cmath>
#include <memory>

namespace
{
// Type 1, size 4, id 4, two text lengths of 2, five floats and ten single bytes make 43. A name of
// length 5 and a path of length 9 add 10 and 18, giving 71.
constexpr uint64_t FIXEDSIZE = 43;
} // namespace

ZEFSECTIONBLOCK* ZEFFONT_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPFONT* font = dynamic_cast<GRPFONT*>(value);
  if (!font)
    return nullptr;
  const XSTRING& name = *font->GetName();
  const XSTRING& path = font->GetFileName();
  if (!TextFits(name) || !TextFits(path))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_FONT,
                                                     FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) +
                                                         2 * ZEFSECTIONBLOCK::GetTextLength(path),
                                                     ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  const GRPFONTATTRIBUTES& attributes = *font->GetAttributes();
  block->PutU32(file->GetID(font));
  block->PutString(name);
  block->PutString(path);
  block->PutU8(static_cast<uint8_t>(attributes.quality));
  block->PutF32(attributes.strokedepth);
  block->PutF32(attributes.strokeouterwidth);
  block->PutF32(attributes.strokeinnerwidth);
  block->PutU8(static_cast<uint8_t>(attributes.strokejoin));
  block->PutU8(static_cast<uint8_t>(attributes.strokeoption));
  block->PutU8(attributes.front ? 1 : 0);
  block->PutU8(attributes.back ? 1 : 0);
  block->PutF32(attributes.extrude);
  block->PutF32(attributes.strokezoffset);
  block->PutU8(attributes.spare1);
  block->PutU8(static_cast<uint8_t>(attributes.spare4));
  block->PutU8(attributes.spare5);
  block->PutU8(attributes.unifynormals ? 1 : 0);
  block->PutU8(attributes.reversenormals ? 1 : 0);
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFFONT_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  // Looked up before any byte is read, since without a font manager the section could not be used.
  GRPFONTMANAGER* fonts = builder ? builder->GetFontManager() : nullptr;
  if (!fonts)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_FONT, XT("ZEFFONT_BUILDER::ReadBlock Unexpected Section")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_FONT))
    return false;
  uint32_t id;
  XSTRING name, stored;
  // These have no initial values: nothing may use them until the whole chain of reads below has
  // succeeded.
  uint8_t quality, strokejoin, strokeoption, front, back, spare1, spare4, spare5, unifynormals,
      reversenormals;
  // The section does not hold spare2 and spare3, so they keep what the default construction leaves
  // in them.
  GRPFONTATTRIBUTES attributes;
  // The conditions run from left to right and stop at the first failure, so their order is the
  // byte order of the section and must match the writer's.
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !file->ReadString(stored, cursor) ||
      !cursor.ReadU8(quality) || !cursor.ReadF32(attributes.strokedepth) ||
      !cursor.ReadF32(attributes.strokeouterwidth) || !cursor.ReadF32(attributes.strokeinnerwidth) ||
      !cursor.ReadU8(strokejoin) || !cursor.ReadU8(strokeoption) || !cursor.ReadU8(front) ||
      !cursor.ReadU8(back) || !cursor.ReadF32(attributes.extrude) ||
      !cursor.ReadF32(attributes.strokezoffset) || !cursor.ReadU8(spare1) || !cursor.ReadU8(spare4) ||
      !cursor.ReadU8(spare5) || !cursor.ReadU8(unifynormals) || !cursor.ReadU8(reversenormals))
    return Malformed(ZEF_SECTION_FONT, XT("its fields cut short"));
  CloseSection(cursor);
  // Glyph geometry built from a depth or width that is no number would be no geometry at all.
  for (float value : {attributes.strokedepth, attributes.strokeouterwidth, attributes.strokeinnerwidth,
                      attributes.extrude, attributes.strokezoffset})
    if (!std::isfinite(value))
      return Malformed(ZEF_SECTION_FONT, XT("an attribute that is not a finite number"));
  attributes.quality = quality;
  attributes.strokejoin = strokejoin;
  attributes.strokeoption = strokeoption;
  // The writer stores flags as 0 or 1; here a byte other than 0 counts as set.
  attributes.front = front != 0;
  attributes.back = back != 0;
  attributes.spare1 = spare1;
  attributes.spare4 = spare4;
  attributes.spare5 = spare5;
  attributes.unifynormals = unifynormals != 0;
  attributes.reversenormals = reversenormals != 0;

  // Only the file's own name is taken, so that a file cannot reach outside the fonts folder.
  const XSTRING leaf = GetSafeFileName(stored);
  XTIMER* timer = file->GetTimer();
  const uint64_t before = timer ? timer->GetMeasureMilliSeconds() : 0;
  // Stays false when the path has no file name, so that case ends in the same error as a file that
  // does not load.
  bool loaded = false;
  if (!leaf.IsEmpty())
  {
    XPATH path;
    path.Create(XPATHSMANAGERSECTIONTYPE_FONTS, 1, leaf.Get());
    loaded = fonts->LoadFont(path.Get(), name.Get(), &attributes);
  }
  // Counted before the result is tested, so a failed load adds its time too.
  if (timer)
    file->AddFontTime(static_cast<int64_t>(timer->GetMeasureMilliSeconds() - before));
  if (!loaded)
  {
    // The message shows the path as the file stores it, not the shortened name that was looked
    // for.
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error loading Font: %s"), stored.Get());
    return false;
  }
  return true;
}
