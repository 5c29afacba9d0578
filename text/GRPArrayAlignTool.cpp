/*
 * Lays out boxes in a row by moving a cursor past each one, or in lines broken at a width. Start,
 * Step and Finish must run in that order on the same cursor, and Align drives them over an
 * object's elements. The layout settings are only read during placement, so a row's whole state is
 * in the caller's cursor.
 */
#include "GRPArrayAlignTool.h"

#include "GRPElement.h"
#include "GRPNode.h"
#include "GRPObject.h"

GRPARRAYALIGNTOOL::GRPARRAYALIGNTOOL()
    : box(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)
{
  Reset();
}

GRPARRAYALIGNTOOL::~GRPARRAYALIGNTOOL()
{
  Reset();
}

void GRPARRAYALIGNTOOL::Reset()
{
  startoffset = GRPPOINT();
  endoffset = GRPPOINT();
  alignment = 0;
  axis = GRPARRAYALIGNTOOL_AXIS_X;
  distribution = 0;
  spacing = GRPPOINT();
  cell = GRPPOINT();
  for (GRPPOINT& point : spare)
    point = GRPPOINT();
  sparevalue = 0.0f;
  const uint8_t flags[6] = {1, 0, 0, 0, 1, 0};
  for (int index = 0; index < 6; index++)
    spareflags[index] = flags[index];
}

void GRPARRAYALIGNTOOL::Advance(GRPPOINT& cursor, float x, float y, float z) const
{
  // An axis value outside these three leaves the cursor where it is, so the boxes pile up at one
  // point.
  if (axis == GRPARRAYALIGNTOOL_AXIS_X)
    cursor.x += x;
  else if (axis == GRPARRAYALIGNTOOL_AXIS_Y)
    cursor.y -= y;
  else if (axis == GRPARRAYALIGNTOOL_AXIS_Z)
    cursor.z += z;
}

GRPPOINT GRPARRAYALIGNTOOL::Start() const
{
  GRPPOINT cursor;
  if (distribution & GRPARRAYALIGNTOOL_STARTOFFSET)
  {
    cursor.x += startoffset.x;
    cursor.y += startoffset.y;
    cursor.z += startoffset.z;
  }
  return cursor;
}

GRPPOINT GRPARRAYALIGNTOOL::Step(GRPPOINT& cursor, const GRPBB& b, bool first) const
{
  if ((distribution & GRPARRAYALIGNTOOL_MARGINS) && !first)
    Advance(cursor, b.GetMarginLeft(), b.GetMarginTop(), b.GetMarginFront());
  // Copied after the leading margin but before the box's own extent, since the cursor now moves on
  // to where the next box begins.
  const GRPPOINT position(cursor.x, cursor.y, cursor.z);
  if (distribution & GRPARRAYALIGNTOOL_SPACING)
    Advance(cursor, spacing.x, spacing.y, spacing.z);
  // A cell wins over the glyph advance, and both win over the box's size. The glyph advance moves
  // x whatever the axis.
  if (distribution & GRPARRAYALIGNTOOL_CELL)
    Advance(cursor, cell.x, cell.y, cell.z);
  else if (distribution & GRPARRAYALIGNTOOL_ADVANCE)
    cursor.x += b.GetAdvance() + b.GetKerning();
  else
    Advance(cursor, b.GetWidth(), b.GetHeight(), b.GetDepth());
  if (distribution & GRPARRAYALIGNTOOL_MARGINS)
    Advance(cursor, b.GetMarginRight(), b.GetMarginBottom(), b.GetMarginBack());
  return position;
}

float GRPARRAYALIGNTOOL::Finish(GRPPOINT& cursor) const
{
  if (distribution & GRPARRAYALIGNTOOL_ENDOFFSET)
  {
    cursor.x += endoffset.x;
    cursor.y += endoffset.y;
    cursor.z += endoffset.z;
  }
  if (axis != GRPARRAYALIGNTOOL_AXIS_X)
    return 0.0f;
  // The cursor holds the row's full length, including both offsets and the spacing added after the
  // last box. Widths 10, 20 and 30 with spacing 2 give 66, so centring returns 33.
  if (alignment == GRPARRAYALIGNTOOL_ALIGNMENT_END)
    return cursor.x;
  if (alignment == GRPARRAYALIGNTOOL_ALIGNMENT_CENTER)
    return cursor.x / 2.0f;
  return 0.0f;
}

GRPPOINT GRPARRAYALIGNTOOL::StepWrapped(GRPPOINT& cursor, const GRPBB& b, float width)
{
  const GRPPOINT position(cursor.x, cursor.y, 0.0f);
  cursor.x += b.GetAdvance() + b.GetKerning();
  // Tested after the position is taken: with width 25 and advances of 10, glyphs land at 0, 10 and
  // 20, then 30 wraps. Reaching the width exactly does not wrap.
  if (cursor.x > width)
  {
    cursor.x = 0.0f;
    cursor.y += b.GetLineHeight();
  }
  return position;
}

void GRPARRAYALIGNTOOL::Align(GRPOBJECT* object)
{
  XVECTOR<GRPELEMENT*>* elements = object ? object->GetElements() : nullptr;
  if (!elements || elements->IsEmpty())
    return;
  GRPPOINT cursor = Start();
  for (uint32_t index = 0; index < elements->GetSize(); index++)
  {
    GRPELEMENT* element = elements->FastGet(index);
    const GRPPOINT position = Step(cursor, *element->GetBoundingBox(), index == 0);
    if (element->GetNode())
      element->GetNode()->SetPosition(position.x, position.y, position.z);
  }
  const float shift = Finish(cursor);
  // A second pass, because the shift depends on the length of the whole row. Elements without a
  // node still took up space in the first.
  for (uint32_t index = 0; index < elements->GetSize(); index++)
  {
    GRPNODE* node = elements->FastGet(index)->GetNode();
    if (node)
      node->SetPosition(node->GetPosition()->x - shift, node->GetPosition()->y, node->GetPosition()->z);
  }
}

void GRPARRAYALIGNTOOL::AlignWrapped(GRPOBJECT* object, GRPBB* wrapbox)
{
  if (!wrapbox)
  {
    Align(object);
    return;
  }
  XVECTOR<GRPELEMENT*>* elements = object ? object->GetElements() : nullptr;
  if (!elements)
    return;
  // Starts at the origin: offsets, spacing, margins and alignment play no part in the wrapped
  // layout.
  GRPPOINT cursor;
  for (uint32_t index = 0; index < elements->GetSize(); index++)
  {
    GRPELEMENT* element = elements->FastGet(index);
    const GRPPOINT position = StepWrapped(cursor, *element->GetBoundingBox(), wrapbox->GetWidth());
    if (element->GetNode())
      element->GetNode()->SetPosition(position.x, position.y, position.z);
  }
}
