#include "GRPFileTTFValidator.h"

#include <cstring>

// The outline library is compiled here, once for the program: its assertions stay off (a broken font
// is refused by the checks below, never stopped by an assertion), and its own CFF readers check the
// CFF structures with the table's real length.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace
{
// Nesting of composite glyphs: real fonts use two or three levels.
constexpr int MAXCOMPOSITEDEPTH = 8;
// Vertices one glyph may expand to; composites that repeat their parts could otherwise multiply.
constexpr int64_t MAXGLYPHVERTICES = 1 << 18;
// The composite glyph flags the outline library reads.
constexpr uint16_t COMPOSITE_WORDS = 1;
constexpr uint16_t COMPOSITE_XY = 2;
constexpr uint16_t COMPOSITE_SCALE = 8;
constexpr uint16_t COMPOSITE_MORE = 32;
constexpr uint16_t COMPOSITE_XYSCALE = 64;
constexpr uint16_t COMPOSITE_MATRIX = 128;
// What the check of a glyph found, besides its vertex count.
constexpr int64_t GLYPH_BROKEN = -1;
constexpr int64_t GLYPH_OUTOFRANGE = -2;
// The simple glyph flags.
constexpr uint8_t POINT_ONCURVE = 1;
constexpr uint8_t POINT_XSHORT = 2;
constexpr uint8_t POINT_YSHORT = 4;
constexpr uint8_t POINT_REPEAT = 8;
constexpr uint8_t POINT_XSAME = 16;
constexpr uint8_t POINT_YSAME = 32;

void Widen(int32_t& low, int32_t& high, int32_t value)
{
  low = value < low ? value : low;
  high = value > high ? value : high;
}

// One coordinate of a point of a part as the library places it in a composite glyph: the scale times
// the matrix row applied to the point, plus the offset, all in single precision and in this order.
float Place(float scale, float along, float across, float offset, int16_t x, int16_t y)
{
  return scale * (along * x + across * y + offset);
}

// The library stores a placed coordinate as a 16-bit integer, cutting off the fraction; a value whose
// integer part does not fit cannot be stored.
bool Fits(float value)
{
  return value > -32769.0f && value < 32768.0f;
}
} // namespace

GRPFILETTFVALIDATOR::GRPFILETTFVALIDATOR(const uint8_t* data, uint32_t size)
    : data(data), size(size), fontstart(0), glyphcount(0), locaformat(0), glyf(0), glyflength(0), loca(0),
      cff(0), cfflength(0), fdselect(0), kernusable(false)
{
}

bool GRPFILETTFVALIDATOR::Inside(uint64_t offset, uint64_t length) const
{
  return offset <= size && length <= size - offset;
}

uint16_t GRPFILETTFVALIDATOR::U16(uint64_t offset) const
{
  return static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
}

uint32_t GRPFILETTFVALIDATOR::U32(uint64_t offset) const
{
  return (static_cast<uint32_t>(data[offset]) << 24) | (static_cast<uint32_t>(data[offset + 1]) << 16) |
         (static_cast<uint32_t>(data[offset + 2]) << 8) | data[offset + 3];
}

bool GRPFILETTFVALIDATOR::CheckFont(int32_t& start)
{
  // The collection header the library reads to find font 0 is 16 bytes long.
  if (!data || size < 16)
    return false;
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0)
    return false;
  fontstart = static_cast<uint32_t>(offset);
  if (!CheckDirectory() || !CheckMetrics() || !CheckCharacterMap() || !CheckKerning())
    return false;
  if (!glyf && !CheckCFF())
    return false;
  states.assign(static_cast<size_t>(glyphcount), GLYPHSTATE::UNKNOWN);
  counts.assign(static_cast<size_t>(glyphcount), 0);
  boxes.assign(static_cast<size_t>(glyphcount), BOX{0, 0, 0, 0, true});
  start = offset;
  return true;
}

bool GRPFILETTFVALIDATOR::CheckDirectory()
{
  if (!Inside(fontstart, 12))
    return false;
  const uint32_t tables = U16(fontstart + 4);
  return Inside(fontstart + 12, 16ull * tables);
}

bool GRPFILETTFVALIDATOR::FindTable(const char* tag, uint32_t& offset, uint32_t& length) const
{
  const uint32_t tables = U16(fontstart + 4);
  for (uint32_t index = 0; index < tables; index++)
  {
    const uint64_t record = fontstart + 12ull + 16ull * index;
    if (std::memcmp(data + record, tag, 4) != 0)
      continue;
    // The first record of the tag is the one the library takes.
    offset = U32(record + 8);
    length = U32(record + 12);
    return offset != 0 && Inside(offset, length);
  }
  return false;
}

bool GRPFILETTFVALIDATOR::HasTable(const char* tag) const
{
  const uint32_t tables = U16(fontstart + 4);
  for (uint32_t index = 0; index < tables; index++)
    if (std::memcmp(data + fontstart + 12ull + 16ull * index, tag, 4) == 0)
      return true;
  return false;
}

bool GRPFILETTFVALIDATOR::CheckMetrics()
{
  uint32_t head = 0, headlength = 0, hhea = 0, hhealength = 0, hmtx = 0, hmtxlength = 0, maxp = 0,
           maxplength = 0;
  if (!FindTable("head", head, headlength) || headlength < 54 || !FindTable("hhea", hhea, hhealength) ||
      hhealength < 36 || !FindTable("hmtx", hmtx, hmtxlength) || !FindTable("maxp", maxp, maxplength) ||
      maxplength < 6)
    return false;
  glyphcount = U16(maxp + 4);
  const uint32_t longmetrics = U16(hhea + 34);
  if (glyphcount < 1 || longmetrics < 1)
    return false;
  // Glyphs past the long metrics repeat the last advance and keep a bearing of their own.
  const uint64_t needed = static_cast<uint32_t>(glyphcount) <= longmetrics
                              ? 4ull * static_cast<uint32_t>(glyphcount)
                              : 4ull * longmetrics + 2ull * (static_cast<uint32_t>(glyphcount) - longmetrics);
  if (hmtxlength < needed)
    return false;

  locaformat = U16(head + 50);
  uint32_t length = 0;
  if (FindTable("glyf", glyf, glyflength))
  {
    if (locaformat > 1 || !FindTable("loca", loca, length))
      return false;
    return length >= (locaformat == 0 ? 2ull : 4ull) * (static_cast<uint32_t>(glyphcount) + 1);
  }
  // A glyf record that points past the data must not send the font down the CFF path instead.
  glyf = 0;
  return !HasTable("glyf") && FindTable("CFF ", cff, cfflength);
}

bool GRPFILETTFVALIDATOR::CheckCharacterMap()
{
  uint32_t cmap = 0, cmaplength = 0;
  if (!FindTable("cmap", cmap, cmaplength) || cmaplength < 4)
    return false;
  const uint32_t records = U16(cmap + 2);
  if (4ull + 8ull * records > cmaplength)
    return false;
  // The same choice as the library's: the last Unicode subtable listed wins.
  uint32_t subtable = 0;
  for (uint32_t index = 0; index < records; index++)
  {
    const uint32_t record = cmap + 4 + 8 * index;
    const uint16_t platform = U16(record);
    const uint16_t encoding = U16(record + 2);
    if (platform == STBTT_PLATFORM_ID_UNICODE ||
        (platform == STBTT_PLATFORM_ID_MICROSOFT &&
         (encoding == STBTT_MS_EID_UNICODE_BMP || encoding == STBTT_MS_EID_UNICODE_FULL)))
      subtable = cmap + U32(record + 4); // wraps as the library's 32-bit sum does
  }
  return subtable != 0 && CheckCharacterSubtable(subtable);
}

bool GRPFILETTFVALIDATOR::CheckCharacterSubtable(uint32_t subtable)
{
  if (!Inside(subtable, 2))
    return false;
  switch (U16(subtable))
  {
  case 0:
  {
    if (!Inside(subtable, 6))
      return false;
    const uint32_t bytes = U16(subtable + 2);
    return bytes <= 6 || Inside(subtable, bytes);
  }
  case 6:
    return Inside(subtable, 10) && Inside(subtable, 10ull + 2ull * U16(subtable + 8));
  case 12:
  case 13:
    return Inside(subtable, 16) && Inside(subtable, 16ull + 12ull * U32(subtable + 12));
  case 4:
  {
    if (!Inside(subtable, 14))
      return false;
    const uint32_t segments = U16(subtable + 6) >> 1;
    const uint32_t searchrange = U16(subtable + 8) >> 1;
    const uint32_t rangeshift = U16(subtable + 12) >> 1;
    // The library's binary search stays inside the segment arrays when the two steps add up to at
    // most the segment count, as they do in a well-formed table.
    if (segments == 0 || searchrange + rangeshift > segments || !Inside(subtable, 16ull + 8ull * segments))
      return false;
    for (uint32_t item = 0; item < segments; item++)
    {
      const uint32_t last = U16(subtable + 14 + 2 * item);
      const uint32_t first = U16(subtable + 16 + 2 * segments + 2 * item);
      const uint64_t rangeoffset = subtable + 16ull + 6ull * segments + 2ull * item;
      const uint32_t offset = U16(rangeoffset);
      if (offset != 0 && first <= last && !Inside(rangeoffset + offset, 2ull * (last - first) + 2))
        return false;
    }
    return true;
  }
  default:
    // Other kinds map nothing: the library answers glyph 0 without reading further.
    return true;
  }
}

bool GRPFILETTFVALIDATOR::CheckKerning()
{
  uint32_t kern = 0, length = 0;
  if (!FindTable("kern", kern, length))
    // A kern record that points past the data: the library would still read it.
    return !HasTable("kern");
  if (length < 18)
    return false;
  // The library reads pairs only from a first subtable that is horizontal and of format 0.
  if (U16(kern + 2) >= 1 && U16(kern + 8) == 1 && 18ull + 6ull * U16(kern + 10) > length)
    return false;
  kernusable = true;
  return true;
}

bool GRPFILETTFVALIDATOR::CheckIndex(uint32_t position) const
{
  if (position > cfflength || cfflength - position < 2)
    return false;
  const uint64_t base = static_cast<uint64_t>(cff) + position;
  const uint32_t count = U16(base);
  if (count == 0)
    return true;
  if (cfflength - position < 3)
    return false;
  const uint32_t offsize = data[base + 2];
  if (offsize < 1 || offsize > 4)
    return false;
  const uint64_t offsets = 3ull + (count + 1ull) * offsize;
  if (offsets > cfflength - position)
    return false;
  uint64_t last = 0;
  for (uint32_t byte = 0; byte < offsize; byte++)
    last = (last << 8) | data[base + 3 + static_cast<uint64_t>(count) * offsize + byte];
  return last >= 1 && offsets + last - 1 <= cfflength - position;
}

bool GRPFILETTFVALIDATOR::CheckCFF()
{
  if (cfflength < 4)
    return false;
  // The library's own readers, bounded by the table's length here, find the same structures it will
  // find while it opens the font; each one is checked to lie inside the table before it does.
  stbtt__buf b = stbtt__new_buf(data + cff, cfflength);
  stbtt__buf_skip(&b, 2);
  const uint32_t header = stbtt__buf_get8(&b);
  if (header > cfflength)
    return false;
  stbtt__buf_seek(&b, static_cast<int>(header));
  stbtt__buf indexes[4];
  for (stbtt__buf& index : indexes)
  {
    if (!CheckIndex(static_cast<uint32_t>(b.cursor)))
      return false;
    index = stbtt__cff_get_index(&b);
  }
  // Name, top dictionaries, strings, global subroutines.
  if (stbtt__cff_index_count(&indexes[1]) < 1)
    return false;
  stbtt__buf topdict = stbtt__cff_index_get(indexes[1], 0);
  stbtt_uint32 charstrings = 0, fdarray = 0, selector = 0, privatedict[2] = {0, 0};
  stbtt__dict_get_ints(&topdict, 17, 1, &charstrings);
  stbtt__dict_get_ints(&topdict, 0x100 | 36, 1, &fdarray);
  stbtt__dict_get_ints(&topdict, 0x100 | 37, 1, &selector);
  stbtt__dict_get_ints(&topdict, 18, 2, privatedict);
  if (charstrings == 0 || !CheckIndex(charstrings))
    return false;
  if (privatedict[0] && privatedict[1])
  {
    if (static_cast<uint64_t>(privatedict[1]) + privatedict[0] > cfflength)
      return false;
    stbtt__buf dictionary = stbtt__buf_range(&b, static_cast<int>(privatedict[1]), static_cast<int>(privatedict[0]));
    stbtt_uint32 subrs = 0;
    stbtt__dict_get_ints(&dictionary, 19, 1, &subrs);
    if (subrs && (static_cast<uint64_t>(privatedict[1]) + subrs > cfflength || !CheckIndex(privatedict[1] + subrs)))
      return false;
  }
  if (fdarray)
  {
    if (!selector || selector > cfflength || !CheckIndex(fdarray))
      return false;
    fdselect = selector;
  }
  return true;
}

bool GRPFILETTFVALIDATOR::Bound(stbtt_fontinfo& info) const
{
  // Pair kerning is read from the kern table, as metric tools read it.
  info.gpos = 0;
  if (!kernusable)
    info.kern = 0;
  if (!info.cff.size)
    return true;
  info.cff.size = static_cast<int>(cfflength);
  if (fdselect)
    info.fdselect.size = static_cast<int>(cfflength - fdselect);
  const uint8_t* begin = data + cff;
  const uint8_t* end = begin + cfflength;
  for (const stbtt__buf* buffer : {&info.gsubrs, &info.subrs, &info.charstrings, &info.fontdicts, &info.fdselect})
  {
    if (buffer->size == 0)
      continue;
    if (buffer->size < 0 || buffer->data < begin || buffer->data > end || buffer->size > end - buffer->data)
      return false;
  }
  return true;
}

GRPFILETTFVALIDATOR::GLYPHCHECK GRPFILETTFVALIDATOR::CheckGlyph(int32_t glyph)
{
  const int64_t count = CheckGlyph(glyph, 0);
  if (count >= 0)
    return GLYPHCHECK::GOOD;
  return count == GLYPH_OUTOFRANGE ? GLYPHCHECK::OUTOFRANGE : GLYPHCHECK::BROKEN;
}

int64_t GRPFILETTFVALIDATOR::CheckGlyph(int32_t glyph, int depth)
{
  if (!glyf)
    return 0;
  if (glyph < 0 || glyph >= glyphcount || depth > MAXCOMPOSITEDEPTH)
    return GLYPH_BROKEN;
  GLYPHSTATE& state = states[static_cast<size_t>(glyph)];
  if (state == GLYPHSTATE::GOOD || state == GLYPHSTATE::BAD)
    return counts[static_cast<size_t>(glyph)];
  // A glyph met again while its own check runs is part of a loop.
  if (state == GLYPHSTATE::CHECKING)
    return GLYPH_BROKEN;
  state = GLYPHSTATE::CHECKING;

  const uint64_t entry = static_cast<uint64_t>(glyph) * (locaformat == 0 ? 2 : 4);
  const uint64_t first = locaformat == 0 ? 2ull * U16(loca + entry) : U32(loca + entry);
  const uint64_t next = locaformat == 0 ? 2ull * U16(loca + entry + 2) : U32(loca + entry + 4);
  int64_t count = 0;
  BOX box = {0, 0, 0, 0, true};
  if (first != next)
  {
    count = GLYPH_BROKEN;
    if (first < next && next <= glyflength && next - first >= 10)
    {
      const uint32_t start = glyf + static_cast<uint32_t>(first);
      const uint32_t length = static_cast<uint32_t>(next - first);
      const int16_t contours = static_cast<int16_t>(U16(start));
      if (contours > 0)
        count = CheckSimpleGlyph(start, length, contours, box);
      else if (contours < 0)
        count = CheckCompositeGlyph(start, length, depth, box);
      else
        count = 0;
    }
  }
  state = count >= 0 ? GLYPHSTATE::GOOD : GLYPHSTATE::BAD;
  counts[static_cast<size_t>(glyph)] = count;
  boxes[static_cast<size_t>(glyph)] = box;
  return count;
}

int64_t GRPFILETTFVALIDATOR::CheckSimpleGlyph(uint32_t start, uint32_t length, int16_t contours, BOX& box) const
{
  uint64_t position = 10ull + 2ull * static_cast<uint16_t>(contours);
  if (position + 2 > length)
    return GLYPH_BROKEN;
  const uint32_t points = 1u + U16(start + position - 2);
  position += 2 + U16(start + position);
  std::vector<uint8_t> flags(points);
  uint32_t repeat = 0;
  uint8_t flag = 0;
  for (uint32_t point = 0; point < points; point++)
  {
    if (repeat == 0)
    {
      if (position >= length)
        return GLYPH_BROKEN;
      flag = data[start + position++];
      if (flag & POINT_REPEAT)
      {
        if (position >= length)
          return GLYPH_BROKEN;
        repeat = data[start + position++];
      }
    }
    else
    {
      repeat--;
    }
    flags[point] = flag;
  }
  // A contour that starts with an off-curve point makes the library look at the point after it: the
  // last point must not start a contour off the curve.
  if (!(flags[points - 1] & POINT_ONCURVE))
  {
    bool starts = points == 1;
    for (int16_t contour = 0; contour < contours && !starts; contour++)
      starts = U16(start + 10ull + 2ull * static_cast<uint16_t>(contour)) + 2u == points;
    if (starts)
      return GLYPH_BROKEN;
  }
  const uint64_t xs = position;
  for (uint8_t value : flags)
    position += (value & POINT_XSHORT) ? 1 : ((value & POINT_XSAME) ? 0 : 2);
  const uint64_t ys = position;
  for (uint8_t value : flags)
    position += (value & POINT_YSHORT) ? 1 : ((value & POINT_YSAME) ? 0 : 2);
  if (position > length)
    return GLYPH_BROKEN;

  // The coordinates as the library decodes them, running sums kept in 16 bits. Each vertex it makes
  // lies between them (it adds midpoints of two points at most), and the control point of a move or a
  // line is 0, 0.
  box = {0, 0, 0, 0, false};
  for (int axis = 0; axis < 2; axis++)
  {
    const uint8_t isshort = axis == 0 ? POINT_XSHORT : POINT_YSHORT;
    const uint8_t same = axis == 0 ? POINT_XSAME : POINT_YSAME;
    int32_t& low = axis == 0 ? box.left : box.bottom;
    int32_t& high = axis == 0 ? box.right : box.top;
    uint64_t cursor = start + (axis == 0 ? xs : ys);
    int32_t sum = 0;
    for (uint8_t value : flags)
    {
      if (value & isshort)
      {
        const int32_t delta = data[cursor++];
        sum += (value & same) ? delta : -delta;
      }
      else if (!(value & same))
      {
        sum += static_cast<int16_t>(U16(cursor));
        cursor += 2;
      }
      Widen(low, high, static_cast<int16_t>(sum));
    }
  }
  // The library's own bound on what it writes.
  return static_cast<int64_t>(points) + 2 * contours;
}

int64_t GRPFILETTFVALIDATOR::CheckCompositeGlyph(uint32_t start, uint32_t length, int depth, BOX& box)
{
  uint64_t position = 10;
  int64_t total = 0;
  bool more = true;
  while (more)
  {
    if (position + 4 > length)
      return GLYPH_BROKEN;
    const uint16_t flag = U16(start + position);
    const int16_t part = static_cast<int16_t>(U16(start + position + 2));
    position += 4;
    const uint64_t offsets = (flag & COMPOSITE_XY) ? ((flag & COMPOSITE_WORDS) ? 4 : 2) : 0;
    uint64_t scales = 0;
    if (flag & COMPOSITE_SCALE)
      scales = 2;
    else if (flag & COMPOSITE_XYSCALE)
      scales = 4;
    else if (flag & COMPOSITE_MATRIX)
      scales = 8;
    if (position + offsets + scales > length)
      return GLYPH_BROKEN;

    // The part's matrix and offset as the library reads them (scales are 2.14 fixed point).
    const uint64_t at = start + position;
    float matrix[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    if (offsets == 4)
    {
      matrix[4] = static_cast<int16_t>(U16(at));
      matrix[5] = static_cast<int16_t>(U16(at + 2));
    }
    else if (offsets == 2)
    {
      matrix[4] = static_cast<int8_t>(data[at]);
      matrix[5] = static_cast<int8_t>(data[at + 1]);
    }
    for (uint64_t word = 0; word < scales / 2; word++)
    {
      const float value = static_cast<int16_t>(U16(at + offsets + 2 * word)) / 16384.0f;
      if (scales == 2)
        matrix[0] = matrix[3] = value;
      else
        matrix[scales == 4 ? 3 * word : word] = value;
    }
    position += offsets + scales;

    const int64_t count = CheckGlyph(part, depth + 1);
    if (count < 0)
      return count;
    total += count;
    if (total > MAXGLYPHVERTICES)
      return GLYPH_BROKEN;

    // The library places every end and control point of the part; each coordinate is monotonic in x
    // and in y, so the corners of the part's box give the least and the greatest of them.
    const BOX& placed = boxes[static_cast<size_t>(part)];
    if (!placed.empty)
    {
      const float xscale = static_cast<float>(STBTT_sqrt(matrix[0] * matrix[0] + matrix[1] * matrix[1]));
      const float yscale = static_cast<float>(STBTT_sqrt(matrix[2] * matrix[2] + matrix[3] * matrix[3]));
      BOX moved = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, false};
      for (const int32_t x : {placed.left, placed.right})
        for (const int32_t y : {placed.bottom, placed.top})
        {
          const float newx = Place(xscale, matrix[0], matrix[2], matrix[4], static_cast<int16_t>(x),
                                   static_cast<int16_t>(y));
          const float newy = Place(yscale, matrix[1], matrix[3], matrix[5], static_cast<int16_t>(x),
                                   static_cast<int16_t>(y));
          if (!Fits(newx) || !Fits(newy))
            return GLYPH_OUTOFRANGE;
          Widen(moved.left, moved.right, static_cast<int32_t>(newx));
          Widen(moved.bottom, moved.top, static_cast<int32_t>(newy));
        }
      if (box.empty)
        box = moved;
      else
      {
        Widen(box.left, box.right, moved.left);
        Widen(box.left, box.right, moved.right);
        Widen(box.bottom, box.top, moved.bottom);
        Widen(box.bottom, box.top, moved.top);
      }
    }
    more = (flag & COMPOSITE_MORE) != 0;
  }
  return total;
}
