// Front end of the image files: reads and writes bitmaps through the format chosen by the
// extension (.jpg, .jpeg for reading, .png, .bmp, .tga, letters in any case), and reads numbered
// image files into a bitmap sequence.
#pragma once

#include <cstdint>

#include "XPath.h"

class GRPBITMAP;
class GRPBITMAPSEQUENCE;
class GRPFILEBITMAPBASE;

class GRPFILEBITMAP
{
public:
  GRPFILEBITMAP() = default;
  explicit GRPFILEBITMAP(const XCHAR* path);
  explicit GRPFILEBITMAP(const XPATH& path);
  virtual ~GRPFILEBITMAP() = default;

  // A new bitmap from the file, owned by the caller, or null.
  GRPBITMAP* Load(const XCHAR* path);
  GRPBITMAP* Load(const XSTRING& path) { return Load(path.Get()); }
  // Loads the object's own path; null when it is empty.
  GRPBITMAP* Load();

  bool Save(const XCHAR* path, GRPBITMAP* bitmap);
  bool Save(const XSTRING& path, GRPBITMAP* bitmap) { return Save(path.Get(), bitmap); }
  bool Save(GRPBITMAP* bitmap);

  // With the own path naming a folder: the files named by the pattern formatted with first,
  // first + 1, ... (up to last - 1, or to the first missing file when last is negative) as frames of
  // a new sequence. The pattern must hold exactly one integer conversion; a refused pattern loads
  // nothing. Null without an own path.
  GRPBITMAPSEQUENCE* LoadSequence(const XCHAR* pattern, int32_t first, int32_t last);

  // True when the text holds exactly one %d, %i, %u, %x, %X or %o conversion (flags and a width of
  // up to two digits allowed) and no other conversion than %%.
  static bool IsSequencePattern(const XCHAR* pattern);

  const XPATH& GetPath() const { return path; }

private:
  // The format object for the extension, or null; saving leaves out the read-only extensions.
  static GRPFILEBITMAPBASE* CreateFormat(const XCHAR* filePath, bool forSaving);

  XPATH path;
};
