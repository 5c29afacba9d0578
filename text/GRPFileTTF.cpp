/*
 * Takes a font from raw bytes to drawable outlines in stages, with status recording the last one
 * reached, so that a Load carries on from there. Each stage needs the one before it: the bytes go
 * into filedata, stb_truetype opens them in place, and the glyph outlines are then copied out. The
 * validator goes over the font and each glyph before stb_truetype follows their offsets, because
 * that library does no range checks of its own. CreateShape takes its points from the copies,
 * while metrics and kerning go back to the tables through fontinfo, so filedata must stay in place
 * while the font is in use.
 */
#include "GRPFileTTF.h"

#include "GRPFileTTFValidator.h"
#include "GRPShape.h"
#include "XBuffer.h"
#include "XFactory.h"
#include "XFile.h"
#include "XMemoryFile.h"
#include "XTrace.h"

#include <cstring>
#include <new>

namespace
{
// Curve runs of glyph contours are flattened into this many segments when the font asks for none.
constexpr int32_t GLYPH_STEPS = 5;
// Name-table platforms whose strings are big-endian 16-bit units.
constexpr uint32_t PLATFORM_UNICODE = 0;
constexpr uint32_t PLATFORM_WINDOWS = 3;

struct POINT2
{
  float x;
  float y;
};

// Glyph outlines are flat, so z is 0. The answer of Add is passed on so that callers can chain
// calls with && and stop at the first anchor that fails.
bool Append(GRPSPLINE* contour, int32_t type, POINT2 point)
{
  return contour->Add(type, GRPPOINT(point.x, point.y, 0.0f));
}

// Every x or every y of the points is the same: the run is a straight axis-aligned line.
bool AxisAligned(std::initializer_list<POINT2> points)
{
  bool samex = true;
  bool samey = true;
  // The list must hold at least one point. Exact comparison works because CreateShape passes
  // unscaled font units, which are whole numbers.
  const POINT2 first = *points.begin();
  for (const POINT2& point : points)
  {
    samex = samex && point.x == first.x;
    samey = samey && point.y == first.y;
  }
  return samex || samey;
}
} // namespace

GRPFILETTF::GRPFILETTF()
{
  Clean();
}

GRPFILETTF::~GRPFILETTF()
{
  Release();
  filedata.reset();
  validator.reset();
  Clean();
}

void GRPFILETTF::Clean()
{
  status = GRPFILETTFSTATUS_NONE;
  // With all fields zero, IsCFF answers false before a font is open.
  std::memset(&fontinfo, 0, sizeof(fontinfo));
}

void GRPFILETTF::Release()
{
  // The map holds bare pointers, so the strings are deleted while it still has them; only then are
  // the entries dropped.
  names.DeleteElementContents();
  names.DeleteAll();
  glyphs.clear();
}

bool GRPFILETTF::Load(const XCHAR* path)
{
  // Once the bytes are in memory the path is no longer looked at: a Load after a failed InitFont
  // tries again on the same buffer.
  if (status < GRPFILETTFSTATUS_READ && !ReadFile(path))
    return false;
  return OpenFont();
}

bool GRPFILETTF::Load(const uint8_t* data, int32_t size)
{
  if (status < GRPFILETTFSTATUS_READ && !ReadMemory(data, size))
    return false;
  return OpenFont();
}

bool GRPFILETTF::OpenFont()
{
  if (status < GRPFILETTFSTATUS_PARSED && !InitFont())
    return false;
  // Already converted glyphs are kept, so another Load on a finished font does no work and answers
  // true.
  return status >= GRPFILETTFSTATUS_CONVERTED || ConvertGlyphs();
}

bool GRPFILETTF::ReadFile(const XCHAR* path)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* file = factory ? factory->CreateFile() : nullptr;
  // The order of the tests matters: a null path never reaches Open, and ReadOpenFile sees only a
  // file that did open.
  const bool read = file && path && file->Open(path, true) && ReadOpenFile(file);
  if (file)
  {
    file->Close();
    factory->DeleteFile(file);
  }
  if (!read)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILETTF::ReadFile: [%s] cannot be read"),
                       path ? path : XT(""));
  return read;
}

bool GRPFILETTF::ReadMemory(const uint8_t* data, int32_t size)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  XMEMORYFILE* file = factory ? factory->CreateMemoryFile(data, size) : nullptr;
  const bool read = file && ReadOpenFile(file);
  if (file)
    factory->DeleteFile(file);
  if (!read)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILETTF::ReadMemory: the bytes cannot be read"));
  return read;
}

bool GRPFILETTF::ReadOpenFile(XFILE* file)
{
  filedata.reset(new (std::nothrow) XBUFFER(true));
  // The size is tested as a signed number before the cast; a negative one would otherwise turn
  // into a huge unsigned length. The position is set to 0 so that the read covers the file from
  // its first byte.
  const int32_t size = file->GetSize();
  // Resize leaves the buffer empty for a size of 0; such a file is no font either.
  const bool read = filedata && size > 0 && filedata->Resize(static_cast<uint32_t>(size)) &&
                    file->SetPosition(0) && file->Read(filedata->Get(), size);
  if (!read)
  {
    filedata.reset();
    return false;
  }
  status = GRPFILETTFSTATUS_READ;
  return true;
}

bool GRPFILETTF::InitFont()
{
  if (!filedata || filedata->GetSize() == 0)
    return false;
  validator.reset(new (std::nothrow) GRPFILETTFVALIDATOR(filedata->Get(), filedata->GetSize()));
  int32_t start = -1;
  // CheckFont must accept the bytes and supply the font's offset in start before stbtt_InitFont
  // follows any table offset. Bound comes last because it works on the fontinfo that call has
  // filled.
  if (!validator || !validator->CheckFont(start) || !stbtt_InitFont(&fontinfo, filedata->Get(), start) ||
      !validator->Bound(fontinfo))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILETTF::InitFont: the data is not a well-formed font"));
    std::memset(&fontinfo, 0, sizeof(fontinfo));
    return false;
  }
  if (!ReadNames())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFILETTF::InitFont: the name table points past its end or cannot be stored"));
    // Names stored before the failing record are dropped, so that a second try starts with an
    // empty map and the first-record rule holds again. Status has not moved, so the bytes need not
    // be read again.
    Release();
    std::memset(&fontinfo, 0, sizeof(fontinfo));
    return false;
  }
  status = GRPFILETTFSTATUS_PARSED;
  return true;
}

bool GRPFILETTF::ReadNames()
{
  uint32_t table = 0, length = 0;
  if (!validator || !validator->HasTable("name"))
    return true;
  // A font without a name table is accepted, with no names. One that lists the table must have it
  // within reach and at least 6 bytes long, because the count and the storage offset are read from
  // bytes 2 to 5.
  if (!validator->FindTable("name", table, length) || length < 6)
    return false;
  const uint8_t* base = filedata->Get() + table;
  // Reads a big-endian number at an offset from the table's start. It checks no bounds: each use
  // relies on a length test made before it.
  auto u16 = [base](uint32_t offset)
  { return static_cast<uint32_t>((base[offset] << 8) | base[offset + 1]); };
  const uint32_t records = u16(2);
  const uint32_t storage = u16(4);
  for (uint32_t index = 0; index < records; index++)
  {
    // Records of 12 bytes follow the 6-byte header. Record 2 starts at 6 + 24 = 30, so the table
    // must have at least 42 bytes. The sum is 64-bit, as is the string's offset below, so neither
    // can wrap round before it is compared with the length.
    const uint64_t record = 6ull + 12ull * index;
    if (record + 12 > length)
      return false;
    const uint32_t platform = u16(static_cast<uint32_t>(record));
    const uint32_t encoding = u16(static_cast<uint32_t>(record) + 2);
    const uint32_t id = u16(static_cast<uint32_t>(record) + 6);
    const uint32_t bytes = u16(static_cast<uint32_t>(record) + 8);
    // String offsets count from the storage area, which itself counts from the table's start. With
    // storage 66, a record offset of 10 and 20 bytes, the string takes bytes 76 to 95 and the
    // table must be at least 96 long.
    const uint64_t offset = static_cast<uint64_t>(storage) + u16(static_cast<uint32_t>(record) + 10);
    if (offset + bytes > length)
      return false;
    // The first record of an ID wins.
    if ((encoding != 0 && encoding != 1) || bytes == 0 || names.Get(id))
      continue;
    // Unicode and Windows strings are 16-bit whatever their encoding number; a Symbol string (Windows,
    // encoding 0) read as bytes would come out as every other character 0.
    const bool wide = encoding == 1 || platform == PLATFORM_UNICODE || platform == PLATFORM_WINDOWS;
    const uint8_t* string = base + offset;
    std::vector<XCHAR> characters;
    // Each 16-bit unit becomes one character, so the bytes 0x00 0x41 give 'A' and a surrogate pair
    // stays two characters. An odd last byte is dropped: 5 bytes give 2 characters.
    if (wide)
      for (uint32_t unit = 0; unit + 1 < bytes; unit += 2)
        characters.push_back(static_cast<XCHAR>((string[unit] << 8) | string[unit + 1]));
    else
      characters.assign(string, string + bytes);
    XSTRING* text = new (std::nothrow) XSTRING();
    if (!text)
      return false;
    // A name that cannot be stored fails the read: passing over it would let a later record win.
    if (!text->Set(characters.data(), static_cast<int>(characters.size())) || !names.Add(id, text))
    {
      delete text;
      return false;
    }
  }
  return true;
}

bool GRPFILETTF::ConvertGlyphs()
{
  if (!HasFont())
    return false;
  const int32_t count = GetGlyphCount();
  glyphs.clear();
  glyphs.reserve(static_cast<size_t>(count));
  for (int32_t index = 0; index < count; index++)
  {
    // The check comes before stbtt_GetGlyphShape, which walks the outline data without testing its
    // bounds. One bad glyph fails the whole conversion.
    const GRPFILETTFVALIDATOR::GLYPHCHECK check = validator->CheckGlyph(index);
    if (check != GRPFILETTFVALIDATOR::GLYPHCHECK::GOOD)
    {
      if (check == GRPFILETTFVALIDATOR::GLYPHCHECK::OUTOFRANGE)
        XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                           XT("GRPFILETTF::ConvertGlyphs: glyph %d places a part past the 16-bit coordinates"),
                           index);
      else
        XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                           XT("GRPFILETTF::ConvertGlyphs: the outline of glyph %d is broken"), index);
      glyphs.clear();
      return false;
    }
    stbtt_vertex* vertices = nullptr;
    const int size = stbtt_GetGlyphShape(&fontinfo, index, &vertices);
    GRPFILETTFGLYPH& glyph = glyphs.emplace_back();
    glyph.index = index;
    // A glyph without outline, such as a space, still gets an entry with no vertices, so that the
    // position in glyphs stays equal to the glyph index that CreateShape is given.
    glyph.vertices.resize(static_cast<size_t>(size > 0 ? size : 0));
    for (int v = 0; v < size; v++)
    {
      GRPFILETTFGLYPHVERTEX& copy = glyph.vertices[static_cast<size_t>(v)];
      copy.type = vertices[v].type;
      copy.x = vertices[v].x;
      copy.y = vertices[v].y;
      copy.cx = vertices[v].cx;
      copy.cy = vertices[v].cy;
      // Only cubic steps have a second control point: stb leaves it unset on the others.
      if (copy.type == GRPFILETTFVERTEXTYPE_CUBIC)
      {
        copy.cx1 = vertices[v].cx1;
        copy.cy1 = vertices[v].cy1;
      }
    }
    // The library allocated the array, so it is handed back once copied; for an empty glyph the
    // pointer is still null, which is accepted.
    stbtt_FreeShape(&fontinfo, vertices);
  }
  status = GRPFILETTFSTATUS_CONVERTED;
  return true;
}

GRPSHAPE* GRPFILETTF::CreateShape(uint16_t index)
{
  if (index >= glyphs.size())
    return nullptr;
  GRPSHAPE* shape = new (std::nothrow) GRPSHAPE();
  if (!shape)
    return nullptr;
  const std::vector<GRPFILETTFGLYPHVERTEX>& vertices = glyphs[index].vertices;
  GRPSPLINE* contour = nullptr;
  bool complete = true;
  for (size_t v = 0; v < vertices.size() && complete; v++)
  {
    const GRPFILETTFGLYPHVERTEX& vertex = vertices[v];
    const POINT2 end = {vertex.x, vertex.y};
    // A vertex stores only where its step ends. The step starts at the end of the vertex before
    // it.
    const POINT2 previous = v > 0 ? POINT2{vertices[v - 1].x, vertices[v - 1].y} : end;
    const POINT2 control = {vertex.cx, vertex.cy};
    const POINT2 control1 = {vertex.cx1, vertex.cy1};
    if (vertex.type == GRPFILETTFVERTEXTYPE_MOVE)
    {
      contour = new (std::nothrow) GRPSPLINE();
      if (contour && !shape->contours.Add(contour))
      {
        delete contour;
        contour = nullptr;
      }
      if (!contour)
        continue;
      contour->tag = GLYPH_STEPS;
      complete = Append(contour, GRPANCHORPOINT_PLAIN, end);
      continue;
    }
    // Steps are passed over while no contour is open to take them.
    if (!contour)
      continue;
    switch (vertex.type)
    {
    case GRPFILETTFVERTEXTYPE_LINE:
      complete = Append(contour, GRPANCHORPOINT_PLAIN, end);
      break;
    case GRPFILETTFVERTEXTYPE_QUADRATIC:
      // A curve whose points all lie on one horizontal or vertical line becomes a single plain
      // anchor: from (100, 0) to (100, 700) with control (100, 300), only (100, 700) is added. A
      // real curve repeats its start as a typed anchor: a move to (0, 0), then a curve by (50,
      // 100) to (100, 0), gives plain (0, 0), quadratic (0, 0), quadratic (100, 0) and control
      // (50, 100).
      if (AxisAligned({previous, end, control}))
        complete = Append(contour, GRPANCHORPOINT_PLAIN, end);
      else
        complete = Append(contour, GRPANCHORPOINT_QUADRATIC, previous) &&
                   Append(contour, GRPANCHORPOINT_QUADRATIC, end) &&
                   Append(contour, GRPANCHORPOINT_CONTROL, control);
      break;
    case GRPFILETTFVERTEXTYPE_CUBIC:
      // Here the two control anchors stand between the ends, whereas the quadratic case adds both
      // ends first and the control last.
      if (AxisAligned({previous, control, control1, end}))
        complete = Append(contour, GRPANCHORPOINT_PLAIN, end);
      else
        complete = Append(contour, GRPANCHORPOINT_CUBIC, previous) &&
                   Append(contour, GRPANCHORPOINT_CONTROL, control) &&
                   Append(contour, GRPANCHORPOINT_CONTROL, control1) &&
                   Append(contour, GRPANCHORPOINT_CUBIC, end);
      break;
    default:
      break;
    }
  }
  // A failed Append ends the loop above, and the half-built outline is dropped rather than handed
  // out.
  if (!complete)
  {
    delete shape;
    return nullptr;
  }
  // Scaling waits until the anchors are complete, so the tests above see font units. Only the
  // shape's anchors are divided; the copies in glyphs keep their units, and a later call for the
  // same glyph gives the same result.
  for (uint32_t c = 0; c < shape->contours.GetSize(); c++)
  {
    XVECTOR<GRPANCHORPOINT*>& anchors = shape->contours.FastGet(c)->GetAnchors();
    for (uint32_t a = 0; a < anchors.GetSize(); a++)
    {
      anchors.FastGet(a)->point.x /= GRPFILETTF_UNITS;
      anchors.FastGet(a)->point.y /= GRPFILETTF_UNITS;
    }
  }
  // CFF outer contours run counter-clockwise; the engine's run clockwise, as TrueType's do.
  if (IsCFF())
    shape->Reverse();
  return shape;
}

int32_t GRPFILETTF::GetGlyphCount() const
{
  return HasFont() && validator ? validator->GetGlyphCount() : 0;
}

int32_t GRPFILETTF::GetGlyphIndex(XCHAR character) const
{
  if (!HasFont())
    return 0;
  const int32_t glyph = stbtt_FindGlyphIndex(&fontinfo, character);
  // A character map may name glyphs the font does not have; their metrics would be read past the
  // metrics table.
  return glyph >= 0 && glyph < GetGlyphCount() ? glyph : 0;
}

bool GRPFILETTF::GetMetrics(XCHAR character, float* advance, float* bearing, float* ascent, float* descent,
                            float* gap) const
{
  if (!HasFont())
    return false;
  // The character matters only for these two values. With both outputs null the character lookup
  // is skipped.
  if (advance || bearing)
  {
    int advancewidth = 0;
    int leftbearing = 0;
    stbtt_GetGlyphHMetrics(&fontinfo, GetGlyphIndex(character), &advancewidth, &leftbearing);
    // An advance of 1000 font units comes out as about 0.146.
    if (advance)
      *advance = static_cast<float>(advancewidth) / GRPFILETTF_UNITS;
    if (bearing)
      *bearing = static_cast<float>(leftbearing) / GRPFILETTF_UNITS;
  }
  if (ascent || descent || gap)
  {
    int fontascent = 0;
    int fontdescent = 0;
    int linegap = 0;
    stbtt_GetFontVMetrics(&fontinfo, &fontascent, &fontdescent, &linegap);
    if (ascent)
      *ascent = static_cast<float>(fontascent) / GRPFILETTF_UNITS;
    if (descent)
      *descent = static_cast<float>(fontdescent) / GRPFILETTF_UNITS;
    if (gap)
      *gap = static_cast<float>(linegap) / GRPFILETTF_UNITS;
  }
  return true;
}

bool GRPFILETTF::GetTypoMetrics(float* ascent, float* descent, float* gap) const
{
  uint32_t table = 0, length = 0;
  // The typographic values end at byte 74 of the table.
  if (!HasFont() || !validator->FindTable("OS/2", table, length) || length < 74)
    return false;
  int typoascent = 0;
  int typodescent = 0;
  int typogap = 0;
  // All values are fetched into locals first, so a failure here leaves the caller's outputs as
  // they were.
  if (!stbtt_GetFontVMetricsOS2(&fontinfo, &typoascent, &typodescent, &typogap))
    return false;
  if (ascent)
    *ascent = static_cast<float>(typoascent) / GRPFILETTF_UNITS;
  if (descent)
    *descent = static_cast<float>(typodescent) / GRPFILETTF_UNITS;
  if (gap)
    *gap = static_cast<float>(typogap) / GRPFILETTF_UNITS;
  return true;
}

float GRPFILETTF::GetKerning(XCHAR first, XCHAR second) const
{
  // The kern field is the table's offset, 0 when the font has none. The pair is ordered: the value
  // for (A, V) need not be that for (V, A).
  if (!HasFont() || !fontinfo.kern)
    return 0.0f;
  return static_cast<float>(
             stbtt_GetGlyphKernAdvance(&fontinfo, GetGlyphIndex(first), GetGlyphIndex(second))) /
         GRPFILETTF_UNITS;
}

XSTRING GRPFILETTF::GetName(uint32_t id) const
{
  const XSTRING* text = names.Get(id);
  // The caller gets its own copy, which outlives the map. An unknown ID and a font not yet open
  // give the same empty text.
  return text ? XSTRING(*text) : XSTRING();
}
