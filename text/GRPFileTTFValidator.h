// Checks a font file before the outline library reads it. The library follows every offset and count
// it finds in the file without looking at the file's length, so each structure it will read is first
// checked against the data here: the table directory, the tables it needs, the character map it picks,
// the kerning pairs, the CFF indexes and, glyph by glyph, the outline data. It also keeps its 16-bit
// coordinates: a composite glyph may only place its parts where every point stays in that range.
#pragma once

#include <stb/stb_truetype.h>

#include <cstdint>
#include <vector>

class GRPFILETTFVALIDATOR
{
public:
  // The data is borrowed: it must outlive the validator and keep its place.
  GRPFILETTFVALIDATOR(const uint8_t* data, uint32_t size);
  GRPFILETTFVALIDATOR(const GRPFILETTFVALIDATOR&) = delete;
  GRPFILETTFVALIDATOR& operator=(const GRPFILETTFVALIDATOR&) = delete;

  // Font 0 (the first of a collection) with everything the library reads when it opens the font, maps
  // characters and reads metrics and kerning; writes where the font starts. False for a file that is
  // no font or whose structures point past the data.
  bool CheckFont(int32_t& fontstart);
  // After the library opened the font (CheckFont passed): its CFF readers are bounded by the CFF
  // table, and pair kerning comes from the kern table alone. False when a CFF index lies outside it.
  bool Bound(stbtt_fontinfo& info) const;
  // What the check of a glyph's outline found.
  enum class GLYPHCHECK : uint8_t
  {
    GOOD,
    // The outline data points outside its table or the font, or its parts loop or nest too deep.
    BROKEN,
    // A composite glyph places a part so that a point leaves the library's 16-bit coordinates.
    OUTOFRANGE
  };
  // The outline data of the glyph and, for a composite glyph, of its parts is whole, inside its
  // table, refers only to existing glyphs, nests at most a few levels without loops, expands to a
  // bounded number of vertices, and each part's scale and offset keep every point of the part inside
  // the 16-bit coordinates. Always GOOD for CFF outlines (their readers are bounded; they have no
  // composite glyphs).
  GLYPHCHECK CheckGlyph(int32_t glyph);

  // Offset and length of the first table of that tag; false when there is none or it does not fit.
  bool FindTable(const char* tag, uint32_t& offset, uint32_t& length) const;
  // The directory lists the tag, whether or not its table fits.
  bool HasTable(const char* tag) const;
  // The glyph count of the maxp table (0 before CheckFont passed).
  int32_t GetGlyphCount() const { return glyphcount; }

private:
  // The state of a glyph's check.
  enum class GLYPHSTATE : uint8_t
  {
    UNKNOWN,
    CHECKING,
    GOOD,
    BAD
  };

  // The box of the coordinates the library gives a glyph's vertices, end and control points alike.
  struct BOX
  {
    int32_t left;
    int32_t bottom;
    int32_t right;
    int32_t top;
    bool empty;
  };

  bool CheckDirectory();
  bool CheckMetrics();
  bool CheckCharacterMap();
  bool CheckCharacterSubtable(uint32_t subtable);
  bool CheckKerning();
  bool CheckCFF();
  // A CFF index at the position of the CFF table fits inside it.
  bool CheckIndex(uint32_t position) const;
  // The vertices the glyph expands to (capped), or a negative code of what is wrong; its box goes
  // to the glyph's entry of boxes.
  int64_t CheckGlyph(int32_t glyph, int depth);
  int64_t CheckSimpleGlyph(uint32_t start, uint32_t length, int16_t contours, BOX& box) const;
  int64_t CheckCompositeGlyph(uint32_t start, uint32_t length, int depth, BOX& box);
  // True when [offset, offset + length) lies inside the data.
  bool Inside(uint64_t offset, uint64_t length) const;
  uint16_t U16(uint64_t offset) const;
  uint32_t U32(uint64_t offset) const;

  const uint8_t* data;
  uint32_t size;
  uint32_t fontstart;
  int32_t glyphcount;
  int32_t locaformat;
  uint32_t glyf;
  uint32_t glyflength;
  uint32_t loca;
  uint32_t cff;
  uint32_t cfflength;
  uint32_t fdselect;
  bool kernusable;
  std::vector<GLYPHSTATE> states;
  std::vector<int64_t> counts;
  std::vector<BOX> boxes;
};
