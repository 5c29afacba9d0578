// One TrueType or OpenType font file: read whole into memory, checked, opened by the outline library,
// its name table read, every glyph outline copied, and any glyph turned into a two-dimensional shape.
// Every length it hands out is in engine units: font units divided by 6853.
#pragma once

#include "GRPFileTTFGlyph.h"
#include "XMap.h"
#include "XString.h"

#include <stb/stb_truetype.h>

#include <cstdint>
#include <memory>
#include <vector>

class GRPFILETTFVALIDATOR;
class GRPSHAPE;
class XBUFFER;
class XFILE;

// Font units per engine unit, whatever the font's units per em.
constexpr float GRPFILETTF_UNITS = 6853.0f;

// Load stages reached (3 is not used).
enum GRPFILETTFSTATUS : int32_t
{
  GRPFILETTFSTATUS_NONE = 0,
  GRPFILETTFSTATUS_READ = 1,
  GRPFILETTFSTATUS_PARSED = 2,
  GRPFILETTFSTATUS_CONVERTED = 4,
};

// The name-table identifiers the engine reads.
constexpr uint32_t GRPFILETTF_NAME_FAMILY = 1;
constexpr uint32_t GRPFILETTF_NAME_STYLE = 2;

class GRPFILETTF
{
public:
  GRPFILETTF();
  virtual ~GRPFILETTF();
  GRPFILETTF(const GRPFILETTF&) = delete;
  GRPFILETTF& operator=(const GRPFILETTF&) = delete;

  // Runs the stages not done yet: read, open, copy the outlines. False, with a trace line naming the
  // stage, for a missing or unreadable file and for data that is not a well-formed font; the stages
  // done before stay done.
  bool Load(const XCHAR* path);
  bool Load(const XSTRING& path) { return Load(path.Get()); }
  // The same from the bytes of a whole file in memory, read through a memory file as the file is.
  bool Load(const uint8_t* data, int32_t size);
  // The whole file into memory; status 1.
  bool ReadFile(const XCHAR* path);
  // The same from bytes in memory.
  bool ReadMemory(const uint8_t* data, int32_t size);
  // Checks the data and opens font 0 with the outline library, then reads the name table; status 2.
  bool InitFont();
  // The name table's strings taken by ID: records of encoding 0 or 1, read as big-endian 16-bit
  // strings (encoding 1, and every Unicode or Windows record) or as bytes; the first record of an ID
  // wins, empty ones are passed over. False when a record or a string reaches past the table or a
  // string cannot be stored.
  bool ReadNames();
  // A copy of every glyph's outline; status 4. False when a glyph's outline data is broken.
  bool ConvertGlyphs();

  // A new shape of the glyph's contours (the caller owns it) with typed anchors, in engine units,
  // outer contours clockwise; no contours for a glyph without outline; null for an index without a
  // glyph or without memory.
  GRPSHAPE* CreateShape(uint16_t glyph);
  // 0 when the font has no glyph for the character.
  int32_t GetGlyphIndex(XCHAR character) const;
  // The character's advance and left side bearing and the font's ascent, descent and line gap; null
  // outputs are skipped. False before the font is open.
  bool GetMetrics(XCHAR character, float* advance, float* bearing, float* ascent, float* descent, float* gap) const;
  // The typographic values of the OS/2 table; false, outputs untouched, without one.
  bool GetTypoMetrics(float* ascent, float* descent, float* gap) const;
  // The pair kerning of the kern table (0 without one).
  float GetKerning(XCHAR first, XCHAR second) const;
  // The name string of that ID, or an empty text.
  XSTRING GetName(uint32_t id) const;
  const stbtt_fontinfo& GetFontInfo() const { return fontinfo; }
  int32_t GetGlyphCount() const;
  // The outlines are cubic (CFF).
  bool IsCFF() const { return fontinfo.cff.size != 0; }
  int32_t GetStatus() const { return status; }

private:
  void Clean();
  // The stages after the read.
  bool OpenFont();
  // The whole of an open file into the buffer; status 1.
  bool ReadOpenFile(XFILE* file);
  // Drops the names and the glyph copies.
  void Release();
  bool HasFont() const { return status >= GRPFILETTFSTATUS_PARSED; }

  int32_t status;
  stbtt_fontinfo fontinfo;
  // Owns the strings.
  XMAP<uint32_t, XSTRING*> names;
  // The whole file; the outline library reads it in place, so it lives as long as the object.
  std::unique_ptr<XBUFFER> filedata;
  std::unique_ptr<GRPFILETTFVALIDATOR> validator;
  // Indexed by glyph.
  std::vector<GRPFILETTFGLYPH> glyphs;
};
