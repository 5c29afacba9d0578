// Places the elements of an object one after another in a row: each element's node goes to a running
// cursor, which advances by the element's size, a fixed cell or the glyph advance with kerning, plus
// optional spacing, margins and offsets; along x the row can then end at, or be centred on, its start.
// A second layout wraps glyphs into lines at a width.
#pragma once

#include "GRPBB.h"
#include "GRPMatrix.h"
#include "GRPPoint.h"

#include <cstdint>

class GRPOBJECT;

// How the row is shifted along x once placed; any other value acts as none.
enum GRPARRAYALIGNTOOL_ALIGNMENT : int32_t
{
  GRPARRAYALIGNTOOL_ALIGNMENT_NONE = 1,
  GRPARRAYALIGNTOOL_ALIGNMENT_END = 8,
  GRPARRAYALIGNTOOL_ALIGNMENT_CENTER = 64,
};

// The direction of the row.
enum GRPARRAYALIGNTOOL_AXIS : int32_t
{
  GRPARRAYALIGNTOOL_AXIS_X = 0,
  GRPARRAYALIGNTOOL_AXIS_Y = 1,
  GRPARRAYALIGNTOOL_AXIS_Z = 2,
};

// Distribution flags.
constexpr uint32_t GRPARRAYALIGNTOOL_STARTOFFSET = 8;
constexpr uint32_t GRPARRAYALIGNTOOL_ENDOFFSET = 16;
constexpr uint32_t GRPARRAYALIGNTOOL_SPACING = 32;
constexpr uint32_t GRPARRAYALIGNTOOL_CELL = 128;
constexpr uint32_t GRPARRAYALIGNTOOL_MARGINS = 256;
constexpr uint32_t GRPARRAYALIGNTOOL_ADVANCE = 512;

class GRPARRAYALIGNTOOL
{
public:
  GRPARRAYALIGNTOOL();
  virtual ~GRPARRAYALIGNTOOL();

  // Places every element of the object by the flags; an object without elements is left alone.
  void Align(GRPOBJECT* object);
  // Align without a box; with one, glyphs in lines by advance and kerning: a glyph that passes the
  // box's width ends its line and the next starts one line height further along +y.
  void AlignWrapped(GRPOBJECT* object, GRPBB* wrapbox);

  // The same placing one box at a time, for rows that are not elements of an object (a text's glyphs):
  // Start gives the cursor before the first box; Step where the box goes (first: the row's first box,
  // whose leading margin is not applied), moving the cursor past it; Finish, after the last, the shift
  // along x that the alignment then takes off every position (0 for none). StepWrapped is a step of
  // AlignWrapped at the width, which shifts nothing.
  GRPPOINT Start() const;
  GRPPOINT Step(GRPPOINT& cursor, const GRPBB& box, bool first) const;
  float Finish(GRPPOINT& cursor) const;
  static GRPPOINT StepWrapped(GRPPOINT& cursor, const GRPBB& box, float width);
  // Alignment, axis and distribution 0, every point (0, 0, 0), the unread values to their defaults.
  void Reset();

  GRPPOINT startoffset;
  GRPPOINT endoffset;
  int32_t alignment;
  int32_t axis;
  uint32_t distribution;
  GRPPOINT spacing;
  GRPPOINT cell;
  // Carried for the scene format; no layout reads them.
  GRPBB box;
  GRPMATRIX matrix;
  GRPPOINT spare[4];
  float sparevalue;
  uint8_t spareflags[6];

private:
  // Moves the cursor along the axis by the amount's component of that axis (y runs downwards).
  void Advance(GRPPOINT& cursor, float x, float y, float z) const;
};
