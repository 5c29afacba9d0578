/*
 * Chooses an image format by file extension and lets a short-lived format object do the reading or
 * writing. The overloads without a path argument use the stored path and end in the ones that take
 * one. LoadSequence builds numbered names in the stored folder and sends each through Load, after
 * IsSequencePattern has vetted the pattern.
 */
#include "GRPFileBitmap.h"

#include <new>

#include "GRPBitmap.h"
#include "GRPBitmapSequence.h"
#include "GRPFileBitmapBMP.h"
#include "GRPFileBitmapJPG.h"
#include "GRPFileBitmapPNG.h"
#include "GRPFileBitmapTGA.h"
#include "XFactory.h"
#include "XFile.h"
#include "XTrace.h"

GRPFILEBITMAP::GRPFILEBITMAP(const XCHAR* text) : path(text) {}

GRPFILEBITMAP::GRPFILEBITMAP(const XPATH& other) : path(other) {}

GRPFILEBITMAPBASE* GRPFILEBITMAP::CreateFormat(const XCHAR* filePath, bool forSaving)
{
  XPATH file(filePath);
  XSTRING extension;
  if (!file.GetExt(extension))
    return nullptr;
  // Compare gives 0 for equal texts, hence the negation.
  if (!extension.Compare(XT(".jpg"), true))
    return new (std::nothrow) GRPFILEBITMAPJPG();
  if (!extension.Compare(XT(".jpeg"), true))
    return forSaving ? nullptr : new (std::nothrow) GRPFILEBITMAPJPG();
  if (!extension.Compare(XT(".png"), true))
    return new (std::nothrow) GRPFILEBITMAPPNG();
  if (!extension.Compare(XT(".bmp"), true))
    return new (std::nothrow) GRPFILEBITMAPBMP();
  if (!extension.Compare(XT(".tga"), true))
    return new (std::nothrow) GRPFILEBITMAPTGA();
  return nullptr;
}

GRPBITMAP* GRPFILEBITMAP::Load(const XCHAR* filePath)
{
  if (!filePath)
    return nullptr;
  GRPFILEBITMAPBASE* format = CreateFormat(filePath, false);
  if (!format)
    return nullptr;
  GRPBITMAP* bitmap = format->CreateBitmapFromFile(filePath);
  delete format;
  return bitmap;
}

GRPBITMAP* GRPFILEBITMAP::Load()
{
  if (path.IsEmpty())
    return nullptr;
  return Load(path.Get());
}

bool GRPFILEBITMAP::Save(const XCHAR* filePath, GRPBITMAP* bitmap)
{
  if (!filePath)
    return false;
  GRPFILEBITMAPBASE* format = CreateFormat(filePath, true);
  if (!format)
    return false;
  const bool saved = format->CreateFileFromBitmap(filePath, bitmap);
  delete format;
  return saved;
}

bool GRPFILEBITMAP::Save(GRPBITMAP* bitmap)
{
  if (path.IsEmpty())
    return false;
  return Save(path.Get(), bitmap);
}

bool GRPFILEBITMAP::IsSequencePattern(const XCHAR* pattern)
{
  if (!pattern)
    return false;
  int conversions = 0;
  // Accepts "img%03d.png" (flag 0, width 3, one conversion) and "100%%_%d"; refuses "%d_%d" for
  // its two conversions and "%123d" at the third width digit.
  for (const XCHAR* c = pattern; *c; c++)
  {
    if (*c != u'%')
      continue;
    c++;
    if (*c == u'%')
      continue;
    while (*c == u'-' || *c == u'+' || *c == u' ' || *c == u'0' || *c == u'#')
      c++;
    for (int digits = 0; *c >= u'0' && *c <= u'9'; digits++, c++)
      if (digits == 2)
        return false;
    switch (*c)
    {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      conversions++;
      break;
    // Returning at once also keeps a lone '%' from letting the loop's c++ step past the
    // terminator.
    default:
      // %n, %s, %p, %c, floating point, '*', length modifiers and a lone '%' at the end.
      return false;
    }
  }
  return conversions == 1;
}

GRPBITMAPSEQUENCE* GRPFILEBITMAP::LoadSequence(const XCHAR* pattern, int32_t first, int32_t last)
{
  if (path.IsEmpty())
    return nullptr;
  GRPBITMAPSEQUENCE* sequence = new (std::nothrow) GRPBITMAPSEQUENCE();
  if (!sequence)
    return nullptr;

  XSTRING name;
  // A path that names a file is no folder to search, so the sequence comes back empty.
  if (path.GetNamefileExt(name))
    return sequence;
  // Format below gets a single integer, so a pattern with other conversions would read arguments
  // that were not passed.
  if (!IsSequencePattern(pattern))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("GRPFILEBITMAP::LoadSequence: refused file-name pattern %s"),
                       pattern ? pattern : XT(""));
    return sequence;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory)
    return sequence;

  // Stopping early keeps the frames loaded so far; from 1 to 4 loads 1, 2 and 3.
  for (int32_t n = first; n < last || last < 0; n++)
  {
    name.Format(pattern, n);
    XPATH filePath;
    filePath.Create(2, path.Get(), name.Get());

    // Opened read-only: installed, read-only images count as present.
    XFILE* file = factory->CreateFile();
    if (!file)
      break;
    const bool exists = file->Open(filePath.Get(), true);
    if (exists)
      file->Close();
    factory->DeleteFile(file);
    if (!exists)
      break;

    GRPBITMAP* bitmap = Load(filePath.Get());
    if (!bitmap)
      break;
    if (!sequence->AddFrame(bitmap, 0, 0))
    {
      // The sequence did not take the frame, so it is still this method's to delete.
      delete bitmap;
      break;
    }
    // Only a negative last lets n get this far; one more n++ would overflow a signed integer.
    if (n == INT32_MAX)
      break;
  }
  return sequence;
}
